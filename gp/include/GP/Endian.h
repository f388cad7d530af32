#pragma once

#include <cstdint>

namespace BV::GP::Endian {

// Byte order of multi-byte values in a stream. eLittleEndian (1, the default)
// stores the least significant byte first; any other value the most
// significant byte first.
enum eByteOrder : std::uint32_t
{
    eLittleEndian = 1,
    eBigEndian = 2,
};

} // namespace BV::GP::Endian
