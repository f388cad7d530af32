#pragma once
// Small shared value types.

#include <cstdint>

namespace bv::commons {

// A four-part version number (major, minor, patch, build).
struct VersionNumber
{
    std::uint32_t parts[4] = {0, 0, 0, 0};
    bool operator==(VersionNumber const&) const = default;
};

// True when the 32-bit sum of the four parts is 0.
inline bool isNull(VersionNumber const& v) noexcept
{
    return static_cast<std::uint32_t>(v.parts[0] + v.parts[1] + v.parts[2] + v.parts[3]) == 0;
}

} // namespace bv::commons
