/*
 * Reads stylesheet text from a file, a stream or a string and hands it to StyleGrammar along with
 * this parser, which holds the rules, constants, imported names and errors. Files and streams are
 * read whole, limited by kMaxStylesheetSize, and checked for a byte-order mark; only a UTF-8 mark
 * or no mark is accepted. m_currentPath names the source being read: errors are filed under it and
 * relative imports resolve against it, so processImport saves and restores it, and m_encoding,
 * around each nested read.
 */
#include "BWL/Style/StyleParser2.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/StyleGrammar.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "GP/FileStream.h"

#include <boost/filesystem/operations.hpp>
#include <fmt/format.h>

namespace BV::BWL {

// A null container means imports are read as files: relative names resolve against the importing
// file, and absolute names are allowed.
StyleParser2::StyleParser2(ManagerContainer* resources) : m_resources(resources) {}

bool StyleParser2::processFile(boost::filesystem::path const& path)
{
    // Only regular files: a device or a pipe named by a stylesheet must not
    // block or feed the parser without end.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        return false;
    GP::FileStream stream;
    if (!stream.open(path, GP::IStorage::eRead))
        return false;
    // The full path is kept for error reports and as the base for relative imports; the grammar
    // gets only the file name.
    m_currentPath = path.string();
    return processStream(stream, path.filename().string());
}

bool StyleParser2::processStream(GP::Stream& stream, std::string const& name)
{
    // The size comes from seeking to the end and back, so the stream must be seekable; a failed
    // seek or a negative position rejects it.
    if (!stream.seek64(0, GP::IStorage::eSeekEnd))
        return false;
    std::int64_t const size = stream.getPos64();
    if (size < 0 || !stream.seek64(0, GP::IStorage::eSeekSet))
        return false;
    if (std::uint64_t(size) > kMaxStylesheetSize) {
        // A stream read directly has no path yet, so the error is filed under its name.
        if (m_currentPath.empty())
            m_currentPath = name;
        addErrorMessage(0, "Stylesheet too large");
        return false;
    }
    std::string buffer(std::size_t(size), '\0');
    // An empty stream skips the read and parses as empty text; a short read rejects the whole
    // stream.
    if (size > 0 && stream.read(buffer.data(), buffer.size()) != buffer.size())
        return false;
    checkBOM(buffer);
    return processBuffer(buffer, name);
}

bool StyleParser2::processString(std::string const& text)
{
    return processString(GP::CharSequence<char>(text));
}

bool StyleParser2::processString(GP::CharSequence<char> const& text)
{
    // A string has no byte-order mark, so the encoding left by an earlier stream is reset and
    // processBuffer neither strips nor rejects it.
    m_encoding = eEncodingNone;
    return processBuffer(text.view(), kStringName);
}

void StyleParser2::checkBOM(std::string_view buffer)
{
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    m_encoding = eEncodingNone;
    if (buffer.size() < 4)
        return;
    // The UTF-32 marks are tested before the UTF-16 ones because the little-endian UTF-16 mark is
    // the start of the little-endian UTF-32 one.
    if (byte(0) == 0x00 && byte(1) == 0x00 && byte(2) == 0xFE && byte(3) == 0xFF)
        m_encoding = eEncodingUTF32BE;
    else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        m_encoding = eEncodingUTF8;
    else if (byte(0) == 0xFE && byte(1) == 0xFF)
        m_encoding = eEncodingUTF16BE;
    else if (byte(0) == 0xFF && byte(1) == 0xFE)
        m_encoding = byte(2) == 0x00 && byte(3) == 0x00 ? eEncodingUTF32LE : eEncodingUTF16LE;
}

bool StyleParser2::processBuffer(std::string_view buffer, std::string const& name)
{
    // A stylesheet read from a stream reports its errors under its name.
    if (m_currentPath.empty())
        m_currentPath = name;
    switch (m_encoding) {
    case eEncodingNone:
        break;
    case eEncodingUTF8:
        buffer.remove_prefix(std::min<std::size_t>(3, buffer.size()));
        break;
    default:
        addErrorMessage(0, "Unsupported buffer encoding");
        return false;
    }
    StyleGrammar grammar(this, name);
    return grammar.parse(buffer.data(), buffer.data() + buffer.size());
}

void StyleParser2::addRule(tRule rule)
{
    m_rules.push_back(std::move(rule));
}

void StyleParser2::addConstant(int line, tConstant constant)
{
    // A duplicate name is reported and the first value is kept.
    if (m_constants.count(constant.name)) {
        addErrorMessage(line, fmt::format("PARSER ERROR at line {}: constant already defined", line));
        return;
    }
    m_constants.emplace(std::move(constant.name), std::move(constant.value));
}

StyleParser2::tPropertyValue StyleParser2::getConstValue(std::string const& name, int line)
{
    if (auto found = m_constants.find(name); found != m_constants.end())
        return found->second;
    addErrorMessage(line, fmt::format("PARSER ERROR at line {}: use of undefined constant {}", line, name));
    return {};
}

void StyleParser2::processImport(int line, std::string const& url)
{
    std::string const savedPath = m_currentPath;
    eEncoding const savedEncoding = m_encoding;
    m_currentPath = url;

    // m_imported keeps every URL imported successfully during this parser's life, so any later
    // import of the same URL, nested or not, lands here.
    if (m_imported.count(url)) {
        addErrorMessage(savedPath, line,
                        fmt::format("PARSER ERROR at line {}: recursive import of stylesheet {}", line, url));
    } else {
        m_imported.insert(url);
        boost::filesystem::path const path(url);
        std::string tried = url;
        bool ok = false;
        if (m_importDepth >= kMaxImportDepth || url.find('\0') != std::string::npos) {
            ok = false;
        } else if (path.is_absolute()) {
            // A skin's stylesheet stays inside the skin: an absolute name is
            // followed only when the parser reads files directly.
            ok = !m_resources && importFile(path);
        } else if (m_resources) {
            if (auto stream = m_resources->getResourceStream(url, ManagerContainer::eStylesheet, true)) {
                ++m_importDepth;
                ok = processStream(*stream, url);
                --m_importDepth;
            }
        } else {
            // A relative name is taken from the importing file's directory, e.g. "a.css" imported
            // from "skins/x/main.css" reads "skins/x/a.css".
            boost::filesystem::path const resolved = boost::filesystem::path(savedPath).parent_path() / path;
            tried = resolved.string();
            ok = importFile(resolved);
        }
        if (!ok) {
            addErrorMessage(savedPath, line,
                            fmt::format("PARSER ERROR at line {}: Failed to import stylesheet {}", line, tried));
            // A failed URL is forgotten so that a later import of it is tried again.
            m_imported.erase(url);
        }
    }

    // The nested read replaced both, so the importing sheet's later errors keep their own file.
    m_currentPath = savedPath;
    m_encoding = savedEncoding;
}

bool StyleParser2::importFile(boost::filesystem::path const& path)
{
    ++m_importDepth;
    bool const ok = processFile(path);
    --m_importDepth;
    return ok;
}

void StyleParser2::addErrorMessage(int line, std::string const& text)
{
    addErrorMessage(m_currentPath, line, text);
}

void StyleParser2::addErrorMessage(std::string const& file, int line, std::string const& text)
{
    // With a limit of N, messages 1 to N are kept, message N+1 becomes kTooManyErrors, and later
    // ones are dropped without logging.
    if (m_errorCount > kMaxErrors)
        return;
    ++m_errorCount;
    std::string const& message = m_errorCount > kMaxErrors ? std::string(kTooManyErrors) : text;
    m_errors[file].emplace(line, message);
    StyleSheetErrorsLogSource::log(fmt::format("Stylesheet error: {0}:{1} - {2}", file, line, message));
}

} // namespace BV::BWL
