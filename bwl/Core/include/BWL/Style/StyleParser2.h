#pragma once
// The stylesheet parser: turns one stylesheet text, and the stylesheets it
// imports, into a list of rules, a table of constants and a list of error
// messages with their file names and line numbers. One parser serves one load
// of one stylesheet; a StyleGrammar parses each buffer.

#include "BWL/Style/Property.h"
#include "BWL/Style/Selector.h"
#include "GP/CharSequence.h"

#include <boost/filesystem/path.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace BV::GP {
class Stream;
}

namespace BV::BWL {

class ManagerContainer;

class StyleParser2
{
public:
    // The result of the byte-order-mark check; only eEncodingNone and
    // eEncodingUTF8 are parsed.
    enum eEncoding : std::uint32_t
    {
        eEncodingNone = 0, // no mark: bytes as they are
        eEncodingUTF8 = 1,
        eEncodingUTF16BE = 2,
        eEncodingUTF16LE = 3,
        eEncodingUTF32BE = 4,
        eEncodingUTF32LE = 5,
    };

    struct tPropertyValue
    {
        Property::tValue value{false};
        Property::eUnit unit = Property::eNone;
    };
    struct tRule
    {
        std::vector<Selector> selectors;
        std::vector<Property> properties;
        int line = 0;
    };
    struct tConstant
    {
        std::string name; // without "$"
        tPropertyValue value;
    };
    // File name -> line -> messages.
    using tErrorMap = std::map<std::string, std::multimap<int, std::string>>;

    // The name under which processString parses.
    static constexpr char const* kStringName = "(StyleParser2::processString)";
    // Larger stylesheets are refused: a skin file cannot make the parser
    // take memory without bound.
    static constexpr std::size_t kMaxStylesheetSize = 8u << 20;
    // Imports nested deeper than this are refused.
    static constexpr int kMaxImportDepth = 16;
    // After this many messages one parse records (and reports) no more, so
    // that a broken file cannot fill memory with messages.
    static constexpr std::size_t kMaxErrors = 1000;
    static constexpr char const* kTooManyErrors = "Too many errors; later errors are not reported";

    // resources (may be null) opens imported stylesheets.
    explicit StyleParser2(ManagerContainer* resources = nullptr);
    StyleParser2(StyleParser2 const&) = delete;
    StyleParser2& operator=(StyleParser2 const&) = delete;

    // false, without a message, when the file cannot be opened (or is not a
    // regular file, or too large); otherwise the file becomes the current path
    // and is parsed under its file name.
    bool processFile(boost::filesystem::path const& path);
    // The whole stream, after the byte-order-mark check.
    bool processStream(GP::Stream& stream, std::string const& name);
    // Text already in memory, under kStringName, without a byte-order mark.
    bool processString(std::string const& text);
    bool processString(GP::CharSequence<char> const& text);
    bool processString(char const* text) { return processString(GP::CharSequence<char>(text)); }
    // Parses the buffer in the current encoding; true when the grammar
    // consumed all of it (errors it recovered from do not count).
    bool processBuffer(std::string_view buffer, std::string const& name);
    // Sets the encoding from the buffer's first bytes.
    void checkBOM(std::string_view buffer);

    // Called by the grammar.
    void addRule(tRule rule);
    void addConstant(int line, tConstant constant);
    tPropertyValue getConstValue(std::string const& name, int line);
    void processImport(int line, std::string const& url);
    // For the current path.
    void addErrorMessage(int line, std::string const& text);
    void addErrorMessage(std::string const& file, int line, std::string const& text);

    std::vector<tRule> const& getRules() const noexcept { return m_rules; }
    std::vector<tRule> takeRules() { return std::move(m_rules); }
    std::map<std::string, tPropertyValue> const& getConstants() const noexcept { return m_constants; }
    std::set<std::string> const& getImported() const noexcept { return m_imported; }
    tErrorMap const& getErrors() const noexcept { return m_errors; }
    tErrorMap takeErrors() { return std::move(m_errors); }
    eEncoding getEncoding() const noexcept { return m_encoding; }
    std::string const& getCurrentPath() const noexcept { return m_currentPath; }
    ManagerContainer* getResourceManager() const noexcept { return m_resources; }

private:
    bool importFile(boost::filesystem::path const& path);

    std::vector<tRule> m_rules;
    std::map<std::string, tPropertyValue> m_constants;
    std::set<std::string> m_imported;
    tErrorMap m_errors;
    std::string m_currentPath;
    eEncoding m_encoding = eEncodingNone;
    ManagerContainer* m_resources;
    int m_importDepth = 0;
    std::size_t m_errorCount = 0;
};

} // namespace BV::BWL
