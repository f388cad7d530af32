#pragma once
// The headless binding of the platform layer: windows paint into a screen
// buffer the test reads, input is injected by the test, and the main loop
// runs on a clock the test advances by hand (or on the real clock, for a run
// without a display).
//
// Typical use in a test:
//     HEADLESS::Binding binding;          // installs itself
//     UIA::Lib::init();
//     MyApp* app = ...; module.attachApplication(app);
//     window.create(data); window.show(true);
//     binding.getLoop().advance(40ms);     // one master tick, tasks due by then
//     auto* w = HEADLESS::WindowImpl::of(window);
//     w->mouseDown(0, {10, 10});           // events arrive at the window
//     w->paint(); w->getScreen().pixel(10, 10);

#include "GP/Region.h"
#include "UIA/Menu.h"
#include "UIA/MenuModel.h"
#include "UIA/PlatformBinding.h"
#include "UIA/ViewInput.h"
#include "UIA/WindowImpl.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace BV::UIA::HEADLESS {

class MainLoop : public DETAIL::MainLoop
{
public:
    using Clock = std::chrono::steady_clock;
    enum eClock
    {
        kClockManual, // time moves only through advance()
        kClockReal,
    };

    explicit MainLoop(eClock clock = kClockManual);

    void post(Task task) override;
    Token postAfter(std::chrono::nanoseconds delay, Task task) override;
    void cancel(Token token) override;
    void quit() override;

    // The master timer: a tick every period (0 stops it), re-armed before
    // each tick runs.
    void setTicker(int periodMs, std::function<void()> tick);

    // Time since the loop was made (manual: the sum of the advances).
    std::chrono::nanoseconds now() const;
    // Runs everything due now (tasks posted from any thread, delayed tasks
    // and ticks that fell due), then the idle work (painting); answers the
    // number of tasks and ticks run.
    int runPending();
    // Manual clock: moves time forward, running each task and tick at its
    // moment, in order. Real clock: runs the loop for that long.
    void advance(std::chrono::nanoseconds duration);
    // Runs until the predicate holds (checked after each step), waiting in
    // real time for tasks from other threads; false on timeout.
    bool runUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout);
    // Runs until quit(). Manual clock: time jumps to the next due item; ends
    // also when nothing is left that could ever run.
    void run();
    bool isQuitRequested() const noexcept { return m_quit; }
    int getTickCount() const noexcept { return m_ticks; }

    // Work run after tasks (the binding paints invalid windows here).
    void setIdleHandler(std::function<void()> idle) { m_idle = std::move(idle); }

private:
    struct Item
    {
        std::chrono::nanoseconds due;
        std::uint64_t sequence;
        Token token;
        Task task;
    };
    bool takeNext(std::chrono::nanoseconds limit, Item& out, bool& isTick);
    void runItem(Item& item, bool isTick);

    eClock m_clock;
    Clock::time_point m_start;
    std::chrono::nanoseconds m_manualNow{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::pair<std::chrono::nanoseconds, std::uint64_t>, Item> m_items;
    std::uint64_t m_sequence = 0;
    Token m_nextToken = 1;
    int m_tickerPeriod = 0;
    std::chrono::nanoseconds m_nextTick{0};
    std::function<void()> m_tick;
    std::function<void()> m_idle;
    bool m_quit = false;
    int m_ticks = 0;
};

// What a window shows: device pixels, 0xAARRGGBB, rows contiguous.
struct Screen
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t pixel(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y) * width + x] : 0;
    }
};

class Binding;

