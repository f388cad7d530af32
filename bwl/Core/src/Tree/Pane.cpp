// The pane: its tree, overlays, focus and input slots, timers, keys and the
// layout update. Mouse handling is in PaneMouse.cpp.

#include "BWL/Tree/Pane.h"

#include "BWL/Tree/DesignWidget.h"
#include "BWL/Tree/Widget.h"

#include <algorithm>

namespace BV::BWL {

// Every pane joins DesignWidget's list of active panes for its whole lifetime.
Pane::Pane()
{
    DesignWidget::paneCreated(this);
}

Pane::~Pane()
{
    // Unregisters first. paneDestroyed then only clears m_pane down each subtree and never calls
    // back into onWidgetRemoved, so no handler reaches a pane that is being destroyed.
    DesignWidget::paneDestroyed(this);
    if (m_root)
        m_root->paneDestroyed();
    for (auto const& overlay : m_overlays)
        overlay->paneDestroyed();
    // The raw slots are cleared before the strong references below are dropped, so nothing dangles
    // while the root and overlays are released.
    m_over = m_entered = m_down = m_focus = m_previousFocus = m_input = nullptr;
    m_timers.clear();
    m_overlays.clear();
    m_sigOverlay.disconnect_all_slots();
    m_root.reset();
}

// --- virtual operations -------------------------------------------------------------

GP::Rect Pane::getOverlayArea() const
{
    return GP::Rect::fromPosSize(GP::Point(), m_size);
}

void Pane::invalidateOverlayArea()
{
    // A zero aspect mask marks every aspect (setInvalid turns 0 into ~0u).
    if (m_root)
        m_root->setInvalid(0);
}

void Pane::setCursor(eStdCursor) {}

void Pane::setCursorPos(GP::Point const&) {}

void Pane::setCursor(void*) {}

void Pane::resetCursor() {}

void Pane::translateToScreen(GP::Point&) const {}

void Pane::translateToWindow(GP::Point&) const {}

// Aligns at once on a fixed 100 by 100 area and discards the region that pass invalidates. It then
// marks the root for alignment again, so the next update aligns at the pane's real size.
void Pane::forceAlign()
{
    if (!m_root)
        return;
    GP::Region dropped;
    std::uint32_t const repaint = alignPasses(GP::Rect(0, 0, 100, 100), dropped);
    m_root->setAlign();
    // alignPasses cleared m_dirty. This puts back the repaint bits it consumed and adds a realign
    // request for the next update.
    m_dirty.fetch_or(repaint | kDirtyRealign, std::memory_order_relaxed);
}

UIA::WindowBase* Pane::getWindow() const
{
    return nullptr;
}

void Pane::startRelativeMouseMove() {}

void Pane::stopRelativeMouseMove() {}

void Pane::textInputStart(UIA::TextInputBase*) {}

void Pane::textInputEnd() {}

void Pane::textInputResetMarkedRange() {}

void Pane::addOverlayWidget(std::shared_ptr<Widget> const& widget)
{
    if (!widget)
        return;
    // A copy, because widget may refer to an element of m_overlays that the erase below would
    // destroy.
    std::shared_ptr<Widget> const keep = widget;
    bool const wasEmpty = m_overlays.empty();
    // Erasing and then appending keeps at most one entry per widget. Adding a widget again moves
    // it to the back, where it becomes the topmost overlay for mouse search and the last one
    // collected in update.
    std::erase(m_overlays, keep);
    m_overlays.push_back(keep);
    // The signal fires only when the list goes from empty to non-empty.
    if (wasEmpty)
        m_sigOverlay(true);
}

void Pane::removeOverlayWidget(Widget const* widget)
{
    // Matches by raw pointer only. A widget that is not in the list is ignored and fires no
    // signal.
    auto const it =
        std::find_if(m_overlays.begin(), m_overlays.end(), [&](auto const& w) { return w.get() == widget; });
    if (it == m_overlays.end())
        return;
    // Released after the signal: a slot may still look at it.
    std::shared_ptr<Widget> const keep = *it;
    m_overlays.erase(it);
    if (m_overlays.empty())
        m_sigOverlay(false);
}

// The input chain gets the key first. The focus chain is tried only when key focus is enabled. The
// first widget that accepts the role, is enabled and handles the key ends both walks with true.
bool Pane::onKey(unsigned id, UIA::KeyEventData* data)
{
    // Each widget of a chain is held while it handles the key; a widget that
    // left its parent meanwhile ends the walk.
    auto offer = [&](Widget* start, bool (Widget::*accepts)() const noexcept) {
        for (Widget* w = start; w;) {
            // This keeps w alive through its onKey, so getParent can still be read after the
            // handler has detached it. A detached widget returns no parent, which ends the walk.
            std::shared_ptr<Widget> const held = w->shared_from_this();
            if ((w->*accepts)() && w->isEnabled() && w->onKey(id, data))
                return true;
            w = w->getParent();
        }
        return false;
    };
    if (offer(m_input, &Widget::acceptsInput))
        return true;
    return m_keyFocusEnabled && offer(m_focus, &Widget::acceptsFocus);
}

bool Pane::onEvent(unsigned id, UIA::EventData* data)
{
    // Each event family covers 100 ids from its base constant. Mouse events need a record, while
    // key events pass data on as given.
    if (id >= UIA::kEventMouseButton && id < UIA::kEventMouseButton + 100)
        return data && onMouse(id, static_cast<UIA::MouseEventData*>(data));
    if (id >= UIA::kEventKeyDown && id < UIA::kEventKeyDown + 100)
        return onKey(id, static_cast<UIA::KeyEventData*>(data));
    return false;
}

void Pane::setModalKeyInput(bool) {}

void Pane::setKeyFocus() {}

void Pane::killFocus()
{
    // The slot is cleared before the invalidation, so the repaint sees the widget as unfocused.
    // m_previousFocus is left unchanged.
    if (Widget* focus = m_focus) {
        m_focus = nullptr;
        focus->setInvalid(0);
    }
}

// --- the tree -----------------------------------------------------------------------

void Pane::setRoot(std::shared_ptr<Widget> const& rootRef, std::string const& name)
{
    // A copy, because rootRef may be m_root itself, which is reset below.
    std::shared_ptr<Widget> const root = rootRef;
    eraseAllOverlayWidgets();
    // Detaching from any old parent leaves the new root in this pane's tree only.
    if (root && root->getParent())
        root->getParent()->eraseChild(*root);
    if (std::shared_ptr<Widget> const old = m_root) {
        // setPane(nullptr) calls onWidgetRemoved, which may already have reset m_root. The check
        // below avoids resetting a root that the handler may have replaced.
        old->setPane(nullptr);
        if (m_root == old)
            m_root.reset();
    }
    m_root = root;
    // A null root leaves the pane empty, and update then does nothing.
    if (!root)
        return;
    root->setPane(this);
    root->m_name = bv::symbol(name);
    root->setSize(m_size);
    root->setStyleSheetChanged();
    root->setInvalid(0);
    // The root starts fully invalid and marked for restyling, and it is aligned at once.
    forceAlign();
}

void Pane::setSize(GP::Point const& size)
{
    // Overlays do not survive a resize. The root takes the new size and is repainted and realigned
    // on the next update.
    eraseAllOverlayWidgets();
    m_size = size;
    if (m_root) {
        m_root->setSize(size);
        m_root->setInvalid(0);
        m_root->setAlign();
    }
}

void Pane::eraseAllOverlayWidgets()
{
    // Pops from the back until the list is empty. The overlay is always in the list, so every pass
    // removes one entry.
    while (!m_overlays.empty()) {
        std::shared_ptr<Widget> const overlay = m_overlays.back();
        if (Widget* parent = overlay->getParent())
            parent->eraseChild(*overlay);
        // An overlay outside this pane's tree is not removed by erasing it.
        removeOverlayWidget(overlay.get());
    }
}

// Clears every pane slot that names the widget. Over and down are repainted so their state no
// longer shows, and focus passes to the nearest ancestor that accepts it.
void Pane::onWidgetRemoved(Widget& widget)
{
    Widget* const w = &widget;
    if (m_entered == w)
        m_entered = nullptr;
    if (m_root.get() == w)
        m_root.reset();
    if (m_over == w) {
        m_over = nullptr;
        w->setInvalid(0);
    }
    if (m_down == w) {
        m_down = nullptr;
        w->setInvalid(0);
    }
    if (m_input == w)
        m_input = nullptr;
    if (m_focus == w)
        moveFocusTo(w->getParent());
    // Still the focus when no ancestor takes it and nothing cleared it.
    if (m_focus == w)
        m_focus = nullptr;
    if (m_previousFocus == w)
        m_previousFocus = nullptr;
    removeOverlayWidget(w);
    if (auto const it = m_timers.find(w); it != m_timers.end())
        it->second = 0;
}

// --- input slots --------------------------------------------------------------------

bool Pane::isButtonHeld(int button) const noexcept
{
    // Buttons outside the array count as not held.
    return button >= 0 && button < static_cast<int>(m_heldButtons.size()) && m_heldButtons[button];
}

double Pane::getWheelRemainder(int axis) const noexcept
{
    // Only axes 0 and 1 keep a remainder. Any other axis reads 0.0.
    return axis == 0 || axis == 1 ? m_wheelRemainders[axis] : 0.0;
}

void Pane::setInput(Widget* widget)
{
    // Climbs to the nearest ancestor of this pane that accepts input. If that widget is disabled,
    // the input is cleared instead.
    Widget* found = widget && widget->getPane() == this ? widget : nullptr;
    while (found && !found->acceptsInput())
        found = found->getParent();
    Widget* const input = found && found->isEnabled() ? found : nullptr;
    if (input == m_input)
        return;
    // Both widgets are held because their onInput handlers may remove them.
    std::shared_ptr<Widget> const old = m_input ? m_input->shared_from_this() : nullptr;
    std::shared_ptr<Widget> const held = input ? input->shared_from_this() : nullptr;
    m_input = input;
    setModalKeyInput(input != nullptr);
    if (old) {
        old->setInvalid(0);
        old->onInput();
    }
    // The old widget's onInput may have called setInput again. The new widget takes focus and is
    // notified only if it is still the input.
    if (held && m_input == held.get()) {
        moveFocusTo(held.get());
        held->setInvalid(0);
        held->onInput();
    }
}

void Pane::setOver(Widget* widget)
{
    // Only widgets of this pane fill its slots.
    if (widget && widget->getPane() != this)
        widget = nullptr;
    if (widget == m_over)
        return;
    // Only widgets that can show an over state are repainted. The new one must also be enabled.
    if (m_over && m_over->canOver())
        m_over->setInvalid(0);
    m_over = widget;
    if (widget && widget->canOver() && widget->isEnabled())
        widget->setInvalid(0);
}

void Pane::setDown(Widget* widget)
{
    if (widget && widget->getPane() != this)
        widget = nullptr;
    if (widget == m_down)
        return;
    // Unlike setOver, both the old and the new down widget are always repainted.
    if (m_down)
        m_down->setInvalid(0);
    m_down = widget;
    if (widget)
        widget->setInvalid(0);
}

void Pane::resetOverAndDown()
{
    setOver(nullptr);
    setDown(nullptr);
}

void Pane::moveFocusTo(Widget* widget)
{
    Widget* found = widget && widget->getPane() == this ? widget : nullptr;
    // Focus goes to the nearest focusable ancestor in this pane. If there is none, focus is
    // cleared. If it is already focused, nothing happens.
    while (found && !found->acceptsFocus())
        found = found->getParent();
    if (!found) {
        if (m_focus)
            killFocus();
        return;
    }
    if (found == m_focus)
        return;
    if (m_focus) {
        m_focus->setInvalid(0);
        m_previousFocus = m_focus;
    }
    m_focus = found;
    found->setInvalid(0);
    // setKeyFocus is a virtual hook that does nothing by default.
    setKeyFocus();
}

// --- timers -------------------------------------------------------------------------

void Pane::setTimer(Widget& widget, int ticks)
{
    // A positive count replaces any running count. Zero or less stops the timer by zeroing its
    // entry, so a call from inside onTimer does not break the tick loop.
    if (ticks > 0) {
        m_timers[&widget] = ticks;
        return;
    }
    if (auto const it = m_timers.find(&widget); it != m_timers.end())
        it->second = 0;
}

int Pane::getTimer(Widget const& widget) const
{
    auto const it = m_timers.find(const_cast<Widget*>(&widget));
    // Returns -1 when there is no entry and 0 for a stopped entry that has not yet been erased.
    return it == m_timers.end() ? -1 : it->second;
}

// Each call is one tick, and only visible widgets count down. After setTimer(w, 3), onTimer runs
// on the third call. The entry is then erased unless onTimer set a new positive count.
void Pane::executeTimers()
{
    // onTimer may set or stop timers (entries are added, never erased, while
    // a tick runs) and may remove widgets (their entries drop to 0).
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->second > 0 && it->first->isVisible() && --it->second == 0) {
            std::shared_ptr<Widget> const held = it->first->shared_from_this();
            // The nesting count tells a nested executeTimers, run from inside onTimer, not to
            // erase entries.
            ++m_timerNesting;
            held->onTimer();
            --m_timerNesting;
        }
        // Only the outermost loop erases zeroed entries, so the outer iterator stays valid.
        if (it->second == 0 && m_timerNesting == 0)
            it = m_timers.erase(it);
        else
            ++it;
    }
}

