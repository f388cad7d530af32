/*
 * Decodes UTF-8 one code point at a time with utf8proc. available() limits each decode to the
 * bytes before the NUL, so no read passes the terminator. The three import methods share that
 * decoding and differ in what they put into m_group: the plain code point, its canonical
 * decomposition, or the first code point of a composed base-plus-marks run. Each sets m_consumed
 * and advances m_next by the same count, and set_end clears both at the end of the text.
 */
#include "bv/string.h"

#include <utf8proc.h>

namespace bv::string {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes available from p for one code point: stop at the NUL.
std::size_t available(char const* p) noexcept
{
    // Four is the longest UTF-8 sequence; for "é" followed by the NUL the answer is 2.
    std::size_t n = 0;
    while (n < 4 && p[n] != '\0')
        ++n;
    return n;
}

bool is_combining_mark(char32_t cp) noexcept
{
    return cp >= 0x300 && cp <= 0x36F;
}

} // namespace

std::size_t decode_utf8(char const* text, std::size_t max_bytes, char32_t& cp) noexcept
{
    // Reached only at the NUL; nothing is decoded and nothing is consumed.
    if (max_bytes == 0) {
        cp = 0;
        return 0;
    }
    utf8proc_int32_t value = 0;
    auto const n = utf8proc_iterate(reinterpret_cast<utf8proc_uint8_t const*>(text),
                                    static_cast<utf8proc_ssize_t>(max_bytes), &value);
    // A negative count or value marks malformed input. Taking exactly one byte keeps every caller
    // moving forward.
    if (n <= 0 || value < 0) {
        cp = kReplacement;
        return 1;
    }
    cp = static_cast<char32_t>(value);
    return static_cast<std::size_t>(n);
}

void utf8_iterator::set_end() noexcept
{
    m_group = {};
    m_consumed = 0;
}

bool utf8_iterator::import_next_codepoint() noexcept
{
    if (at_end()) {
        set_end();
        return false;
    }
    m_group = {};
    m_consumed = decode_utf8(m_next, available(m_next), m_group[0]);
    m_next += m_consumed;
    return true;
}

bool utf8_iterator::import_next_nfd_codepoint() noexcept
{
    if (at_end()) {
        set_end();
        return false;
    }
    char32_t cp = 0;
    std::size_t const n = decode_utf8(m_next, available(m_next), cp);
    m_group = {};
    // One byte means ASCII or a malformed byte read as U+FFFD; neither is decomposed.
    if (n == 1) {
        m_group[0] = cp;
    } else {
        utf8proc_int32_t out[4] = {};
        int last_boundclass = 0;
        auto const count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), out, 4,
                                                   UTF8PROC_DECOMPOSE, &last_boundclass);
        // A decomposition longer than four does not fit m_group; m_next stays where it was.
        if (count <= 0 || count > 4) {
            m_consumed = 0;
            return false;
        }
        for (utf8proc_ssize_t i = 0; i < count; ++i)
            m_group[static_cast<std::size_t>(i)] = static_cast<char32_t>(out[i]);
    }
    m_consumed = n;
    m_next += n;
    return true;
}

bool utf8_iterator::import_next_nfc_codepoint() noexcept
{
    if (at_end()) {
        set_end();
        return false;
    }
    char const* p = m_next;
    char32_t cp = 0;
    p += decode_utf8(p, available(p), cp);
    int count = 1; // code points of the group
    // Gathers the base and at most three marks, stopping at the NUL or the first non-mark. For "e"
    // followed by U+0301 and U+0300, count becomes 3.
    while (count < 4 && *p != '\0') {
        char32_t mark = 0;
        std::size_t const n = decode_utf8(p, available(p), mark);
        if (!is_combining_mark(mark))
            break;
        ++count;
        p += n;
    }
    m_group = {};
    if (count > 1) {
        // Canonical composition of the group's bytes: decomposed and put in
        // canonical order first, so that equivalent spellings (marks in
        // another order, a precomposed base) compose alike.
        utf8proc_int32_t nfc[32];
        auto length =
            utf8proc_decompose(reinterpret_cast<utf8proc_uint8_t const*>(m_next), p - m_next, nfc, 32,
                               static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE));
        // Any error or overlong result falls back to the code point as first decoded.
        if (length > 0 && length <= 32)
            length = utf8proc_normalize_utf32(
                nfc, length, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
        else
            length = 0; // malformed bytes: the first code point as decoded
        // Only the first code point is kept: "e" followed by U+0301 gives U+00E9.
        m_group[0] = length > 0 ? static_cast<char32_t>(nfc[0]) : cp;
    } else {
        m_group[0] = cp;
    }
    // The count covers the base and all the marks taken with it.
    m_consumed = static_cast<std::size_t>(p - m_next);
    m_next = p;
    return true;
}

} // namespace bv::string
