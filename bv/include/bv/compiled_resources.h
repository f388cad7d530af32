#pragma once
// The registry of byte blocks linked into the program ("compiled resources"):
// the last fallback of resource storages. Blocks are registered by name, or
// by name and a numeric type index, usually at static initialisation by the
// code that qdq7_embed_resource() (bv/cmake/EmbedResource.cmake) generates.

#include "bv/symbol.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace bv::compiled_resources {

using byte_range = std::span<std::uint8_t const>;

// The block registered under the name; throws std::runtime_error("resource not
// found") when there is none.
byte_range resolve_resource_data(symbol name);
// The block registered under the name and type index; throws likewise.
byte_range resolve_resource_data(symbol name, std::uint32_t type_index);

// Registers a block (the bytes must outlive every use: linked data does). A
// later registration under the same key replaces the earlier one.
void register_resource(symbol name, byte_range data);
void register_resource(symbol name, std::uint32_t type_index, byte_range data);

// Removes a registration; answers whether there was one (tests).
bool unregister_resource(symbol name);
bool unregister_resource(symbol name, std::uint32_t type_index);

// Registers a block at static initialisation (used by generated code).
struct registration
{
    registration(char const* name, void const* data, std::size_t size);
    registration(char const* name, std::uint32_t type_index, void const* data, std::size_t size);
};

} // namespace bv::compiled_resources