int Pane::getCommonTimeInterval(eCommonTimeIntervals interval) const noexcept
{
    return interval >= 0 && interval < kCommonTimeIntervalCount ? m_commonTimeIntervals[interval] : 0;
}

void Pane::setCommonTimeInterval(eCommonTimeIntervals interval, int ticks) noexcept
{
    if (interval >= 0 && interval < kCommonTimeIntervalCount)
        m_commonTimeIntervals[interval] = ticks;
}

// --- layout and painting --------------------------------------------------------------

std::uint32_t Pane::alignPasses(GP::Rect const& area, GP::Region& invalid)
{
    // Takes and clears all dirty bits. Realign passes repeat while alignment requests another one,
    // up to kMaxAlignPasses. The repaint bits from every exchange are ORed into the result.
    std::uint32_t state = m_dirty.exchange(0, std::memory_order_acq_rel);
    std::uint32_t repaint = state & kDirtyRepaint;
    for (int pass = 0; pass < kMaxAlignPasses && (state & kDirtyRealign) && m_root; ++pass) {
        // Held because alignment may replace or drop m_root.
        std::shared_ptr<Widget> const root = m_root;
        root->align(*this, area, invalid);
        state = m_dirty.exchange(0, std::memory_order_acq_rel);
        repaint |= state & kDirtyRepaint;
    }
    return repaint;
}

void Pane::update(GP::Region& region)
{
    if (!m_root)
        return;
    GP::Rect const area = GP::Rect::fromPosSize(GP::Point(), m_size);
    std::uint32_t const repaint = alignPasses(area, region);
    // m_root is checked again because alignment may have removed it. Overlays are collected
    // topmost first, then the root.
    if (repaint && m_root) {
        for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
            (*it)->collectInvalidRegions(region);
        m_root->collectInvalidRegions(region);
    }
    // The result is clipped to the pane, even when nothing asked for a repaint.
    region.intersect(area);
}

} // namespace BV::BWL
