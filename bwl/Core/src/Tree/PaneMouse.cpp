// The pane's mouse handling: which widget the mouse is over, enter and leave,
// press, release, click and double click with several held buttons, drag,
// wheel steps from the platform's fractional deltas.
//
// Every widget a step talks to is held by a strong reference for the step:
// a handler may remove or destroy widgets, itself included.

#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"

#include <cmath>

namespace BV::BWL {

namespace {

// A strong reference for a raw pointer, or null for null.
std::shared_ptr<Widget> hold(Widget* w)
{
    return w ? w->shared_from_this() : nullptr;
}

// A copy of the record with the position in the widget's coordinates.
template<class Record>
void send(Widget& widget, unsigned code, Record const& data)
{
    // The caller's record keeps window coordinates for the next widget. A point at (50,40) sent to
    // a widget at (30,10) arrives as (20,30).
    Record local = data;
    local.position -= widget.getWindowPos();
    widget.sendMouse(code, &local);
}

} // namespace

bool Pane::locateTarget(Widget& widget, unsigned id, UIA::MouseEventData* data, tTarget& target)
{
    // A widget that is hidden or disabled hides its whole subtree from the search.
    if (!widget.isVisible() || !widget.isEnabled())
        return false;
    GP::Point const point = data->position;
    bool const inside = widget.getClipRect().contains(point);
    // The filter runs before the bounds test and is told whether the point is inside. A widget
    // that claims the event ends the search and marks the target as filtered.
    if (widget.filterMouseEvent(inside, id, data)) {
        target.widget = widget.shared_from_this();
        target.filtered = true;
        return true;
    }
    if (!inside)
        return false;
    // Topmost first. filterMouseEvent may change the children: the list is
    // read by index and each child is held while it is searched.
    Widget::Children const& children = widget.getChildrenByZIndex();
    // The z-index list is sorted ascending, so walking backwards visits the topmost child first.
    for (std::size_t i = children.size(); i-- > 0;) {
        if (i >= children.size())
            continue;
        std::shared_ptr<Widget> const child = children[i];
        if (locateTarget(*child, id, data, target))
            return true;
    }
    // The hit test gets the point in the widget's coordinates. A rejection returns false, so lower
    // siblings or the parent can still take the point.
    if (widget.getHitTest() && !widget.getHitTest()(point - widget.getWindowPos()))
        return false;
    target.widget = widget.shared_from_this();
    return true;
}

Pane::tTarget Pane::filterMouseEventAndLocateTarget(unsigned id, UIA::MouseEventData* data)
{
    tTarget target;
    // A copy, so handlers that add or remove overlays do not disturb the search. The last-added
    // overlay is searched first, and the root is searched only if no overlay claims the point.
    std::vector<std::shared_ptr<Widget>> const overlays = m_overlays;
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
        if (locateTarget(**it, id, data, target))
            return target;
    if (std::shared_ptr<Widget> const root = m_root)
        locateTarget(*root, id, data, target);
    return target;
}

bool Pane::onMouse(unsigned id, UIA::MouseEventData* data)
{
    if (!m_root || !data)
        return false;
    m_mousePos = data->position;
    tTarget target;
    // A leave event has no meaningful position, so it gets no target.
    if (id != UIA::kEventMouseLeave)
        target = filterMouseEventAndLocateTarget(id, data);
    // A filter claim with no button down counts as the mouse leaving the pane's widgets. The event
    // is consumed.
    if (!m_down && target.filtered) {
        onMouseLeftWindow(*data);
        return true;
    }
    Widget* const t = target.widget.get();
    switch (id) {
    case UIA::kEventMouseButton: {
        auto const& button = *static_cast<UIA::MouseButtonEventData*>(data);
        if (button.state == UIA::kMouseButtonReleased)
            onMouseButtonReleasedEvent(t, button);
        else
            onMouseButtonPressedEvent(t, button);
        break;
    }
    case UIA::kEventMouseDrag:
        onMouseDragged(t, *data);
        break;
    case UIA::kEventMouseMove:
        checkMouseLeaveEnter(t, *data);
        if (std::shared_ptr<Widget> const over = hold(m_over))
            send(*over, Widget::kMouseMoved, *data);
        break;
    case UIA::kEventMouseWheel:
        // The wheel is ignored while a button is captured or when nothing is under the pointer.
        if (!m_down && t)
            onMouseWheel(t, *static_cast<UIA::MouseWheelEventData*>(data));
        break;
    case UIA::kEventMouseEnter:
        setOver(t);
        break;
    case UIA::kEventMouseLeave:
        onMouseLeftWindow(*data);
        break;
    case UIA::kEventMouseRelativeMove:
        if (std::shared_ptr<Widget> const over = hold(m_over))
            send(*over, Widget::kMouseRelativeMove, *static_cast<UIA::MouseRelativeEventData*>(data));
        break;
    default:
        return false;
    }
    return true;
}

void Pane::onMouseLeftWindow(UIA::MouseEventData const& data)
{
    checkMouseLeaveEnter(nullptr, data);
    // Leaving also cancels the pending double click, so a later release can send a click again.
    m_doubleClick = false;
}

void Pane::checkMouseLeaveEnter(Widget* target, UIA::MouseEventData const& data)
{
    // m_entered is cleared before the leave event is sent, so a re-entrant call cannot send it
    // twice.
    setOver(target);
    if (m_over == m_entered)
        return;
    if (std::shared_ptr<Widget> const left = hold(m_entered)) {
        m_entered = nullptr;
        send(*left, Widget::kMouseLeft, data);
    }
    // The leave handler may have moved the over widget.
    m_entered = m_over;
    if (std::shared_ptr<Widget> const entered = hold(m_entered))
        send(*entered, Widget::kMouseEntered, data);
}

void Pane::onMouseButtonPressedEvent(Widget* target, UIA::MouseButtonEventData const& data)
{
    int const b = static_cast<int>(data.button);
    // Button indices run from 1 to kMouseButtonCount - 1, and 0 is rejected.
    if (!target || !target->isEnabled() || b <= 0 || b >= Widget::kMouseButtonCount)
        return;
    std::shared_ptr<Widget> const held = hold(target);
    // The first press captures the target: it gets focus and input, becomes the down widget, and
    // the held-button set is reset. Later presses only add buttons, and the captured widget
    // receives their events.
    if (!m_down) {
        moveFocusTo(target);
        setInput(target);
        // A focus or input handler may have taken the target away.
        if (target->getPane() != this)
            return;
        setDown(target);
        m_heldButtons.fill(false);
    }
    m_heldButtons[b] = true;
    setOver(target);
    std::shared_ptr<Widget> const down = hold(m_down);
    if (!down)
        return;
    send(*down, Widget::kMousePressed + b, data);
    m_doubleClick = false;
    // A double click sends pressed and then double-clicked. m_doubleClick stops the release that
    // follows from sending a click.
    if (data.state == UIA::kMouseButtonDoubleClicked) {
        send(*down, Widget::kMouseDoubleClicked + b, data);
        m_doubleClick = true;
    }
}

void Pane::onMouseButtonReleasedEvent(Widget* target, UIA::MouseButtonEventData const& data)
{
    // Goes to the captured widget, or to the target when nothing was captured. The release ends
    // every held button at once. With buttons 1 and 2 held, the widget gets released+1 and
    // released+2.
    std::shared_ptr<Widget> const addressed = hold(m_down ? m_down : target);
    if (addressed) {
        std::shared_ptr<Widget> const heldTarget = hold(target);
        setOver(target);
        for (int b = 0; b < Widget::kMouseButtonCount; ++b) {
            if (!m_heldButtons[b])
                continue;
            send(*addressed, Widget::kMouseReleased + b, data);
            // setOver has just run, so a click needs the release to land on the widget that was
            // pressed, with no double click pending.
            if (m_over == m_down && m_down == addressed.get() && !m_doubleClick)
                send(*addressed, Widget::kMouseClicked + b, data);
        }
        setDown(nullptr);
    }
    m_heldButtons.fill(false);
    m_doubleClick = false;
}

void Pane::onMouseDragged(Widget* target, UIA::MouseEventData const& data)
{
    // The captured widget is repainted once the pointer is over a different widget.
    if (m_down && m_down != target)
        m_down->setInvalid(0);
    if (!m_down || m_down->keepsOverWhileDragging())
        setOver(target);
    // Only the lowest held button gets a dragged event, sent to the captured widget or else to the
    // target.
    for (int b = 0; b < Widget::kMouseButtonCount; ++b) {
        if (!m_heldButtons[b])
            continue;
        if (std::shared_ptr<Widget> const receiver = hold(m_down ? m_down : target))
            send(*receiver, Widget::kMouseDragged + b, data);
        return;
    }
}

void Pane::onMouseWheel(Widget* target, UIA::MouseWheelEventData const& data)
{
    int const axis = data.axis;
    if (axis != 0 && axis != 1)
        return;
    // The delta is negated and scaled to steps of one delta unit.
    double const delta = -static_cast<double>(data.delta) / UIA::MouseWheelEventData::getDeltaUnit();
    double& r = m_wheelRemainders[axis];
    // The remainder grows while the direction stays the same, and a reversal starts again from the
    // new delta. Two deltas of half a unit in the same direction give 0.5 and then 1.0.
    r = (r < 0) == (delta < 0) ? r + delta : delta;
    if (std::fabs(r) < 1.0)
        return;
    // Whole steps are sent and the fraction is kept. A remainder of 1.0 sends one step and leaves
    // 0.
    double const steps = std::trunc(r);
    r -= steps;
    std::shared_ptr<Widget> const held = hold(target);
    UIA::MouseWheelEventData local = data;
    local.position -= target->getWindowPos();
    // The record reaches the widget in its own coordinates, carrying whole steps in place of the
    // raw delta.
    local.delta = static_cast<std::int32_t>(steps);
    target->onWheel(&local);
}

} // namespace BV::BWL
