#pragma once
// Interned strings: a symbol is one pointer to an entry of the process-wide
// symbol table, so copying and comparing cost nothing. Entries live until the
// process ends; interning may happen from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace bv {

struct symbol_data
{
    symbol_data* next;
    std::string text;
    std::uint64_t hash; // 64-bit hash of the text's bytes
};

class symbol
{
public:
    // The empty symbol.
    symbol() noexcept;
    explicit symbol(std::string const& text);
    explicit symbol(std::string_view text);
    explicit symbol(char const* text); // NUL-terminated; null counts as empty
    symbol(char const* text, std::size_t length);

    std::string const& string() const noexcept { return m_data->text; }
    char const* c_str() const noexcept { return m_data->text.c_str(); }
    std::uint64_t hash() const noexcept { return m_data->hash; }
    bool empty() const noexcept { return m_data->text.empty(); }

    // Symbols are equal when they are the same entry.
    bool operator==(symbol const& other) const noexcept { return m_data == other.m_data; }
    // Text equality with a C string (null never matches).
    bool operator==(char const* text) const noexcept;
    // An arbitrary but stable order (by entry address) for ordered containers.
    bool operator<(symbol const& other) const noexcept { return m_data < other.m_data; }

private:
    symbol_data const* m_data;
};

inline std::ostream& operator<<(std::ostream& os, symbol const& s)
{
    return os << s.string();
}

// The 64-bit hash used for symbols (seed 0).
std::uint64_t hash64(void const* data, std::size_t length) noexcept;

} // namespace bv

template<>
struct std::hash<bv::symbol>
{
    std::size_t operator()(bv::symbol const& s) const noexcept { return static_cast<std::size_t>(s.hash()); }
};
