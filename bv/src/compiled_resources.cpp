/*
 * Keeps two process-wide maps, one keyed by a symbol and one by a symbol plus a type index, each
 * from key to a span of bytes, and guards both with one shared mutex. Lookups copy the span out
 * under the lock and throw when the key is absent. The registration constructors wrap a raw
 * pointer and size into a span and forward to register_resource. The maps and the mutex are
 * created on first use and never destroyed, so registrations from static initialisers in any
 * order, and uses during static destruction, still find them.
 */
#include "bv/compiled_resources.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace bv::compiled_resources {

namespace {

struct type_index_key
{
    symbol name;
    std::uint32_t type_index;
    bool operator==(type_index_key const&) const = default;
};

struct type_index_key_hash
{
    std::size_t operator()(type_index_key const& k) const noexcept
    {
        // Multiplying the type index by a 64-bit constant spreads it over the high bits before the
        // XOR. Type index 0 gives a product of 0, so the key hashes exactly like its name alone.
        return static_cast<std::size_t>(k.name.hash() ^
                                        (std::uint64_t{k.type_index} * 0x9E3779B97F4A7C15ull));
    }
};

std::mutex& registry_mutex()
{
    // Never deleted, so the mutex stays usable while other static objects are destroyed at exit.
    static std::mutex* m = new std::mutex;
    return *m;
}

std::unordered_map<symbol, byte_range>& get_resource_map()
{
    static auto* map = new std::unordered_map<symbol, byte_range>;
    return *map;
}

std::unordered_map<type_index_key, byte_range, type_index_key_hash>& get_type_index_resource_map()
{
    static auto* map = new std::unordered_map<type_index_key, byte_range, type_index_key_hash>;
    return *map;
}

} // namespace

byte_range resolve_resource_data(symbol name)
{
    // Both maps share this one mutex.
    std::lock_guard lock(registry_mutex());
    auto const& map = get_resource_map();
    auto const it = map.find(name);
    if (it == map.end())
        throw std::runtime_error("resource not found");
    // Only the view is returned; the bytes stay where they were registered.
    return it->second;
}

byte_range resolve_resource_data(symbol name, std::uint32_t type_index)
{
    std::lock_guard lock(registry_mutex());
    auto const& map = get_type_index_resource_map();
    auto const it = map.find(type_index_key{name, type_index});
    if (it == map.end())
        throw std::runtime_error("resource not found");
    return it->second;
}

void register_resource(symbol name, byte_range data)
{
    std::lock_guard lock(registry_mutex());
    // operator[] inserts or overwrites, so a duplicate key replaces the earlier block.
    get_resource_map()[name] = data;
}

void register_resource(symbol name, std::uint32_t type_index, byte_range data)
{
    std::lock_guard lock(registry_mutex());
    get_type_index_resource_map()[type_index_key{name, type_index}] = data;
}

bool unregister_resource(symbol name)
{
    std::lock_guard lock(registry_mutex());
    // erase answers 0 or 1 for a unique-key map.
    return get_resource_map().erase(name) != 0;
}

bool unregister_resource(symbol name, std::uint32_t type_index)
{
    std::lock_guard lock(registry_mutex());
    return get_type_index_resource_map().erase(type_index_key{name, type_index}) != 0;
}

registration::registration(char const* name, void const* data, std::size_t size)
{
    // A null name becomes the empty symbol (see symbol(char const*)).
    register_resource(symbol(name), byte_range(static_cast<std::uint8_t const*>(data), size));
}

registration::registration(char const* name, std::uint32_t type_index, void const* data, std::size_t size)
{
    register_resource(symbol(name), type_index, byte_range(static_cast<std::uint8_t const*>(data), size));
}

} // namespace bv::compiled_resources