class WindowImpl : public DETAIL::WindowImpl, public DETAIL::ViewInputHost
{
public:
    WindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone, Binding& binding);
    ~WindowImpl() override;

    // The headless platform window of a created window, or null.
    static WindowImpl* of(WindowBase const& window);

    // --- platform window -------------------------------------------------
    bool updateOffscreenPicture(Picture const& picture) override;
    bool isVisible() const override { return m_visible; }
    void setTitle(char const* utf8) override { m_title = utf8 ? utf8 : ""; }
    void setMenu(HMenuBar const& bar) override { m_menuBar = bar; }
    void setWindowIcon(AppModule*, int resourceId) override { m_iconResource = resourceId; }
    void setCursor(void* platformCursor) override { m_cursor = platformCursor; }
    void resetCursor() override { m_cursor = nullptr; }
    void show(bool show) override;
    void activate() override;
    void destroy() override;
    void maximize() override {}
    void minimize() override;
    void normalSize() override;
    bool isMinimized() const override { return m_minimized; }
    void invalidate() override;
    void invalidateRect(GP::Rect const& rect) override;
    void update() override { paint(); }
    void getRect(GP::Rect& rect, bool client) const override;
    void setRect(GP::Rect const& rect, bool client) override;
    float getBackingScaleFactor() const override;
    void getState(WindowState& state) override;
    void setFullScreenMode(GP::Point const& size) override;
    bool isFullScreenMode() const override { return m_fullScreen; }
    void resetFullScreenMode() override;
    void toScreen(GP::Point& point) const override;
    void toScreen(GP::Rect& rect) const override;
    void fromScreen(GP::Point& point) const override;
    void setKeyFocus() override;
    bool releaseKeyFocus() override;
    void setTrackMouseGlobal(bool track) override;
    void startRelativeMouseMove() override { m_input.setRelativeMode(true); }
    void stopRelativeMouseMove() override { m_input.setRelativeMode(false); }
    void textInputResetMarkedRange() override { ++m_compositionsDiscarded; }
    void setModified(bool modified) override { m_modified = modified; }
    void* getOSHandle() const override { return const_cast<WindowImpl*>(this); }
    bool createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass) override;

    // --- view input host -------------------------------------------------
    bool sendInputEvent(unsigned id, EventData* data, bool forward) override;
    TextInputBase* getTextInputTarget() const override;
    bool interpretKeyEvent(DETAIL::NativeKeyEvent const& key) override;
    bool performKeyEquivalent(DETAIL::NativeKeyEvent const& key) override;
    bool hasNativeWindow() const override { return true; }
    void discardComposition() override { ++m_compositionsDiscarded; }
    void hideApplication(bool others) override;
    void miniaturize() override { minimize(); }
    void performClose() override { clickCloseButton(); }

    // --- what the test reads ---------------------------------------------
    Screen const& getScreen() const noexcept { return m_screen; }
    GP::Region const& getInvalidRegion() const noexcept { return m_invalid; }
    DETAIL::WindowAppearance const& getAppearance() const noexcept { return m_appearance; }
    std::string const& getTitle() const noexcept { return m_title; }
    HMenuBar const& getMenuBar() const noexcept { return m_menuBar; }
    void* getCursor() const noexcept { return m_cursor; }
    bool isModified() const noexcept { return m_modified; }
    bool hasKeyFocus() const noexcept;
    int getPaintCount() const noexcept { return m_paints; }
    DETAIL::ViewInput& getInput() noexcept { return m_input; }

    // --- what the test does ----------------------------------------------
    // Sends the paint event for the invalid area of a visible window; false
    // when there was nothing to paint.
    bool paint();
    // The display's scale changes (1 or 2 on today's desktops).
    void setBackingScale(float scale);
    // The user presses the close button.
    bool clickCloseButton();
    // The window becomes (or stops being) the active one.
    void setActive(bool active);
    // The user resizes the window (content size).
    void resize(GP::Point size);
    // Mouse, in view coordinates; button 0 left, 1 right, 2 middle.
    bool mouseDown(int button, GP::Point position, std::uint32_t modifiers = 0, int clickCount = 1);
    bool mouseUp(int button, GP::Point position, std::uint32_t modifiers = 0);
    bool mouseMove(GP::Point position, std::uint32_t modifiers = 0, bool dragging = false);
    void mouseEnter(GP::Point position);
    void mouseLeave(GP::Point position);
    // Line deltas (positive dy: away from the user), or touchpad pixels.
    void wheel(double dx, double dy, GP::Point position, bool precise = false, std::uint32_t modifiers = 0);
    // A key of the US layout by its evdev code, with UIA modifier bits.
    bool keyDown(unsigned evdev, std::uint32_t modifiers = 0, bool repeat = false);
    bool keyUp(unsigned evdev, std::uint32_t modifiers = 0);
    // Text committed by an input method.
    void commitText(std::string const& utf8);

private:
    friend class Binding;
    // Another window tracks the mouse globally: a button or wheel event of
    // this window goes to it (buttons at (-1, -1)) instead of here.
    bool divertToTrackers(int button, bool down, std::uint32_t modifiers, bool wheel);
    void resizeScreen();
    void sendDestroyedAndClose();

    Binding& m_binding;
    eWindowClass m_windowClass;
    bool m_standalone;
    DETAIL::WindowAppearance m_appearance;
    DETAIL::ViewInput m_input{*this};
    GP::Point m_position{100, 100};
    GP::Point m_size{400, 300};
    GP::Rect m_normalRect;
    float m_scale = 1.0f;
    bool m_visible = false;
    bool m_minimized = false;
    bool m_fullScreen = false;
    bool m_modified = false;
    bool m_closing = false;
    std::string m_title;
    HMenuBar m_menuBar;
    void* m_cursor = nullptr;
    int m_iconResource = 0;
    int m_compositionsDiscarded = 0;
    int m_paints = 0;
    GP::Region m_invalid;
    Screen m_screen;
};

