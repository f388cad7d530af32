#pragma once
// Process-wide input state and pointer control.

#include "GP/Point.h"

#include <cstdint>

namespace BV::UIA {

class InputState
{
public:
    static bool getModalKeyInput() noexcept;
    static void setModalKeyInput(bool modal) noexcept;
    // The modifier bits of the keyboard at the time of the call.
    static std::uint32_t getSyncModifierKeys();
};

class Cursor
{
public:
    // Moves the pointer to a position in desktop coordinates.
    static void setCursorPos(GP::Point const& position);
};

} // namespace BV::UIA
