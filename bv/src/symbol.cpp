/*
 * Interns text in a fixed table of singly linked buckets, indexed by the low bits of an XXH64 hash
 * and guarded by one mutex. Entries are allocated once and never freed or moved, so a symbol can
 * hold a raw pointer to its entry and compare by address.
 */
#include "bv/symbol.h"

#include <array>
#include <cstring>
#include <mutex>
#include <xxhash.h>

namespace bv {

namespace {

// 4096 buckets, never resized, so entries never move.
struct symbol_table
{
    static constexpr std::size_t kBuckets = 4096;
    std::array<symbol_data*, kBuckets> buckets{};
    std::mutex mutex;
};

symbol_table& get_symbol_table()
{
    static symbol_table* table = new symbol_table; // lives until the process ends
    return *table;
}

symbol_data const* intern(char const* text, std::size_t length)
{
    // Empty text may come with a null pointer; "" keeps the hashing and the memcmp off null.
    if (length == 0)
        text = "";
    std::uint64_t const h = hash64(text, length);
    symbol_table& table = get_symbol_table();
    std::lock_guard lock(table.mutex);
    // kBuckets is a power of two, so the mask takes the low 12 bits: hash 0x1234 lands in bucket
    // 0x234.
    symbol_data*& head = table.buckets[h & (symbol_table::kBuckets - 1)];
    for (symbol_data* e = head; e; e = e->next) {
        if (e->text.size() == length && std::memcmp(e->text.data(), text, length) == 0)
            return e;
    }
    // A new entry goes in at the head of its bucket.
    head = new symbol_data{head, std::string(text, length), h};
    return head;
}

symbol_data const* get_empty_symbol()
{
    static symbol_data const* empty = intern("", 0);
    return empty;
}

} // namespace

std::uint64_t hash64(void const* data, std::size_t length) noexcept
{
    return XXH64(data, length, 0);
}

symbol::symbol() noexcept : m_data(get_empty_symbol()) {}

symbol::symbol(std::string const& text) : m_data(intern(text.data(), text.size())) {}

symbol::symbol(std::string_view text) : m_data(intern(text.data(), text.size())) {}

symbol::symbol(char const* text) : m_data(text ? intern(text, std::strlen(text)) : get_empty_symbol()) {}

// A null pointer with a non-zero length gives the empty symbol rather than reading through null.
symbol::symbol(char const* text, std::size_t length)
    : m_data(text || length == 0 ? intern(text, length) : get_empty_symbol())
{}

bool symbol::operator==(char const* text) const noexcept
{
    // strcmp stops at the first NUL, so text with an embedded NUL matches only up to it.
    return text && std::strcmp(m_data->text.c_str(), text) == 0;
}

} // namespace bv
