#pragma once
// Pictures for skin folders written by tests: uncompressed 32-bit TGA files
// (top-left origin, 8 alpha bits) with pixels computed by the test.

#include <cstdint>
#include <functional>
#include <string>

namespace BV::BWL::test {

// The bytes of a w x h TGA whose pixel (x, y) is pixel(x, y) (0xAARRGGBB).
inline std::string tgaFile(int w, int h, std::function<std::uint32_t(int x, int y)> const& pixel)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(w & 0xFF);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 0xFF);
    bytes[15] = char(h >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t const colour = pixel(x, y);
            for (int b = 0; b < 4; ++b)
                bytes += char((colour >> (8 * b)) & 0xFF);
        }
    return bytes;
}

} // namespace BV::BWL::test
