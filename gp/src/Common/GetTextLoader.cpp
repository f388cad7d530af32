/*
 * Chooses the program's language and loads translated texts from binary message catalogs in the
 * main bundle. initLocale stores a three-letter code, or a no-locale marker, in s_Locale, taken
 * from an argument or from the user's environment. makeLocaleTextDomain then loads
 * <code>.lproj/<domain>.mo into a domain's loader, whose getLoadedText answers the translation or
 * else the key itself. loadDomain checks every offset against the stream's size, so a damaged
 * catalog loads only in part or not at all. The DETAIL part fills, once, a map from a few system
 * and user folders to short bracketed names.
 */
#include "GP/GetTextLoader.h"

#include "GP/Bundle.h"
#include "GP/FileStream.h"
#include "GP/GetTextDomain.h"
#include "GP/Stream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace BV::GP {

// Starts as the no-locale marker; initLocale overwrites it and always keeps it NUL-terminated
// within 16 bytes.
char GetTextLoader::s_Locale[16] = {kNoLocale, '\0'};

namespace {

constexpr std::uint32_t kMagic = 0x950412DEu;
// The same marker read in the other byte order, which means the catalog's words are big-endian.
constexpr std::uint32_t kMagicSwapped = 0xDE120495u;

bool startsNoCase(char const* s, char const* prefix)
{
    // Only the first two characters count, and only those of s are case-folded, so prefix must be
    // lower case: "French" matches "fr".
    return std::tolower(static_cast<unsigned char>(s[0])) == prefix[0] && s[0] != '\0' &&
           std::tolower(static_cast<unsigned char>(s[1])) == prefix[1];
}

// Reads `length` bytes at `offset`; false when they are not all there.
bool readStringAt(Stream& stream, std::uint32_t offset, std::uint32_t length, std::int64_t size,
                  std::string& out)
{
    // The sum is taken in 64 bits, so it cannot wrap: offset 0xFFFFFFF0 with length 0x20 is
    // rejected instead of looking small.
    if (std::int64_t(offset) + length > size || !stream.seek64(offset, IStorage::eSeekSet))
        return false;
    std::string bytes(length, '\0');
    if (length && stream.read(bytes.data(), length) != length)
        return false;
    out.assign(bytes.c_str()); // up to the first NUL
    return true;
}

} // namespace

char const* GetTextLoader::getLocaleIdentifier(char const* name)
{
    // A null name, and any language without a mapping, fall back to English.
    if (!name)
        return "ENG";
    if (startsNoCase(name, "ja") || startsNoCase(name, "jp"))
        return "JPN";
    if (startsNoCase(name, "fr"))
        return "FRA";
    if (startsNoCase(name, "de"))
        return "DEU";
    if (startsNoCase(name, "it"))
        return "ITA";
    if (startsNoCase(name, "es") || startsNoCase(name, "sp"))
        return "SPA";
    return "ENG";
}

std::vector<std::string> GetTextLoader::getPreferredLanguages()
{
    std::vector<std::string> languages;
    // LANGUAGE is a colon-separated list; empty items such as those in "fr::de" or after a
    // trailing colon are skipped.
    if (char const* list = std::getenv("LANGUAGE")) {
        std::string const s(list);
        // start runs up to s.size() inclusive so that the last item, which has no colon after it,
        // is taken. For "fr:de" the colons found are 2 and then 5 (the end).
        for (std::size_t start = 0; start <= s.size();) {
            std::size_t const colon = std::min(s.find(':', start), s.size());
            if (colon > start)
                languages.push_back(s.substr(start, colon - start));
            start = colon + 1;
        }
    }
    // The locale of messages: the first of these that is set.
    for (char const* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        char const* value = std::getenv(var);
        if (value && *value) {
            languages.emplace_back(value);
            break;
        }
    }
    return languages;
}

std::string GetTextLoader::getPreferredLanguage()
{
    auto const languages = getPreferredLanguages();
    // An empty string when no variable is set.
    return languages.empty() ? std::string() : languages.front();
}

