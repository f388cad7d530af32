// A pane in a platform window: platform operations forwarded to the window,
// and the window's events driving the pane.

#include "BWL/Tree/WindowingPane.h"

#include "BWL/Tree/Widget.h"
#include "UIA/CursorManager.h"
#include "UIA/Events.h"
#include "UIA/InputState.h"
#include "UIA/Window.h"

namespace BV::BWL {

// --- platform operations ---------------------------------------------------------
// The window's own implementations are named: Window<T> overrides some of
// these names for both of its bases.

void WindowingPane::setCursor(eStdCursor cursor)
{
    // With no window, the call is silently ignored, as in every forwarding method here.
    if (UIA::WindowBase* window = getWindow())
        window->UIA::WindowBase::setCursor(UIA::CursorManager::getStdCursor(cursor));
}

void WindowingPane::setCursorPos(GP::Point const& position)
{
    GP::Point screen = position;
    // Without a window the point is not translated, and the pane coordinates are used as screen
    // coordinates.
    translateToScreen(screen);
    UIA::Cursor::setCursorPos(screen);
}

void WindowingPane::setCursor(void* platformCursor)
{
    if (UIA::WindowBase* window = getWindow())
        window->UIA::WindowBase::setCursor(platformCursor);
}

void WindowingPane::resetCursor()
{
    if (UIA::WindowBase* window = getWindow())
        window->UIA::WindowBase::resetCursor();
}

void WindowingPane::translateToScreen(GP::Point& point) const
{
    if (UIA::WindowBase* window = getWindow())
        window->toScreen(point);
}

void WindowingPane::translateToWindow(GP::Point& point) const
{
    if (UIA::WindowBase* window = getWindow())
        window->fromScreen(point);
}

void WindowingPane::startRelativeMouseMove()
{
    if (UIA::WindowBase* window = getWindow())
        window->startRelativeMouseMove();
}

void WindowingPane::stopRelativeMouseMove()
{
    if (UIA::WindowBase* window = getWindow())
        window->stopRelativeMouseMove();
}

void WindowingPane::textInputStart(UIA::TextInputBase* target)
{
    if (UIA::WindowBase* window = getWindow())
        window->setTextInputTarget(target);
}

void WindowingPane::textInputEnd()
{
    if (UIA::WindowBase* window = getWindow())
        window->setTextInputTarget(nullptr);
}

void WindowingPane::textInputResetMarkedRange()
{
    if (UIA::WindowBase* window = getWindow())
        window->textInputResetMarkedRange();
}

bool WindowingPane::onEvent(unsigned id, UIA::EventData* data)
{
    // Returning false leaves every drag-and-drop event unhandled.
    if (id >= UIA::kEventDragDropRangeFirst && id <= UIA::kEventDragDropRangeLast)
        return false; // no widget takes drops
    if (id == UIA::kEventWindowKeyFocusLost) {
        // The qualified call clears the pane's focus without WindowingPane::killFocus, so the
        // window is not asked to release a key focus it has already lost.
        Pane::killFocus();
        return true;
    }
    if (id == UIA::kEventWindowResignKey) {
        resetOverAndDown();
        return true;
    }
    return Pane::onEvent(id, data);
}

void WindowingPane::setModalKeyInput(bool modal)
{
    // Modal key input is only switched when the pane is set up to use it; otherwise the call does
    // nothing.
    if (m_useModalKeyInput)
        UIA::InputState::setModalKeyInput(modal);
}

void WindowingPane::setKeyFocus()
{
    if (UIA::WindowBase* window = getWindow())
        window->UIA::WindowBase::setKeyFocus();
}

void WindowingPane::killFocus()
{
    // The pane's focus is cleared first, then the window gives up key focus.
    Pane::killFocus();
    if (UIA::WindowBase* window = getWindow())
        window->releaseKeyFocus();
}

// --- the window's events ----------------------------------------------------------

bool WindowingPane::onWindowEvent(unsigned id, UIA::EventData* data)
{
    switch (id) {
    case UIA::kEventWindowCreated:
        onWindowCreated();
        return true;
    case UIA::kEventWindowResized:
        onWindowResized();
        return true;
    case UIA::kEventWindowWillShow:
        redrawWholeWindow();
        return true;
    case UIA::kEventTimer:
        // A timer event for any other timer returns false so that something else can handle it.
        if (!data || static_cast<UIA::TimerEventData*>(data)->timer != m_eventTimer)
            return false;
        onEventTimer();
        return true;
    case UIA::kEventWindowDestroyed:
        // The timer is killed while the window is still reachable. Nulling m_eventTimer lets a
        // later onWindowCreated create a new one.
        if (UIA::WindowBase* window = getWindow())
            window->killEventTimer(m_eventTimer);
        m_eventTimer = nullptr;
        return WindowingPane::onEvent(id, data);
    case UIA::kEventWindowPaint:
        // A paint event without data counts as unhandled.
        return data && onPaintEvent(*static_cast<UIA::PaintEventData*>(data));
    case UIA::kEventWindowBackingScaleChanged:
        // Without event data, the pane's current factor is used again.
        onBackingScaleChanged(data ? static_cast<UIA::BackingScaleEventData*>(data)->scale
                                   : getBackingScaleFactor());
        return true;
    default:
        return WindowingPane::onEvent(id, data);
    }
}

void WindowingPane::onWindowCreated()
{
    UIA::WindowBase* window = getWindow();
    if (!window)
        return;
    m_canvas.setBackingScaleFactor(window->getBackingScaleFactor());
    // The pane takes the factor the canvas reports, so both agree.
    setBackingScaleFactor(m_canvas.getBackingScaleFactor());
    window->invalidate();
    // Interval 0: every tick of the master timer.
    if (!m_eventTimer)
        m_eventTimer = window->setEventTimer(0, -10);
    // This sets the pane and canvas sizes and redraws everything.
    onWindowResized();
}

void WindowingPane::onWindowResized()
{
    if (UIA::WindowBase* window = getWindow()) {
        GP::Point const size = window->getSize(true);
        setSize(size);
        m_canvas.onSize(size);
    }
    redrawWholeWindow();
}

void WindowingPane::onEventTimer()
{
    executeTimers();
    update(m_invalidRegion);
    // When the timers and update left nothing invalid, nothing is painted.
    if (m_invalidRegion.isEmpty())
        return;
    if (UIA::WindowBase* window = getWindow())
        window->invalidateRegion(m_invalidRegion);
    performRedraw(false);
}

void WindowingPane::performRedraw(bool force)
{
    UIA::WindowBase* window = getWindow();
    GP::Point const size = window ? window->getSize(true) : GP::Point();
    // With no window or an empty size, the region is not cleared, so it still holds what the next
    // redraw must paint.
    if (size.x <= 0 || size.y <= 0)
        return;
    paintWindow(m_invalidRegion, force);
    m_invalidRegion.clear();
}

void WindowingPane::redrawWholeWindow()
{
    // What update collects is dropped and replaced by the root's full rectangle, and the redraw is
    // forced. Without a root, the region stays empty.
    update(m_invalidRegion);
    UIA::WindowBase* window = getWindow();
    if (window)
        window->invalidate();
    m_invalidRegion.clear();
    if (getRoot())
        m_invalidRegion.set(GP::Rect::fromPosSize(GP::Point(), getRoot()->getSize()));
    performRedraw(true);
}

} // namespace BV::BWL
