#pragma once
// The GTK 3 binding of the platform layer (X11 and Wayland): GLib's main loop
// runs the tasks and the master timer, each window is a GtkWindow with the
// menu bar above a drawing area that shows the window's picture at the
// display's scale, and input arrives through GDK events and a GtkIMContext.
//
// A program's entry:
//     int main(int argc, char** argv) { return BV::UIA::GTK::runApplication(argc, argv); }
// with a static UIA::AppModule whose init() starts the libraries and attaches
// the application (see UIA/AppModule.h).

#include "UIA/PlatformBinding.h"

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

typedef struct _GSource GSource;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace BV::UIA::GTK {

class WindowImpl;

// GLib's default main context as the main thread's task queue.
class MainLoop : public DETAIL::MainLoop
{
public:
    MainLoop();
    ~MainLoop() override;

    void post(Task task) override;
    Token postAfter(std::chrono::nanoseconds delay, Task task) override;
    void cancel(Token token) override;
    void quit() override;

    // Runs the GTK main loop until quit(); an exception raised by a task
    // ends the loop and is raised again here.
    void run();
    // Runs the loop until the predicate holds or the time is up (tests);
    // raises a task's exception like run().
    bool iterateUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout);
    // A task or a callback raised an exception: keep it for run() and end
    // the loop.
    void taskFailed(std::exception_ptr error) noexcept;

private:
    friend struct DelayedTask;
    Token schedule(GSource* source, Task task);
    void forget(Token token);
    GSource* take(Token token);
    void rethrowPending();

    std::mutex m_mutex;
    std::map<Token, GSource*> m_sources;
    Token m_next = 1;
    bool m_quitRequested = false;
    std::exception_ptr m_error;
};

class Binding : public DETAIL::PlatformBinding
{
public:
    // Needs an initialised GTK (gtk_init_check); installs itself.
    Binding();
    ~Binding() override;
    Binding(Binding const&) = delete;
    Binding& operator=(Binding const&) = delete;

    MainLoop& getLoop() noexcept { return m_loop; }

    DETAIL::MainLoop& getMainLoop() override { return m_loop; }
    std::unique_ptr<AbstractEventTimerManagerOsBridge> createTimerBridge() override;
    DETAIL::WindowImpl* createWindowImpl(WindowBase& owner, eWindowClass windowClass,
                                         bool standalone) override;
    void installMainMenu(HMenuBar const& bar) override;
    std::vector<DETAIL::PlatformScreen> getScreens() override;
    void setScreensChangedCallback(std::function<void()> callback) override;
    void* createStandardCursor(DETAIL::ePlatformCursor cursor) override;
    void releaseCursor(void* cursor) override;
    void setSystemCursor(void* cursor) override;
    void setBusyCursor(void* cursor) override;
    void setCursorPos(GP::Point const& position) override;
    char16_t translateVirtualKey(unsigned virtualKey) override;
    std::uint32_t getSyncModifierKeys() override;
    void watchPower(std::function<void()> onSleep, std::function<void()> onWake) override;
    void unwatchPower() override;
    bool openURL(char const* url) override;
    void hideApplication() override;
    void hideOtherApplications() override {}

    // The windows of this binding, in order of creation.
    std::vector<WindowImpl*> const& getWindows() const noexcept { return m_windows; }
    // A window's activation changed: the application's activation follows
    // once the focus has settled.
    void windowActivationChanged();
    void* getSystemCursor() const noexcept { return m_systemCursor; }
    void* getBusyCursor() const noexcept { return m_busyCursor; }

    // Windows that see mouse buttons of the application's other windows.
    void setTrackMouseGlobal(WindowImpl* window, bool track);
    // Internal: every GDK event passes here while a window tracks the mouse.
    void dispatchEvent(void* gdkEvent);

    // Internal: the logind signal and the screens' change notifications.
    void powerSignal(bool goingToSleep);
    void screensChanged();
    void powerBusReady(GDBusConnection* connection);

private:
    friend class WindowImpl;

    MainLoop m_loop;
    std::vector<WindowImpl*> m_windows;
    std::vector<WindowImpl*> m_trackers;
    std::function<void()> m_screensChanged;
    unsigned long m_screenHandlers[2] = {0, 0};
    void* m_systemCursor = nullptr;
    void* m_busyCursor = nullptr;
    bool m_appActive = false;
    bool m_activationCheckPending = false;
    std::function<void()> m_onSleep, m_onWake;
    GCancellable* m_powerCancel = nullptr;
    GDBusConnection* m_powerBus = nullptr;
    unsigned m_powerSubscription = 0;
};

// The program's event loop with the start-up and shutdown sequence:
// the command line is saved, GTK is started (without a display: a message
// on standard error and the result -1), the current module is created, the
// loop runs until the application quits (SIGTERM, SIGINT and SIGHUP ask the
// application to quit as a session end does), and the terminate step tears
// everything down. 0 after the loop ran.
int runApplication(int argc, char** argv);

// Hands the URL to the desktop's default handler for its scheme through
// GIO (no shell is involved); false for text without a scheme or when no
// handler accepted it.
bool openURL(char const* url);

// The X11 window id of a window's native window (0 elsewhere), for tests
// that drive the window from outside.
unsigned long getX11WindowId(WindowBase const& window);

} // namespace BV::UIA::GTK
