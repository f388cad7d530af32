#pragma once
// An integer pixel rectangle, half-open: (x, y) is inside when
// left <= x < right and top <= y < bottom. Empty when left >= right or
// top >= bottom.

#include "GP/Point.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace BV::GP {

struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr Rect() noexcept = default;
    constexpr Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) noexcept
        : left(l), top(t), right(r), bottom(b)
    {}
    // From a position and a size.
    static constexpr Rect fromPosSize(Point pos, Point size) noexcept
    {
        return {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
    }

    constexpr bool operator==(Rect const&) const noexcept = default;

    constexpr bool isEmpty() const noexcept { return left >= right || top >= bottom; }
    constexpr std::int32_t width() const noexcept { return right - left; }
    constexpr std::int32_t height() const noexcept { return bottom - top; }
    constexpr Point topLeft() const noexcept { return {left, top}; }
    constexpr Point size() const noexcept { return {right - left, bottom - top}; }

    constexpr bool contains(Point p) const noexcept
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // True when r is empty or lies completely inside this (non-empty) rectangle.
    constexpr bool contains(Rect const& r) const noexcept
    {
        return !isEmpty() &&
               (r.isEmpty() || (r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom));
    }
    // True when both rectangles share at least one pixel.
    constexpr bool intersects(Rect const& r) const noexcept
    {
        return std::max(left, r.left) < std::min(right, r.right) &&
               std::max(top, r.top) < std::min(bottom, r.bottom);
    }
    // The larger left and top, the smaller right and bottom (may be empty).
    constexpr Rect intersection(Rect const& r) const noexcept
    {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    // The bounding box of both; an empty operand does not count.
    constexpr Rect boundingUnion(Rect const& r) const noexcept
    {
        if (r.isEmpty())
            return *this;
        if (isEmpty())
            return r;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    constexpr Rect offsetBy(std::int32_t dx, std::int32_t dy) const noexcept
    {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    constexpr void moveBy(std::int32_t dx, std::int32_t dy) noexcept { *this = offsetBy(dx, dy); }
};

inline std::ostream& operator<<(std::ostream& os, Rect const& r)
{
    return os << '[' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

} // namespace BV::GP
