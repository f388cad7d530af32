/*
 * Tests the gettext catalog loader and its helpers against .mo catalogs that makeCatalog builds in
 * memory. It covers both byte orders, the rejection of bad or cut catalogs without losing entries
 * already loaded, and the skipping of entries whose offsets point outside the file. It also covers
 * locale codes from language names, the preferred language from environment variables, and the
 * choice of a locale against catalog folders in a temporary bundle. The remaining tests load from
 * a resource folder and check the domain's cache and the folder aliases. EnvGuard restores changed
 * variables, and tests that point the main bundle at a folder reset it with
 * overrideMain(std::nullopt).
 */
#include "GP/Bundle.h"
#include "GP/GetTextDomain.h"
#include "GP/GetTextLoader.h"
#include "GP/MemoryStream.h"
#include "TempDir.h"

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BV::GP;
namespace fs = boost::filesystem;

// Writes a GNU .mo catalog of the entries (in order) in the given byte order.
std::vector<std::uint8_t> makeCatalog(std::vector<std::pair<std::string, std::string>> const& entries,
                                      Endian::eByteOrder order, std::uint32_t magic = 0x950412DE,
                                      std::uint32_t revision = 0)
{
    MemoryStream s;
    s.initGrowing(0, 64);
    s.setByteOrder(order);
    auto const n = static_cast<std::uint32_t>(entries.size());
    // The header is seven 32-bit words (28 bytes), so the original table starts at 28. Each table
    // entry takes 8 bytes (length, offset), and the strings follow both tables; for four entries
    // the tables sit at 28 and 60 and the strings at 92.
    std::uint32_t const originals = 28;
    std::uint32_t const translations = originals + 8 * n;
    std::uint32_t offset = translations + 8 * n;
    s.writeU32(magic);
    s.writeU32(revision);
    s.writeU32(n);
    s.writeU32(originals);
    s.writeU32(translations);
    // A hash table of size 0 at offset 0: none is written.
    s.writeU32(0); // hash table size
    s.writeU32(0);
    std::string strings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyTable, valueTable;
    for (auto const& [k, v] : entries) {
        // Offsets count from the start of the catalog, and lengths leave out the NUL appended
        // after each string.
        keyTable.emplace_back(static_cast<std::uint32_t>(k.size()),
                              offset + static_cast<std::uint32_t>(strings.size()));
        strings += k;
        strings.push_back('\0');
    }
    for (auto const& [k, v] : entries) {
        valueTable.emplace_back(static_cast<std::uint32_t>(v.size()),
                                offset + static_cast<std::uint32_t>(strings.size()));
        strings += v;
        strings.push_back('\0');
    }
    for (auto const& [len, off] : keyTable) {
        s.writeU32(len);
        s.writeU32(off);
    }
    for (auto const& [len, off] : valueTable) {
        s.writeU32(len);
        s.writeU32(off);
    }
    s.write(strings.data(), strings.size());
    // Only the bytes written, up to the stream position, go into the result.
    auto const size = static_cast<std::size_t>(s.getPos64());
    return std::vector<std::uint8_t>(s.storage().data(), s.storage().data() + size);
}

bool load(GetTextLoader& loader, std::vector<std::uint8_t> const& bytes)
{
    MemoryStream s;
    s.init(IStorage::eRead, bytes.data(), bytes.size());
    return loader.loadDomain(s);
}

// The empty key is the catalog header. The plural value holds two forms split by a NUL, so its
// length is 8.
std::vector<std::pair<std::string, std::string>> const kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Cancel", "Abbrechen"},
    {"No", "Nein"},
    {"plural", std::string("one\0many", 8)},
};

TEST(GetTextLoader, ReadsBothByteOrders)
{
    for (auto order : {Endian::eLittleEndian, Endian::eBigEndian}) {
        GetTextLoader loader;
        ASSERT_TRUE(load(loader, makeCatalog(kEntries, order))) << order;
        // Four entries minus the header entry.
        EXPECT_EQ(loader.size(), 3u); // the header entry is skipped
        EXPECT_EQ(loader.getLoadedText("Cancel").str(), "Abbrechen");
        EXPECT_EQ(loader.getLoadedText("plural").str(), "one"); // first form only
        EXPECT_EQ(loader.getLoadedText("").str(), "");
        // A key with no translation comes back as itself.
        EXPECT_EQ(loader.getLoadedText("Missing").str(), "Missing");
    }
}

