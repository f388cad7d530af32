#pragma once
// What a headless window shows (see Binding.h).

#include <cstdint>
#include <vector>

namespace BV::UIA::HEADLESS {

// What a window shows: device pixels, 0xAARRGGBB, rows contiguous.
struct Screen
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t pixel(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y) * width + x] : 0;
    }
};

} // namespace BV::UIA::HEADLESS
