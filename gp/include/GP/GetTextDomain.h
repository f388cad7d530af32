#pragma once
// A text domain: a catalog and a cache of its lookups by key address.

#include "GP/GetTextLoader.h"

#include <map>
#include <string>

namespace BV::GP {

template<class Key, class Value>
class GetTextDomain;

template<>
class GetTextDomain<char const*, std::string>
{
public:
    explicit GetTextDomain(char const* name) : m_name(name ? name : "") {}

    // The translation of key (or key itself). The cache is keyed by the
    // pointer value: keys are string literals. The reference stays valid as
    // long as the domain lives.
    std::string const& get(char const* const& key)
    {
        auto const it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        return m_cache.emplace(key, m_loader.getLoadedText(key).str()).first->second;
    }

    GetTextLoader& loader() noexcept { return m_loader; }
    std::string const& name() const noexcept { return m_name; }
    std::size_t cacheSize() const noexcept { return m_cache.size(); }

private:
    std::string m_name;
    std::map<char const*, std::string> m_cache;
    GetTextLoader m_loader;
};

// A domain with the catalog of that name for GetTextLoader::s_Locale loaded;
// with the no-locale marker or no locale it stays empty (every text untranslated).
GetTextDomain<char const*, std::string> makeLocaleTextDomain(char const* name);

// The library's own domain "lib" (message-box button words), created and
// loaded for GetTextLoader::s_Locale on first use.
GetTextDomain<char const*, std::string>& GetLibraryTextDomain();

namespace DETAIL {
// Display aliases of well-known folders ("/home/ann/Documents" ->
// "[Documents]"), filled once on first use.
extern std::map<std::string, std::string> s_mapSymbolicFolders;
extern bool s_bSymbolicFoldersInitialized;
void initFileNameAliasMap();
void addAlias(std::string const& folderPath);
} // namespace DETAIL

} // namespace BV::GP
