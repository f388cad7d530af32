#pragma once
// The drag-and-drop sides of a widget. The program starts no drags and takes
// no drops: both bases pass every mouse code and every request on unconsumed;
// a widget type that wants drags overrides them.

#include "GP/Point.h"
#include "UIA/DragDrop.h"
#include "UIA/EventTarget.h"

namespace BV::BWL {

// Receives the drag-and-drop events (1300 to 1399) of the pane.
class DragDropEventTarget : public UIA::EventTarget
{
public:
    bool onEvent(unsigned id, UIA::EventData* data) override;
    void onObserverEvent(unsigned id, UIA::EventData* data) override;
};

// Can start a drag from a mouse gesture.
class DragDropSource : public UIA::DropSource
{
public:
    virtual bool canDragStart(GP::Point const& position) const;
    // Ticks a press must be held before a drag may start.
    void setDragStartTimeout(unsigned ticks) noexcept { m_dragStartTimeout = ticks; }
    unsigned getDragStartTimeout() const noexcept { return m_dragStartTimeout; }
    // Offered every widget mouse code before the widget's own handler; true
    // consumes it.
    virtual bool onDragSourceMouse(unsigned id, UIA::MouseEventData* data);

private:
    unsigned m_dragStartTimeout = 0;
};

} // namespace BV::BWL