TEST(GetTextLoader, RejectsBadCatalogsAndKeepsWhatItHad)
{
    GetTextLoader loader;
    ASSERT_TRUE(load(loader, makeCatalog({{"Yes", "Ja"}}, Endian::eLittleEndian)));
    EXPECT_FALSE(load(loader, makeCatalog(kEntries, Endian::eLittleEndian, 0x12345678)));
    // A correct magic with revision 1 is refused as well.
    EXPECT_FALSE(load(loader, makeCatalog(kEntries, Endian::eLittleEndian, 0x950412DE, 1)));
    auto truncated = makeCatalog(kEntries, Endian::eLittleEndian);
    // The last 6 bytes are the NUL and "many" of the plural translation plus its final NUL, so its
    // declared length of 8 runs past the end.
    truncated.resize(truncated.size() - 6); // the last translation is cut
    EXPECT_FALSE(load(loader, truncated));
    EXPECT_FALSE(load(loader, {}));
    // Absurd counts and offsets end the read instead of reading far away.
    auto huge = makeCatalog(kEntries, Endian::eLittleEndian);
    // Bytes 8 to 11 are the entry count, here 0xFFFFFFFF in little-endian order.
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;
    EXPECT_FALSE(load(loader, huge));
    // "Yes" comes from the first, successful load; the failed loads after it neither cleared nor
    // replaced it.
    EXPECT_EQ(loader.getLoadedText("Yes").str(), "Ja");
    EXPECT_EQ(loader.getLoadedText("Cancel").str(), "Abbrechen"); // read before the cut
}

TEST(GetTextLoader, AnEntryOutsideTheCatalogIsSkippedAndTheRestRead)
{
    std::vector<std::pair<std::string, std::string>> entries = kEntries;
    entries.emplace_back("Retry", "Wiederholen");
    entries.emplace_back("Yes", "Ja");
    // The table places of entry i: originals at 28 + 8i, translations after them.
    auto put32 = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (int b = 0; b < 4; ++b)
            bytes[at + b] = std::uint8_t(value >> (8 * b));
    };
    // With six entries the translation table starts at 28 + 48 = 76. The offset of "No" (entry 2)
    // is therefore at 48 in the original table and at 96 in the translation table.
    std::size_t const translations = 28 + 8 * entries.size();
    struct
    {
        char const* what;
        std::size_t place; // of the offset to spoil
    } const cases[] = {
        {"the original of \"No\"", 28 + 8 * 2 + 4},
        {"the translation of \"No\"", translations + 8 * 2 + 4},
    };
    for (auto const& c : cases) {
        auto bytes = makeCatalog(entries, Endian::eLittleEndian);
        // The offset is written low byte first, matching the little-endian catalog, and points far
        // past the end of the file.
        put32(bytes, c.place, 0xFFFFFF00u);
        GetTextLoader loader;
        EXPECT_FALSE(load(loader, bytes)) << c.what << ": not all of it was read";
        // Only the spoiled entry is lost and falls back to its key; the entries after it are still
        // read.
        EXPECT_EQ(loader.getLoadedText("No").str(), "No") << c.what;
        EXPECT_EQ(loader.getLoadedText("Cancel").str(), "Abbrechen") << c.what;
        EXPECT_EQ(loader.getLoadedText("Retry").str(), "Wiederholen") << c.what;
        EXPECT_EQ(loader.getLoadedText("Yes").str(), "Ja") << c.what;
    }
}

TEST(GetTextLoader, LocaleIdentifiers)
{
    // Language names, two-letter codes and locale strings with region or charset all map to a
    // code. Unknown names, "C", the empty name and a single letter give ENG.
    std::pair<char const*, char const*> const cases[] = {
        {"Spanish", "SPA"}, {"sp", "SPA"},    {"es_ES.UTF-8", "SPA"}, {"Deutsch", "DEU"}, {"de_AT", "DEU"},
        {"German", "ENG"},  {"ja_JP", "JPN"}, {"JP", "JPN"},          {"fr_CA", "FRA"},   {"it", "ITA"},
        {"C", "ENG"},       {"", "ENG"},      {"d", "ENG"},
    };
    for (auto const& [name, code] : cases)
        EXPECT_STREQ(GetTextLoader::getLocaleIdentifier(name), code) << name;
}

