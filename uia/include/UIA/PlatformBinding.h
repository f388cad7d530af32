#pragma once
// What the platform-neutral layer asks of a desktop platform. One binding is
// installed per process (GTK 3 for the product, headless for tests and runs
// without a display); every call except those marked "any thread" happens
// on the main thread.

#include "GP/Point.h"
#include "UIA/Window.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BV::UIA {

class AbstractEventTimerManagerOsBridge;
class HMenuBar;
struct Display;

namespace DETAIL {

class WindowImpl;

// The main thread's task queue.
class MainLoop
{
public:
    using Task = std::function<void()>;
    using Token = std::uint64_t; // 0: none

    virtual ~MainLoop() = default;
    // Any thread: runs the task on the main thread as soon as possible,
    // always after the caller's current event.
    virtual void post(Task task) = 0;
    // Any thread: runs the task on the main thread after the delay.
    virtual Token postAfter(std::chrono::nanoseconds delay, Task task) = 0;
    // Any thread: a task that has not started will not run.
    virtual void cancel(Token token) = 0;
    // Ends the running event loop after the current event.
    virtual void quit() = 0;
};

// The platform cursors of the standard cursor table.
enum ePlatformCursor
{
    kCursorArrow,
    kCursorCrosshair,
    kCursorOpenHand,
    kCursorIBeam,
    kCursorNotAllowed,
    kCursorResizeUpDown,
    kCursorResizeLeftRight,
    kCursorResizeUp,
    kCursorInvisible,
    kCursorPointingHand,
    kCursorClosedHand,
    kCursorDragCopy,
    kCursorDragLink,
    kCursorBusy,
};

// A screen as the platform reports it, in desktop coordinates (origin at the
// top-left of the primary display, y down).
struct PlatformScreen
{
    GP::Rect bounds;
    GP::Rect workArea;
    float scale = 1.0f; // 0: unknown
};

class PlatformBinding
{
public:
    virtual ~PlatformBinding();

    virtual MainLoop& getMainLoop() = 0;
    virtual std::unique_ptr<AbstractEventTimerManagerOsBridge> createTimerBridge() = 0;

    // Asks to end the application once the current event has been handled:
    // the quit decision runs on the main loop and, when it grants, the loop
    // ends and the terminate step follows.
    virtual void requestTerminate();

    // A platform window for the owner, not yet shown; its
    // createWindowAndAttach builds the native window.
    virtual WindowImpl* createWindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone) = 0;

    // Makes the bar the application's menu bar (shown in the main window on
    // desktops without a global menu bar).
    virtual void installMainMenu(HMenuBar const& bar) = 0;

    // The screens; empty when none is known. The first one is the primary
    // display when the platform has one.
    virtual std::vector<PlatformScreen> getScreens() = 0;
    // The callback runs on the main thread whenever the screens changed.
    virtual void setScreensChangedCallback(std::function<void()> callback) = 0;

    virtual void* createStandardCursor(ePlatformCursor cursor) = 0;
    virtual void releaseCursor(void* cursor) = 0;
    // Makes the cursor current for every window of the application; null
    // makes the arrow current.
    virtual void setSystemCursor(void* cursor) = 0;
    // While a cursor is set here, every window of the application shows it
    // instead of its own and the system cursor, and it is on screen when the
    // call returns, so that it shows while the main thread then blocks. Null
    // gives every window its own cursor back.
    virtual void setBusyCursor(void* cursor) = 0;
    virtual void setCursorPos(GP::Point const& screenPosition) = 0;

    // The layout's character of a virtual key without modifiers, upper-cased
    // (see Keys::LayoutTranslator); 0 when there is none or no layout.
    virtual char16_t translateVirtualKey(unsigned virtualKey) = 0;
    virtual std::uint32_t getSyncModifierKeys() = 0;

    // System sleep and wake; either may never come.
    virtual void watchPower(std::function<void()> onSleep, std::function<void()> onWake) = 0;
    virtual void unwatchPower() = 0;

    // Hands the URL to the desktop's handler for it; true when accepted.
    virtual bool openURL(char const* url) = 0;

    virtual void hideApplication() = 0;
    virtual void hideOtherApplications() = 0;
};

PlatformBinding* getPlatformBinding() noexcept;
// Installs the binding (null removes it); the caller keeps ownership.
void setPlatformBinding(PlatformBinding* binding) noexcept;

} // namespace DETAIL

} // namespace BV::UIA
