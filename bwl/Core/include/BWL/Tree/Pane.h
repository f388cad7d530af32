#pragma once
// A pane owns the root widget of a tree and turns platform input into widget
// events: mouse targeting, hover, press, release, click and double click with
// several held buttons, drag, wheel, keys, focus, input capture and widget
// timers. It also collects what layout and painting need: its dirty state
// (repaint, realign) is set by widget changes from any thread and consumed by
// update() on the main thread.
//
// The plain pane has no window: its platform operations do nothing.
// WindowingPane forwards them to a window.

#include "GP/Point.h"
#include "GP/Rect.h"
#include "GP/Region.h"
#include "UIA/InputEvents.h"

#include <boost/signals2/signal.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BV::UIA {
class TextInputBase;
class WindowBase;
} // namespace BV::UIA

namespace BV::BWL {

class ManagerContainer;
class StyleSheet;
class Widget;

// Indexes into the platform's table of standard cursors.
enum eStdCursor : int
{
    kStdCursorArrow = 0,
    kStdCursorCrosshair = 1,
    kStdCursorOpenHand = 2,
    kStdCursorIBeam = 3,
    kStdCursorNotAllowed = 4,
    kStdCursorResizeUpDown = 7,
    kStdCursorResizeLeftRight = 9,
    kStdCursorResizeUp = 10,
    kStdCursorInvisible = 12,
    kStdCursorPointingHand = 13,
    kStdCursorClosedHand = 14,
    kStdCursorDragCopy = 15,
    kStdCursorDragLink = 16,
};

// Intervals in toolkit ticks that widget behaviour shares.
enum eCommonTimeIntervals : int
{
    kIntervalAutoRepeatDelay = 0, // press to first repeat (5)
    kIntervalAutoRepeat = 1,      // between repeats (1)
    kInterval2 = 2,               // 5
    kInterval3 = 3,               // 10
    kInterval4 = 4,               // 5
    kCommonTimeIntervalCount = 5,
};

class Canvas;

class Pane
{
public:
    enum : std::uint32_t
    {
        kDirtyRepaint = 1,
        kDirtyRealign = 2,
    };
    static constexpr int kMaxAlignPasses = 5;

    Pane();
    // Tells the root that the pane goes away (nobody else is told) and
    // releases the overlays and timers.
    virtual ~Pane();
    Pane(Pane const&) = delete;
    Pane& operator=(Pane const&) = delete;

    // --- virtual operations; the platform ones do nothing in a plain pane -------
    // The rectangle from (0,0) to the pane size.
    virtual GP::Rect getOverlayArea() const;
    // Repaints the root.
    virtual void invalidateOverlayArea();
    virtual void setCursor(eStdCursor cursor);
    // A position in pane coordinates.
    virtual void setCursorPos(GP::Point const& position);
    virtual void setCursor(void* platformCursor);
    virtual void resetCursor();
    // Between pane and screen coordinates.
    virtual void translateToScreen(GP::Point& point) const;
    virtual void translateToWindow(GP::Point& point) const;
    // Lays the tree out at once in a small area (styles read, widgets shown)
    // and asks for a real layout at the next update.
    virtual void forceAlign();
    virtual UIA::WindowBase* getWindow() const;
    virtual void startRelativeMouseMove();
    virtual void stopRelativeMouseMove();
    virtual void textInputStart(UIA::TextInputBase* target);
    virtual void textInputEnd();
    virtual void textInputResetMarkedRange();
    // Ignores null; a widget already listed moves to the top.
    virtual void addOverlayWidget(std::shared_ptr<Widget> const& widget);
    virtual void removeOverlayWidget(Widget const* widget);
    // Offers a key to the input widget and its ancestors, then (when key
    // focus is enabled) to the focus widget and its ancestors; true when a
    // widget handled it.
    virtual bool onKey(unsigned id, UIA::KeyEventData* data);
    // Mouse identifiers (1000 to 1099) and key identifiers (1100 to 1199).
    virtual bool onEvent(unsigned id, UIA::EventData* data);
    virtual void setModalKeyInput(bool modal);
    // Asks the window for the key focus.
    virtual void setKeyFocus();
    // Repaints and clears the focus widget.
    virtual void killFocus();

    // --- the tree ------------------------------------------------------------------
    // Erases the overlays, detaches the old root, attaches w under the name,
    // sizes it to the pane and lays it out.
    void setRoot(std::shared_ptr<Widget> const& root, std::string const& name);
    std::shared_ptr<Widget> const& getRoot() const noexcept { return m_root; }
    // The client size; the root takes it and the overlays are erased.
    void setSize(GP::Point const& size);
    GP::Point getSize() const noexcept { return m_size; }
    std::vector<std::shared_ptr<Widget>> const& getOverlayWidgets() const noexcept { return m_overlays; }
    // Erases each overlay widget from its parent until none is left.
    void eraseAllOverlayWidgets();
    // Emitted with true when the first overlay widget is added and with false
    // when the last one is removed.
    boost::signals2::signal<void(bool)>& getOverlaySignal() noexcept { return m_sigOverlay; }
    // A widget leaves the pane: every slot, the overlays and its timer forget it.
    void onWidgetRemoved(Widget& widget);