// Sets environment variables for one test and restores them.
class EnvGuard
{
public:
    ~EnvGuard()
    {
        for (auto const& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void set(char const* name, char const* value)
    {
        char const* old = std::getenv(name);
        // The value before this change is saved, with nullopt for a variable that was unset, and
        // is put back in the destructor.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(GetTextLoader, PreferredLanguageFromEnvironment)
{
    EnvGuard env;
    env.set("LANGUAGE", ":fr_FR:de");
    env.set("LC_ALL", "it_IT.UTF-8");
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "es_ES.UTF-8");
    // LANGUAGE comes first; its empty leading element is skipped and its first non-empty one is
    // returned.
    EXPECT_EQ(GetTextLoader::getPreferredLanguage(), "fr_FR");
    env.set("LANGUAGE", "");
    // An empty variable counts as unset, so LC_ALL follows; LC_MESSAGES is unset, and LANG is only
    // reached in the next step.
    EXPECT_EQ(GetTextLoader::getPreferredLanguage(), "it_IT.UTF-8");
    env.set("LC_ALL", "");
    EXPECT_EQ(GetTextLoader::getPreferredLanguage(), "es_ES.UTF-8");
    env.set("LANG", nullptr);
    EXPECT_EQ(GetTextLoader::getPreferredLanguage(), "");
}

TEST(GetTextLoader, InitLocaleWithAndWithoutBundle)
{
    EnvGuard env;
    env.set("LANGUAGE", "fr");
    testsupport::TempDir const tmp("gp-bundle");
    fs::path const dir = tmp.boostPath();
    fs::create_directories(dir / "FRA.lproj");
    fs::create_directories(dir / "DEU.lproj");

    Bundle::overrideMain(fs::path());
    GetTextLoader::initLocale(nullptr);
    // Without a bundle folder, the user's preference leaves the locale as kNoLocale followed by a
    // NUL.
    EXPECT_EQ(GetTextLoader::s_Locale[0], GetTextLoader::kNoLocale);
    EXPECT_EQ(GetTextLoader::s_Locale[1], '\0');
    // A name given explicitly is mapped to its code even with no bundle, and the empty name gives
    // ENG.
    GetTextLoader::initLocale("Deutsch");
    EXPECT_STREQ(GetTextLoader::s_Locale, "DEU");
    GetTextLoader::initLocale("");
    EXPECT_STREQ(GetTextLoader::s_Locale, "ENG");

    Bundle::overrideMain(dir);
    // "fr" maps to FRA, whose catalog folder exists.
    GetTextLoader::initLocale(nullptr); // the user's preference, available
    EXPECT_STREQ(GetTextLoader::s_Locale, "FRA");
    // An explicit name wins without a catalog folder: there is no JPN.lproj.
    GetTextLoader::initLocale("ja");
    EXPECT_STREQ(GetTextLoader::s_Locale, "JPN");
    env.set("LANGUAGE", "it_IT"); // no catalog folder for it
    GetTextLoader::initLocale("");
    EXPECT_STREQ(GetTextLoader::s_Locale, "ENG");
    env.set("LANGUAGE", nullptr);
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", nullptr);
    // With no language variable set at all, the result is ENG rather than kNoLocale once a bundle
    // folder exists.
    GetTextLoader::initLocale(nullptr);
    EXPECT_STREQ(GetTextLoader::s_Locale, "ENG");

    Bundle::overrideMain(std::nullopt);
}

// Every preference is tried in the user's order; a language with a region
// is served by the catalog of the language alone; English needs no catalog.
TEST(GetTextLoader, TheFirstPreferenceWithACatalogIsChosen)
{
    testsupport::TempDir const tmp("gp-bundle");
    fs::path const dir = tmp.boostPath();
    fs::create_directories(dir / "DEU.lproj");
    fs::create_directories(dir / "FRA.lproj");
    Bundle::overrideMain(dir);
    struct
    {
        char const* language;
        char const* lcAll;
        char const* lcMessages;
        char const* lang;
        char const* code;
    } const cases[] = {
        {"pt_BR:de", nullptr, nullptr, nullptr, "DEU"},
        {"pt_BR:fr_CA.UTF-8:de", nullptr, nullptr, nullptr, "FRA"},
        {"it:ja_JP", nullptr, nullptr, "de_AT.UTF-8", "DEU"},
        {"en_GB:de", nullptr, nullptr, nullptr, "ENG"},
        {"pt", nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "FRA"},
        {nullptr, "C", nullptr, "de_DE.UTF-8", "ENG"},
        {"", nullptr, nullptr, "de_DE.UTF-8@euro", "DEU"},
        {"it_IT:sv", nullptr, nullptr, "pt_BR", "ENG"},
        {nullptr, nullptr, nullptr, nullptr, "ENG"},
    };
    for (auto const& c : cases) {
        EnvGuard env;
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        GetTextLoader::initLocale(nullptr);
        EXPECT_STREQ(GetTextLoader::s_Locale, c.code) << (c.language ? c.language : "-") << " "
                                                      << (c.lang ? c.lang : "-");
    }
    Bundle::overrideMain(std::nullopt);
}

TEST(GetTextLoader, LoadsFromTheResourceFolder)
{
    testsupport::TempDir const tmp("gp-bundle");
    fs::path const dir = tmp.boostPath();
    fs::create_directories(dir / "ITA.lproj");
    auto const bytes = makeCatalog({{"Retry", "Riprova"}}, Endian::eBigEndian);
    // A big-endian catalog is written as ITA.lproj/lib.mo, the place loadLocaleDomain("lib",
    // "ITA") reads.
    std::FILE* f = std::fopen((dir / "ITA.lproj" / "lib.mo").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Bundle::overrideMain(dir);
    GetTextLoader loader;
    EXPECT_TRUE(loader.loadLocaleDomain("lib", "ITA"));
    EXPECT_EQ(loader.getLoadedText("Retry").str(), "Riprova");
    // There is no FRA folder, and no "other" catalog in the ITA folder.
    EXPECT_FALSE(loader.loadLocaleDomain("lib", "FRA"));
    EXPECT_FALSE(loader.loadLocaleDomain("other", "ITA"));
    Bundle::overrideMain(std::nullopt);
}

TEST(GetTextDomain, CachesByKeyAddress)
{
    GetTextDomain<char const*, std::string> domain("lib");
    ASSERT_TRUE(load(domain.loader(), makeCatalog(kEntries, Endian::eLittleEndian)));
    // Two separate static arrays have distinct addresses even though their characters are equal.
    static char const first[] = "No";
    static char const second[] = "No";
    char const* a = first;
    char const* b = second;
    std::string const& ta = domain.get(a);
    EXPECT_EQ(ta, "Nein");
    // The same key address returns the same cached string object.
    EXPECT_EQ(&domain.get(a), &ta);
    EXPECT_EQ(domain.get(b), "Nein");
    // The cache is keyed by the pointer, not by the text, so each address adds its own entry.
    EXPECT_EQ(domain.cacheSize(), 2u); // equal characters, two addresses
    char const* missing = "Untranslated";
    EXPECT_EQ(domain.get(missing), "Untranslated");
}

TEST(SymbolicFolders, AliasesUseTheLastComponent)
{
    // The alias key loses its trailing slash and maps to the last path component in brackets; a
    // relative path adds no alias.
    DETAIL::addAlias("/home/ann/Documents/");
    DETAIL::addAlias("relative");
    EXPECT_EQ(DETAIL::s_mapSymbolicFolders["/home/ann/Documents"], "[Documents]");
    EXPECT_EQ(DETAIL::s_mapSymbolicFolders.count("relative"), 0u);
    // Initialising the alias map sets the flag and adds /usr/share as "[share]".
    DETAIL::initFileNameAliasMap();
    EXPECT_TRUE(DETAIL::s_bSymbolicFoldersInitialized);
    EXPECT_EQ(DETAIL::s_mapSymbolicFolders["/usr/share"], "[share]");
}

} // namespace
