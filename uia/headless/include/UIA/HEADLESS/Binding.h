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

#include "UIA/Menu.h"
#include "UIA/MenuModel.h"
#include "UIA/PlatformBinding.h"
#include "UIA/HEADLESS/MainLoop.h"
#include "UIA/HEADLESS/Screen.h"
#include "UIA/HEADLESS/WindowImpl.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace BV::UIA::HEADLESS {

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
    void setBusyCursor(void* cursor) override { m_busyCursor = cursor; }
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
    // The cursor every window shows while the main thread is held; null
    // when none is.
    void* getBusyCursor() const noexcept { return m_busyCursor; }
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
    void* m_busyCursor = nullptr;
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