namespace {

// The catalog code that serves one preference, matched by its language alone
// ("pt_BR.UTF-8@euro" is "pt"), as gettext does; null when none can. English
// and the C locale are the program's own texts.
char const* codeOfPreference(std::string const& preference)
{
    std::string const language = preference.substr(0, preference.find_first_of("_.@"));
    if (language.empty())
        return nullptr;
    // C, POSIX and any "en..." resolve straight to English, which needs no catalog folder.
    if (language == "C" || language == "POSIX" || startsNoCase(language.c_str(), "en"))
        return "ENG";
    char const* code = GetTextLoader::getLocaleIdentifier(language.c_str());
    // A language without a catalog code, such as "ru", answers null rather than English, so the
    // search goes on to the next preference.
    return std::strcmp(code, "ENG") == 0 ? nullptr : code;
}

} // namespace

// With a resource folder: a non-empty argument names the language; otherwise
// the first of the user's preferences (in their order) that the folder has a
// catalog folder for, or English, which needs none. Without a resource
// folder: the argument's language, or the no-locale marker for a null
// argument.
void GetTextLoader::initLocale(char const* language)
{
    char const* code;
    if (Bundle const* bundle = Bundle::main()) {
        // An explicit argument wins and is not checked against the available folders.
        if (language && *language) {
            code = getLocaleIdentifier(language);
        } else {
            code = "ENG";
            // Folder stems such as "FRA" from "FRA.lproj" are compared with the codes.
            auto const available = bundle->localizations();
            for (std::string const& preference : getPreferredLanguages()) {
                char const* wanted = codeOfPreference(preference);
                if (wanted && (std::strcmp(wanted, "ENG") == 0 ||
                               std::find(available.begin(), available.end(), wanted) != available.end())) {
                    code = wanted;
                    break;
                }
            }
        }
    } else {
        static char const noLocale[] = {kNoLocale, '\0'};
        // Without a bundle, a null argument leaves the marker, while an empty string gives "ENG".
        code = language ? getLocaleIdentifier(language) : noLocale;
    }
    // Every code is three letters, so it always fits; the explicit terminator covers strncpy not
    // writing one.
    std::strncpy(s_Locale, code, sizeof s_Locale - 1);
    s_Locale[sizeof s_Locale - 1] = '\0';
}

bool GetTextLoader::loadLocaleDomain(char const* domain, char const* code)
{
    Bundle const* bundle = Bundle::main();
    if (!bundle || !domain || !code)
        return false;
    // For domain "lib" and code "FRA" this is <resources>/FRA.lproj/lib.mo.
    boost::filesystem::path const path = bundle->pathForResource(domain, "mo", std::string(code) + ".lproj");
    if (path.empty() || path.string().size() > 4096)
        return false;
    FileStream stream;
    if (!stream.open(path, IStorage::eRead))
        return false;
    bool const ok = loadDomain(stream);
    stream.close();
    return ok;
}

bool GetTextLoader::loadDomain(Stream& stream)
{
    // The stream's size bounds every offset and length of the catalog.
    if (!stream.seek64(0, IStorage::eSeekEnd))
        return false;
    // Positioned at the end, the position equals the byte count.
    std::int64_t const size = stream.getPos64();
    if (size < 0 || !stream.seek64(0, IStorage::eSeekSet))
        return false;

    // Reading starts little-endian, so the marker decides the byte order of every later word.
    stream.setByteOrder(Endian::eLittleEndian);
    std::uint32_t const magic = stream.readU32();
    if (stream.getState() == IStorage::eError)
        return false;
    if (magic == kMagicSwapped)
        stream.setByteOrder(Endian::eBigEndian);
    else if (magic != kMagic)
        return false;
    // Only revision 0 is accepted.
    if (stream.readU32() != 0) // revision
        return false;
    // These are the entry count and the offsets of the original and translated tables; each entry
    // in them is a length and offset pair of 8 bytes.
    std::uint32_t const count = stream.readU32();
    std::uint32_t const originals = stream.readU32();
    std::uint32_t const translations = stream.readU32();
    if (stream.getState() == IStorage::eError)
        return false;

    // An entry whose strings lie outside the catalog is skipped; the read goes
    // on with the next one. Entries whose table places lie outside end it.
    bool whole = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Computed in 64 bits so that i * 8 and the additions below cannot wrap.
        std::uint64_t const entry = std::uint64_t(i) * 8;
        if (std::int64_t(originals + entry + 8) > size || std::int64_t(translations + entry + 8) > size)
            return false;
        // The seek results are not checked one by one; the stream state is checked once, after the
        // four reads.
        stream.seek64(std::int64_t(originals + entry), IStorage::eSeekSet);
        std::uint32_t const keyLength = stream.readU32();
        std::uint32_t const keyOffset = stream.readU32();
        stream.seek64(std::int64_t(translations + entry), IStorage::eSeekSet);
        std::uint32_t const valueLength = stream.readU32();
        std::uint32_t const valueOffset = stream.readU32();
        if (stream.getState() == IStorage::eError)
            return false;
        if (keyLength == 0)
            continue; // the catalog header
        std::string key, value;
        if (!readStringAt(stream, keyOffset, keyLength, size, key) ||
            !readStringAt(stream, valueOffset, valueLength, size, value)) {
            // The remaining entries still load; returning false tells the caller that something
            // was skipped.
            whole = false;
            continue;
        }
        // A key loaded again, from this catalog or from a later one, replaces the earlier text.
        m_texts[key] = value;
    }
    return whole;
}

