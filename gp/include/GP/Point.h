/*
 * A plain value type with component-wise arithmetic and defaulted member-wise equality; every
 * operation is constexpr and noexcept, and the output operator writes it as text.
 */
#pragma once
// An integer pixel position, also used for sizes (x = width, y = height).

#include <cstdint>
#include <ostream>

namespace BV::GP {

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr Point() noexcept = default;
    constexpr Point(std::int32_t x_, std::int32_t y_) noexcept : x(x_), y(y_) {}

    constexpr bool operator==(Point const&) const noexcept = default;
    // Each component is added on its own, e.g. (2, 3) + (10, -1) gives (12, 2).
    constexpr Point operator+(Point o) const noexcept { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const noexcept { return {x - o.x, y - o.y}; }
    constexpr Point operator-() const noexcept { return {-x, -y}; }
    constexpr Point& operator+=(Point o) noexcept
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Point& operator-=(Point o) noexcept
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
};

// Point{3, -4} prints as "(3, -4)".
inline std::ostream& operator<<(std::ostream& os, Point const& p)
{
    return os << '(' << p.x << ", " << p.y << ')';
}

} // namespace BV::GP
