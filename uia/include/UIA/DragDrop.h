#pragma once
// The drag-and-drop side of the platform layer as far as the toolkit's
// widgets build on it. The application starts no drags and registers no drop
// handlers: the events of the range 1300-1399 are routed (a main window
// passes them to the application) but the platform sends none.

#include "UIA/InputEvents.h"

namespace BV::UIA {

// A request during a drag over a window: where, with which modifiers; a
// receiver that would take the drop sets accept.
struct DragDropRequestEventData : MouseEventData
{
    bool accept = false;
};

// The base of an object that can start drags.
class DropSource
{
public:
    virtual ~DropSource() = default;
};

} // namespace BV::UIA