CharSequence<char> GetTextLoader::getLoadedText(char const* key) const
{
    if (!key)
        return {};
    // An untranslated key answers its own text, so the source wording shows.
    auto const it = m_texts.find(key);
    if (it == m_texts.end())
        return CharSequence<char>(key);
    // The sequence points into the map's string and is only valid while the loader lives and the
    // entry is not overwritten.
    return CharSequence<char>(it->second.c_str(), it->second.size());
}

GetTextDomain<char const*, std::string> makeLocaleTextDomain(char const* name)
{
    GetTextDomain<char const*, std::string> domain(name);
    // A first byte of 0 or 1 means no locale was chosen, so nothing is loaded.
    if (static_cast<unsigned char>(GetTextLoader::s_Locale[0]) > 1)
        domain.loader().loadLocaleDomain(name, GetTextLoader::s_Locale);
    return domain;
}

GetTextDomain<char const*, std::string>& GetLibraryTextDomain()
{
    // The domain is loaded once, on first use, with the locale in effect at that time; a later
    // initLocale does not reload it.
    static GetTextDomain<char const*, std::string> domain = makeLocaleTextDomain("lib");
    return domain;
}

namespace DETAIL {

std::map<std::string, std::string> s_mapSymbolicFolders;
bool s_bSymbolicFoldersInitialized = false;

void addAlias(std::string const& folderPath)
{
    std::string path = folderPath;
    // The trailing slash is dropped so that "/home/u/" and "/home/u" give the same key.
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    std::size_t const slash = path.rfind('/');
    // A path with no slash, including the empty one userFolder may answer, gets no alias.
    if (slash == std::string::npos)
        return;
    // For example, "/home/u/Documents" maps to "[Documents]".
    s_mapSymbolicFolders[path] = "[" + path.substr(slash + 1) + "]";
}

namespace {
std::string userFolder(char const* xdgVariable, char const* fallbackName)
{
    // The XDG variable wins; otherwise $HOME/fallbackName, or empty when neither is set.
    if (char const* value = std::getenv(xdgVariable); value && *value)
        return value;
    char const* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/" + fallbackName : std::string();
}
} // namespace

void initFileNameAliasMap()
{
    // The flag is set first, so later calls do nothing even if the environment has changed.
    if (s_bSymbolicFoldersInitialized)
        return;
    s_bSymbolicFoldersInitialized = true;
    addAlias("/usr/share"); // the system data folder
    if (char const* home = std::getenv("HOME"); home && *home)
        addAlias(home);
    addAlias(userFolder("XDG_DOCUMENTS_DIR", "Documents"));
    addAlias(userFolder("XDG_MUSIC_DIR", "Music"));
    addAlias(userFolder("XDG_PICTURES_DIR", "Pictures"));
}

} // namespace DETAIL

} // namespace BV::GP
