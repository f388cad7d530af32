#pragma once
// A non-owning view of characters: pointer and length. Valid only as long as
// the characters are; where a consumer passes the pointer on as a C string
// (debug output), the characters must be NUL-terminated.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace BV::GP {

template<class CharT>
class CharSequence
{
public:
    using value_type = CharT;
    using const_iterator = CharT const*;

    constexpr CharSequence() noexcept = default;
    constexpr CharSequence(CharT const* p, std::size_t length) noexcept : m_p(p), m_length(p ? length : 0) {}
    // A NUL-terminated text; null is an empty sequence.
    constexpr CharSequence(CharT const* p) noexcept
        : m_p(p), m_length(p ? std::char_traits<CharT>::length(p) : 0)
    {}
    CharSequence(std::basic_string<CharT> const& s) noexcept : m_p(s.c_str()), m_length(s.size()) {}
    constexpr CharSequence(std::basic_string_view<CharT> s) noexcept : m_p(s.data()), m_length(s.size()) {}

    constexpr CharT const* data() const noexcept { return m_p; }
    constexpr std::size_t size() const noexcept { return m_length; }
    constexpr std::size_t length() const noexcept { return m_length; }
    constexpr bool empty() const noexcept { return m_length == 0; }
    constexpr CharT const* begin() const noexcept { return m_p; }
    constexpr CharT const* end() const noexcept { return m_p + m_length; }
    constexpr CharT operator[](std::size_t i) const noexcept { return m_p[i]; }

    constexpr std::basic_string_view<CharT> view() const noexcept
    {
        return m_p ? std::basic_string_view<CharT>(m_p, m_length) : std::basic_string_view<CharT>();
    }
    std::basic_string<CharT> str() const { return std::basic_string<CharT>(view()); }

    friend constexpr bool operator==(CharSequence a, CharSequence b) noexcept { return a.view() == b.view(); }

private:
    CharT const* m_p = nullptr;
    std::size_t m_length = 0;
};

inline std::ostream& operator<<(std::ostream& os, CharSequence<char> const& s)
{
    return os << s.view();
}

} // namespace BV::GP
