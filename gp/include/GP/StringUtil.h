#pragma once
// UTF conversions and small string helpers. All texts are UTF-8.

#include "GP/CharSequence.h"

#include <cstddef>
#include <string>

namespace BV::GP {

class StringUtil
{
public:
    static constexpr std::size_t npos = std::string::npos;

    // UTF-16 to UTF-8; invalid UTF-16 is skipped.
    static std::string fromUTF(char16_t const* chars, std::size_t count);
    // The same UTF-8 text with invalid sequences removed.
    static std::string fromUTF_filter(std::string const& text);
    // UTF-16 to UTF-8; invalid UTF-16 is skipped.
    static std::string fromUTF_filter(std::u16string const& text);
    // UTF-8 to UTF-32 and back; invalid sequences are skipped.
    static std::u32string toUTF32(CharSequence<char> text);
    static std::string fromUTF32(std::u32string const& text);
    // The text if every byte is between 1 and 127, else the empty string.
    static std::string fromAscii(std::string const& text);
    // Byte offset in text (searching from start) where part matches code
    // point by code point after upper-casing, or npos (also for an empty part
    // or a start at or past the end).
    static std::size_t findPosOfSubStringNoCase(CharSequence<char> text, CharSequence<char> part,
                                                std::size_t start = 0);
};

namespace DETAIL {
// Upper case of one code point (the wide-character mapping of en_US.UTF-8).
char32_t toUpperCodePoint(char32_t cp);
} // namespace DETAIL

// The text as UTF-16 code units (invalid UTF-8 is skipped), held for as long
// as this object lives.
class utf_to_utf_chseqref
{
public:
    explicit utf_to_utf_chseqref(std::string const& text);
    char16_t const* data() const noexcept { return m_text.c_str(); }
    std::size_t size() const noexcept { return m_text.size(); }
    std::u16string const& str() const noexcept { return m_text; }
    operator CharSequence<char16_t>() const noexcept { return {m_text.c_str(), m_text.size()}; }

private:
    std::u16string m_text;
};

namespace util {
// Percent-decoding: "%XX" becomes one byte, "+" a space. A "%" without two
// hexadecimal digits gives the empty string and a warning to the debug group
// "decodeURI".
std::string decodeURI(std::string const& text);
} // namespace util

} // namespace BV::GP
