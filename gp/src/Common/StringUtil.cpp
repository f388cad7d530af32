/*
 * Converts text between UTF-8, UTF-16 and UTF-32, dropping malformed sequences, surrogate code
 * points and values past U+10FFFF rather than failing. Case-insensitive search decodes both texts,
 * maps each code point to upper case with one process-wide locale, then matches code point by code
 * point while reporting byte offsets. A percent decoder for URI text completes the file.
 */
#include "GP/StringUtil.h"

#include "GP/DebugTrace.h"
#include "bv/string.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <utf8proc.h>
#include <vector>

namespace BV::GP {

namespace {

// Decodes UTF-8, skipping each malformed byte alone (a valid character after
// it is kept).
template<class Sink>
void forEachUtf8(char const* p, std::size_t n, Sink sink)
{
    std::size_t pos = 0;
    while (pos < n) {
        utf8proc_int32_t cp = 0;
        auto const len = utf8proc_iterate(reinterpret_cast<utf8proc_uint8_t const*>(p + pos),
                                          static_cast<utf8proc_ssize_t>(n - pos), &cp);
        // A failed decode advances one byte, so a new start is tried at every following byte.
        if (len <= 0 || cp < 0) {
            ++pos;
            continue;
        }
        sink(static_cast<char32_t>(cp));
        pos += static_cast<std::size_t>(len);
    }
}

// Decodes UTF-16, skipping unpaired surrogates alone.
template<class Sink>
void forEachUtf16(char16_t const* p, std::size_t n, Sink sink)
{
    for (std::size_t i = 0; i < n; ++i) {
        char32_t const u = p[i];
        // A high surrogate is kept only with a low one right after it: D83D DE00 combines to
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Unpaired halves of either kind produce
        // nothing.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                sink(0x10000 + ((u - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00));
                ++i;
            }
        } else if (u < 0xDC00 || u > 0xDFFF) {
            sink(u);
        }
    }
}

void appendUtf8(std::string& out, char32_t cp)
{
    // Surrogates and values past U+10FFFF have no UTF-8 form and are dropped.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return;
    utf8proc_uint8_t buffer[4];
    auto const n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buffer);
    out.append(reinterpret_cast<char const*>(buffer), static_cast<std::size_t>(n));
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For example, 0x1F600 leaves 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Code points of a UTF-8 text with the byte offset of each.
struct Decoded
{
    std::vector<char32_t> codePoints;
    std::vector<std::size_t> offsets;
};

Decoded decode(CharSequence<char> text, std::size_t start)
{
    Decoded d;
    std::size_t pos = start;
    while (pos < text.size()) {
        char32_t cp = 0;
        std::size_t const n =
            bv::string::decode_utf8(text.data() + pos, std::min<std::size_t>(4, text.size() - pos), cp);
        d.codePoints.push_back(DETAIL::toUpperCodePoint(cp));
        // Offsets are measured from the start of the whole text, not from start, so they can be
        // returned as positions directly.
        d.offsets.push_back(pos);
        pos += n;
    }
    return d;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string StringUtil::fromUTF(char16_t const* chars, std::size_t count)
{
    std::string out;
    if (chars)
        forEachUtf16(chars, count, [&](char32_t cp) { appendUtf8(out, cp); });
    return out;
}

std::string StringUtil::fromUTF_filter(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    forEachUtf8(text.data(), text.size(), [&](char32_t cp) { appendUtf8(out, cp); });
    return out;
}

std::string StringUtil::fromUTF_filter(std::u16string const& text)
{
    return fromUTF(text.data(), text.size());
}

std::u32string StringUtil::toUTF32(CharSequence<char> text)
{
    std::u32string out;
    forEachUtf8(text.data(), text.size(), [&](char32_t cp) { out.push_back(cp); });
    return out;
}

std::string StringUtil::fromUTF32(std::u32string const& text)
{
    std::string out;
    for (char32_t cp : text)
        appendUtf8(out, cp);
    return out;
}

std::string StringUtil::fromAscii(std::string const& text)
{
    for (char c : text) {
        auto const b = static_cast<unsigned char>(c);
        // Any byte 0 or above 127 rejects the whole text with an empty result.
        if (b < 1 || b > 127)
            return {};
    }
    return text;
}

std::size_t StringUtil::findPosOfSubStringNoCase(CharSequence<char> text, CharSequence<char> part,
                                                 std::size_t start)
{
    // An empty part never matches here, and a start at or past the end finds nothing.
    if (part.empty() || start >= text.size())
        return npos;
    Decoded const hay = decode(text, start);
    Decoded const needle = decode(part, 0);
    std::size_t const n = hay.codePoints.size();
    std::size_t const m = needle.codePoints.size();
    // A plain scan of upper-cased code points, up to n times m comparisons; the first match is
    // returned as a byte offset into text.
    for (std::size_t i = 0; i + m <= n; ++i) {
        std::size_t j = 0;
        while (j < m && hay.codePoints[i + j] == needle.codePoints[j])
            ++j;
        if (j == m)
            return hay.offsets[i];
    }
    return npos;
}

namespace DETAIL {

char32_t toUpperCodePoint(char32_t cp)
{
    // Created once; C.UTF-8 serves where the en_US locale is not installed.
    static locale_t const s_locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return l;
    }();
    if (s_locale)
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), s_locale));
    // Reached only when neither locale could be created.
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

} // namespace DETAIL

utf_to_utf_chseqref::utf_to_utf_chseqref(std::string const& text)
{
    // Builds UTF-16 text, dropping malformed UTF-8 bytes the way forEachUtf8 does.
    forEachUtf8(text.data(), text.size(), [&](char32_t cp) { appendUtf16(m_text, cp); });
}

namespace util {

std::string decodeURI(std::string const& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '%') {
            // A percent without two hex digits after it, as in "%4" or "%zz", abandons the whole
            // text: a warning is printed and an empty string returned.
            int const hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            int const lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                DebugTrace::print("decodeURI", "Warning: could not decode URI {}", text);
                return {};
            }
            // "%41" gives 4 * 16 + 1 = 65, the byte 'A'; decoded bytes are not checked as UTF-8.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+') {
            // A plus sign stands for a space.
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace util

} // namespace BV::GP