class Binding : public DETAIL::PlatformBinding
{
public:
    // Installs itself as the process's binding (and uninstalls when gone).
    explicit Binding(MainLoop::eClock clock = MainLoop::kClockManual);
    ~Binding() override;
    Binding(Binding const&) = delete;
    Binding& operator=(Binding const&) = delete;

    MainLoop& getLoop() noexcept { return m_loop; }

    // --- platform binding ------------------------------------------------
    DETAIL::MainLoop& getMainLoop() override { return m_loop; }
    std::unique_ptr<AbstractEventTimerManagerOsBridge> createTimerBridge() override;
    void requestTerminate() override;
    DETAIL::WindowImpl* createWindowImpl(WindowBase& owner, eWindowClass windowClass,
                                         bool standalone) override;
    void installMainMenu(HMenuBar const& bar) override;
    std::vector<DETAIL::PlatformScreen> getScreens() override { return m_screens; }
    void setScreensChangedCallback(std::function<void()> callback) override
    {
        m_screensChanged = std::move(callback);
    }
    void* createStandardCursor(DETAIL::ePlatformCursor cursor) override;
    void releaseCursor(void* cursor) override;
    void setSystemCursor(void* cursor) override { m_systemCursor = cursor; }
    void setCursorPos(GP::Point const& position) override { m_cursorPos = position; }
    char16_t translateVirtualKey(unsigned virtualKey) override;
    std::uint32_t getSyncModifierKeys() override { return m_modifiers; }
    void watchPower(std::function<void()> onSleep, std::function<void()> onWake) override;
    void unwatchPower() override;
    bool openURL(char const* url) override;
    void hideApplication() override { ++m_hideRequests; }
    void hideOtherApplications() override { ++m_hideOthersRequests; }

    // --- what the test reads and changes ------------------------------------
    std::vector<WindowImpl*> const& getWindows() const noexcept { return m_windows; }
    WindowImpl* getKeyWindow() const noexcept { return m_keyWindow; }
    HMenuBar const& getMainMenu() const noexcept { return m_mainMenu; }
    int getTerminateRequests() const noexcept { return m_terminateRequests; }
    int getHideRequests() const noexcept { return m_hideRequests; }
    int getHideOthersRequests() const noexcept { return m_hideOthersRequests; }
    void* getSystemCursor() const noexcept { return m_systemCursor; }
    GP::Point getCursorPos() const noexcept { return m_cursorPos; }
    int getLiveCursorCount() const noexcept { return m_liveCursors; }
    std::vector<std::string> const& getOpenedURLs() const noexcept { return m_openedURLs; }
    void setAcceptURLs(bool accept) noexcept { m_acceptURLs = accept; }
    void setModifierKeys(std::uint32_t modifiers) noexcept { m_modifiers = modifiers; }
    // New screens; the platform reports the change.
    void setScreens(std::vector<DETAIL::PlatformScreen> screens);
    // The scale new windows get.
    void setDefaultScale(float scale) noexcept { m_defaultScale = scale; }
    float getDefaultScale() const noexcept { return m_defaultScale; }
    void simulateSleep();
    void simulateWake();
    // Chooses a menu item as a click would: validation first, then the
    // command when the item is enabled. False for separators, sub-menu
    // holders and disabled items.
    static bool chooseMenuItem(DETAIL::MenuItemModel& item);
    // Paints every visible window with an invalid area.
    void paintAll();

private:
    friend class WindowImpl;
    void setKeyWindow(WindowImpl* window);
    void windowGone(WindowImpl* window);

    MainLoop m_loop;
    std::vector<WindowImpl*> m_windows;
    std::vector<WindowImpl*> m_trackers;
    WindowImpl* m_keyWindow = nullptr;
    HMenuBar m_mainMenu;
    std::vector<DETAIL::PlatformScreen> m_screens;
    std::function<void()> m_screensChanged;
    std::function<void()> m_onSleep, m_onWake;
    int m_terminateRequests = 0;
    int m_hideRequests = 0;
    int m_hideOthersRequests = 0;
    void* m_systemCursor = nullptr;
    GP::Point m_cursorPos;
    int m_liveCursors = 0;
    std::vector<std::string> m_openedURLs;
    bool m_acceptURLs = true;
    std::uint32_t m_modifiers = 0;
    float m_defaultScale = 1.0f;
    bool m_appActive = false;
};

// A key press of the US layout as the platform view would describe it.
DETAIL::NativeKeyEvent usKeyEvent(unsigned evdev, std::uint32_t modifiers, bool repeat = false);

// A run without display: the program's start-up, event loop (real clock)
// and teardown, as the GTK binding does it with a display. Exit status 0.
int runApplication(int argc, char** argv);

} // namespace BV::UIA::HEADLESS
