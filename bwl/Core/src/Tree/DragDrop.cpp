/*
 * Default drag-and-drop behaviour: the event target passes its events on to the base UIA target,
 * and a drag source never starts a drag and never takes a mouse event.
 */
#include "BWL/Tree/DragDrop.h"

namespace BV::BWL {

bool DragDropEventTarget::onEvent(unsigned id, UIA::EventData* data)
{
    return UIA::EventTarget::onEvent(id, data);
}

void DragDropEventTarget::onObserverEvent(unsigned id, UIA::EventData* data)
{
    UIA::EventTarget::onObserverEvent(id, data);
}

bool DragDropSource::canDragStart(GP::Point const&) const
{
    return false;
}

bool DragDropSource::onDragSourceMouse(unsigned, UIA::MouseEventData*)
{
    return false;
}

} // namespace BV::BWL
