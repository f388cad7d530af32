#pragma once
// Alignment values: where text sits in a widget, and the direction in which a
// Bar arranges its children (kAlignRight: children flow from left to right,
// kAlignLeft: from right to left, kAlignBottom: from top to bottom,
// kAlignTop: from bottom to top).

namespace BV::BWL {

enum eWidgetAlignment : unsigned
{
    kAlignCenter = 0,
    kAlignRight = 1,
    kAlignBottom = 16,
    kAlignTop = 256,
    kAlignLeft = 4096,
};

// True for the two arrangements that place children side by side.
constexpr bool isHorizontalAlignment(eWidgetAlignment a) noexcept
{
    return a == kAlignRight || a == kAlignLeft;
}

} // namespace BV::BWL
