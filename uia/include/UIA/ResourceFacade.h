#pragma once
// Program resources by numeric id and four-character type ("TTFd" 1 is the
// default font): first a table of resources registered at run time, then the
// resources linked into the program.

#include "GP/Endian.h"
#include "GP/Stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace BV::UIA {

class ResourceFacade
{
public:
    // A stream over the resource with the given byte order, or null.
    static std::unique_ptr<GP::Stream> getResource(unsigned id, char const* type4,
                                                   GP::Endian::eByteOrder order);
    // Adds (or replaces) a resource in the run-time table.
    static void registerResource(char const* type4, unsigned id, std::vector<std::uint8_t> bytes);
    // Empties the run-time table (at module shutdown).
    static void clearResourceMap();
};

} // namespace BV::UIA
