#pragma once
// The application's name (the default title of message boxes) and signature.

#include <cstdint>

namespace BV::GP {

// Four characters packed big-endian into 32 bits.
using FileTypeMacMagic = std::uint32_t;

class Application
{
public:
    static char s_pAppName[256];
    static FileTypeMacMagic s_appSignature;

    // Copies at most 255 bytes (the name stays NUL-terminated); null is ignored.
    static void setName(char const* name);
    static char const* getName() noexcept { return s_pAppName; }
    static void setSignature(FileTypeMacMagic signature) noexcept { s_appSignature = signature; }
    static FileTypeMacMagic getSignature() noexcept { return s_appSignature; }
};

} // namespace BV::GP
