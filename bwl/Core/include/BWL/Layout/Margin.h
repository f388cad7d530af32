#pragma once
// Four pixel distances in the order left, top, right, bottom: the inner space
// of a widget around its children, or the space an arranging parent keeps
// around a widget.

#include <ostream>

namespace BV::BWL {

struct Margin
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Margin() noexcept = default;
    constexpr Margin(int l, int t, int r, int b) noexcept : left(l), top(t), right(r), bottom(b) {}
    // The same distance on every side.
    static constexpr Margin all(int m) noexcept { return {m, m, m, m}; }

    constexpr bool operator==(Margin const&) const noexcept = default;
    constexpr int horizontal() const noexcept { return left + right; }
    constexpr int vertical() const noexcept { return top + bottom; }
};

inline std::ostream& operator<<(std::ostream& os, Margin const& m)
{
    return os << '{' << m.left << ", " << m.top << ", " << m.right << ", " << m.bottom << '}';
}

} // namespace BV::BWL
