#pragma once
// Message catalogs in the GNU gettext ".mo" format, one folder per language
// in the program's resource folder: <resources>/<CODE>.lproj/<domain>.mo with
// CODE one of ENG, DEU, FRA, ITA, SPA, JPN.

#include "GP/CharSequence.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace BV::GP {

class Stream;

class GetTextLoader
{
public:
    // The catalog language: "ENG", "DEU", "FRA", "ITA", "SPA", "JPN", or the
    // no-locale marker "\x01" (nothing is translated).
    static char s_Locale[16];
    static constexpr char kNoLocale = '\x01';

    // Chooses the catalog language (see GetTextLoader.cpp).
    static void initLocale(char const* language);
    // The code of a language name by its first two letters, in any case:
    // "ja"/"jp" JPN, "fr" FRA, "de" DEU, "it" ITA, "es"/"sp" SPA, else ENG.
    static char const* getLocaleIdentifier(char const* languageName);
    // The user's language preferences, most wanted first: every entry of
    // LANGUAGE, then the locale of messages (the first of LC_ALL, LC_MESSAGES
    // and LANG that is set and not empty).
    static std::vector<std::string> getPreferredLanguages();
    // The first of them, or empty.
    static std::string getPreferredLanguage();

    // Loads <domain>.mo of the language from the program's resource folder.
    // Answers whether a catalog was read; failures are silent.
    bool loadLocaleDomain(char const* domain, char const* code);
    // Reads one catalog; answers false when the stream is no readable catalog
    // or not all of it could be read (what could be read is kept: an entry
    // whose strings lie outside the catalog is skipped, the rest is read).
    bool loadDomain(Stream& stream);
    // The translation, or the key itself.
    CharSequence<char> getLoadedText(char const* key) const;
    std::size_t size() const noexcept { return m_texts.size(); }

private:
    std::map<std::string, std::string> m_texts;
};

} // namespace BV::GP
