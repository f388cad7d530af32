// Shared by the picture readers.
#pragma once

#include "UIA/Picture.h"

#include <cstdint>

namespace BV::UIA::DETAIL {

// A picture a reader may allocate: both sides positive and within the limits
// of Picture::kMaxReadDimension and kMaxReadPixels.
inline bool acceptableReadSize(std::int64_t w, std::int64_t h)
{
    return w > 0 && h > 0 && w <= Picture::kMaxReadDimension && h <= Picture::kMaxReadDimension &&
           w * h <= Picture::kMaxReadPixels;
}

// True when some pixel of the picture is not opaque.
inline bool hasTranslucentPixel(Picture const& picture)
{
    std::uint32_t const* p = picture.getPixels();
    const std::size_t n = std::size_t(picture.getWidth()) * std::size_t(picture.getHeight());
    std::uint32_t all = 0xFF000000u;
    for (std::size_t i = 0; i < n; ++i) {
        all &= p[i];
    }
    return (all >> 24) != 0xFF;
}

} // namespace BV::UIA::DETAIL