    // --- input slots -----------------------------------------------------------------
    Widget* getOverWidget() const noexcept { return m_over; }
    Widget* getEnteredWidget() const noexcept { return m_entered; }
    Widget* getDownWidget() const noexcept { return m_down; }
    Widget* getFocusWidget() const noexcept { return m_focus; }
    Widget* getPreviousFocusWidget() const noexcept { return m_previousFocus; }
    Widget* getInputWidget() const noexcept { return m_input; }
    bool isButtonHeld(int button) const noexcept;
    bool hadDoubleClick() const noexcept { return m_doubleClick; }
    GP::Point getMousePos() const noexcept { return m_mousePos; }
    double getWheelRemainder(int axis) const noexcept;
    // The nearest widget from w upward that accepts input becomes the input
    // widget when it is enabled (else none); focus follows it.
    void setInput(Widget* widget);
    void setOver(Widget* widget);
    void setDown(Widget* widget);
    void resetOverAndDown();
    // Gives the focus to the nearest widget from w upward that accepts it;
    // with none, an existing focus is killed.
    void moveFocusTo(Widget* widget);
    void setKeyFocusEnabled(bool enabled) noexcept { m_keyFocusEnabled = enabled ? 1 : 0; }
    bool isKeyFocusEnabled() const noexcept { return m_keyFocusEnabled != 0; }
    // Mouse handling of the identifiers 1000 to 1006 (pane coordinates).
    bool onMouse(unsigned id, UIA::MouseEventData* data);

    // --- painting (src/Paint/WidgetPaint.cpp) ------------------------------------
    enum ePaintMode : int
    {
        kPaintTree = 1,     // the widget tree only
        kPaintOverlays = 2, // the overlay widgets only
        kPaintAll = 3,
    };
    // Takes the canvas's backing scale factor and paints the region (pane
    // coordinates; empty means the whole root), then runs the post-paint
    // alignment. Nothing without a root.
    void paint(Canvas& canvas, GP::Region const& region, ePaintMode mode);
    // Clears the region within the root's clip to transparent (unless only
    // the overlays are painted), then paints the root and the overlays
    // (in the order of addition) that the region reaches.
    void paintRegion(ePaintMode mode, GP::Region const& region, Canvas& canvas);

    // --- timers ------------------------------------------------------------------------
    void setTimer(Widget& widget, int ticks);
    // The countdown of a widget's timer entry, or -1 without one.
    int getTimer(Widget const& widget) const;
    // One tick: counts down the entries of visible widgets and runs onTimer
    // where one reaches 0; spent entries are dropped.
    void executeTimers();
    int getCommonTimeInterval(eCommonTimeIntervals interval) const noexcept;
    void setCommonTimeInterval(eCommonTimeIntervals interval, int ticks) noexcept;

    // --- layout and painting ---------------------------------------------------------
    // May be called from any thread.
    void requestRepaint() noexcept { m_dirty.fetch_or(kDirtyRepaint, std::memory_order_relaxed); }
    void requestRealign() noexcept
    {
        m_dirty.fetch_or(kDirtyRepaint | kDirtyRealign, std::memory_order_relaxed);
    }
    std::uint32_t getDirtyState() const noexcept { return m_dirty.load(std::memory_order_relaxed); }
    // Lays the tree out as far as asked (at most five passes) and collects
    // the region to repaint, in pane coordinates.
    void update(GP::Region& region);
    float getBackingScaleFactor() const noexcept { return m_backingScaleFactor; }
    void setBackingScaleFactor(float scale) noexcept { m_backingScaleFactor = scale; }

    // --- styles (src/Tree/WidgetStyle.cpp) ------------------------------------------
    // The pane's own stylesheet when it has one, else the current stylesheet
    // of the process's StyleSheetManager; null before the toolkit started.
    StyleSheet* getStyleSheet() const;
    // A stylesheet of the pane's own (kept by the StyleSheetManager), or null
    // for the current one; the tree is styled again.
    void setStyleSheet(StyleSheet* styleSheet);
    // The process-wide resource manager, or null.
    ManagerContainer* getManagerContainer() const;

private:
    struct tTarget
    {
        std::shared_ptr<Widget> widget;
        bool filtered = false;
    };
    tTarget filterMouseEventAndLocateTarget(unsigned id, UIA::MouseEventData* data);
    bool locateTarget(Widget& widget, unsigned id, UIA::MouseEventData* data, tTarget& target);
    void checkMouseLeaveEnter(Widget* target, UIA::MouseEventData const& data);
    void onMouseButtonPressedEvent(Widget* target, UIA::MouseButtonEventData const& data);
    void onMouseButtonReleasedEvent(Widget* target, UIA::MouseButtonEventData const& data);
    void onMouseDragged(Widget* target, UIA::MouseEventData const& data);
    void onMouseWheel(Widget* target, UIA::MouseWheelEventData const& data);
    void onMouseLeftWindow(UIA::MouseEventData const& data);
    // Runs the layout passes the dirty state asks for; answers the repaint
    // bits seen.
    std::uint32_t alignPasses(GP::Rect const& area, GP::Region& invalid);

    GP::Point m_size;
    std::shared_ptr<Widget> m_root;
    std::vector<std::shared_ptr<Widget>> m_overlays;
    Widget* m_over = nullptr;
    Widget* m_entered = nullptr;
    Widget* m_down = nullptr;
    bool m_doubleClick = false;
    Widget* m_focus = nullptr;
    Widget* m_previousFocus = nullptr;
    Widget* m_input = nullptr;
    std::uint8_t m_keyFocusEnabled = 1;
    std::atomic<std::uint32_t> m_dirty{0};
    std::array<bool, 5> m_heldButtons{};
    GP::Point m_mousePos;
    std::array<double, 2> m_wheelRemainders{};
    std::map<Widget*, int> m_timers;
    int m_timerNesting = 0;
    boost::signals2::signal<void(bool)> m_sigOverlay;
    float m_backingScaleFactor = 1.0f;
    StyleSheet* m_styleSheet = nullptr;
    std::array<int, kCommonTimeIntervalCount> m_commonTimeIntervals{5, 1, 5, 10, 5};
};

} // namespace BV::BWL
