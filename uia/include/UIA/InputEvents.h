#pragma once
// Mouse, wheel, keyboard and text events with their records. Positions are
// view points with the origin at the top-left of the view, y downwards;
// modifiers and key values use the bits of Keys.h.

#include "GP/Point.h"
#include "UIA/EventTarget.h"

#include <cstdint>
#include <string>

namespace BV::UIA {

enum : unsigned
{
    kEventMouseButton = 1000,
    kEventMouseDrag = 1001,
    kEventMouseMove = 1002,
    kEventMouseWheel = 1003,
    kEventMouseEnter = 1004,
    kEventMouseLeave = 1005,
    kEventMouseRelativeMove = 1006,

    kEventKeyDown = 1100,
    kEventKeyUp = 1101,
    kEventTextInsert = 1102,
    kEventModifierKeys = 1103,
    kEventMarkedText = 1104,
    kEventTextCommand = 1105,
};

enum eMouseButton : std::int32_t
{
    kMouseButtonNone = 0,
    kMouseButtonLeft = 1,
    kMouseButtonRight = 2,
    kMouseButtonMiddle = 4,
};

enum eMouseButtonState : std::int32_t
{
    kMouseButtonPressed = 1,
    kMouseButtonReleased = 2,
    kMouseButtonDoubleClicked = 3, // the press that completes a double click
};

struct MouseEventData : EventData
{
    GP::Point position;
    std::uint32_t modifiers = 0;
};

struct MouseButtonEventData : MouseEventData
{
    eMouseButton button = kMouseButtonNone;
    eMouseButtonState state = kMouseButtonPressed;
};

struct MouseRelativeEventData : MouseEventData
{
    double deltaX = 0; // raw motion since the previous report, device units
    double deltaY = 0;
};

struct MouseWheelEventData : MouseEventData
{
    std::int32_t delta = 0;
    std::int32_t axis = 0; // 0 horizontal, 1 vertical

    static int getDeltaUnit() noexcept { return 1000; }
};

struct KeyEventData : EventData
{
    std::uint32_t key = 0;  // key code, keypad flag and modifier bits
    std::uint32_t scan = 0; // layout-independent code
    bool first = true;      // false for an auto-repeat (key down only)
};

struct ModifierKeysEventData : EventData
{
    std::uint32_t modifiers = 0;
    std::uint32_t keyCode = 0; // virtual key of the key that changed
};

struct TextEventData : EventData
{
    std::string text; // UTF-8
};

struct MarkedTextEventData : EventData
{
    std::string text; // UTF-8 composition
    int caret = 0;    // end of the selection inside the composition, UTF-16 units
};

struct KeyCommandEventData : EventData
{
    std::int32_t command = 0;
    bool extendSelection = false;
};

} // namespace BV::UIA
