#pragma once
// Code-point iteration over NUL-terminated UTF-8 text, with optional
// canonical decomposition (NFD) or composition (NFC) of each step.

#include <array>
#include <cstddef>

namespace bv::string {

class utf8_iterator
{
public:
    // Walks the NUL-terminated text; null is an empty text.
    explicit utf8_iterator(char const* text = nullptr) noexcept : m_next(text) {}

    // The current code point (0 at the end).
    char32_t value() const noexcept { return m_group[0]; }
    // Up to four code points of the current step; unused slots are 0.
    std::array<char32_t, 4> const& group() const noexcept { return m_group; }
    // The next unread byte.
    char const* position() const noexcept { return m_next; }
    // The number of bytes the current step consumed.
    std::size_t consumed() const noexcept { return m_consumed; }
    bool at_end() const noexcept { return !m_next || *m_next == '\0'; }

    // Each step answers false at the end of the text (value 0, nothing
    // consumed). A malformed byte reads as U+FFFD and consumes one byte.

    // One code point.
    bool import_next_codepoint() noexcept;
    // One code point replaced by its canonical decomposition (at most four
    // code points). A one-byte code point is taken unchanged; when the
    // decomposition fails nothing is consumed and false is answered.
    bool import_next_nfd_codepoint() noexcept;
    // One code point with up to three directly following combining marks of
    // U+0300..U+036F, composed canonically; the value is the first code point
    // of the composition, the other slots are 0.
    bool import_next_nfc_codepoint() noexcept;

private:
    void set_end() noexcept;

    std::array<char32_t, 4> m_group{};
    char const* m_next;
    std::size_t m_consumed = 0;
};

// Decodes one code point at text (at most max_bytes bytes). Answers the
// number of bytes taken (at least 1 for max_bytes > 0); malformed input gives
// U+FFFD and 1 byte.
std::size_t decode_utf8(char const* text, std::size_t max_bytes, char32_t& cp) noexcept;

} // namespace bv::string
