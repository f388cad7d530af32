#pragma once
// The application object: routes commands and runs the quit request
// protocol, keeps the window list, the menu bar and the keyboard
// accelerators, runs functions later or on the main thread, and owns the
// master event timer.

#include "UIA/AcceleratorManagerImplMap.h"
#include "UIA/EventTarget.h"
#include "UIA/EventTimerManager.h"
#include "UIA/Events.h"
#include "UIA/IApplication.h"
#include "UIA/Menu.h"
#include "UIA/PowerManager.h"

#include <memory>
#include <string>
#include <vector>

namespace BV::UIA {

class Window;
class Application;

namespace DETAIL {

// The platform half: delayed and main-thread execution on the binding's
// main loop. Handles and pending tasks are guarded by one mutex, so that
// executeAfter, cancelTimer and executeOnMainThread work from any thread.
class ImplApplication
{
public:
    explicit ImplApplication(Application& owner);
    // Cancels every pending task.
    ~ImplApplication();
    ImplApplication(ImplApplication const&) = delete;
    ImplApplication& operator=(ImplApplication const&) = delete;

    // For kCommandQuit asks the platform to terminate the application after
    // the current event; other commands are ignored.
    void postCommandExecuteEvent(std::int32_t command);
    TimerHandle executeAfter(IApplication::Duration delay, IApplication::Function f);
    void cancelTimer(TimerHandle handle);
    void executeOnMainThread(IApplication::Function f);
    // Delayed tasks still waiting to run.
    std::size_t getPendingCount() const;

private:
    struct State;
    Application& m_owner;
    std::shared_ptr<State> m_state;
};

} // namespace DETAIL

class Application : public EventTarget, public IApplication
{
public:
    struct WndEventExtra
    {
        Window* window = nullptr; // the window the event concerns
    };

    Application();
    ~Application() override;

    // Routes through onWndEvent with the main window; when this event grants
    // a quit, the platform is asked to terminate after it.
    bool sendEvent(unsigned id, EventData* data) override;
    // kCommandQuit runs the quit request protocol; everything else is not
    // handled here.
    bool onEvent(unsigned id, EventData* data) override;

    // Builds the display list; true.
    bool init() override;
    void deInit(bool initialised) override;
    void postQuit() override;
    void executeOnMainThread(Function f) override;
    virtual std::string getHostName() const { return "Standalone"; }
    virtual int getHostVersion() const { return 0; }
    virtual std::string getHostVersionString() const { return {}; }
    unsigned getMasterTimerTimeout() const override;
    void setMasterTimerTimeout(unsigned ms) override;
    TimerHandle executeAfter(Duration delay, Function f) override;
    void cancelTimer(TimerHandle handle) override;
    // Commands (1200-1299) go to the extra's window first, then to onEvent.
    virtual bool onWndEvent(unsigned id, EventData* data, WndEventExtra const& extra);
    virtual void onSystemSleep() {}
    virtual void onSystemWake() {}
    void setModuleOwner(AppModule* owner) override { m_moduleOwner = owner; }
    // -1: the platform runs the event loop.
    int run() override { return -1; }

    // The current module's application, or null.
    static Application* getApplication();

    AppModule* getModuleOwner() const noexcept { return m_moduleOwner; }
    void setApplicationTitle(char const* title) { m_title = title ? title : ""; }
    std::string const& getApplicationTitle() const noexcept { return m_title; }
    bool sendWndEvent(unsigned id, EventData* data, WndEventExtra const& extra)
    {
        return onWndEvent(id, data, extra);
    }
    // Keeps the bar, installs it as the platform's menu bar and copies every
    // command shortcut of the menus into the accelerator map.
    void setMenu(HMenuBar const& bar);
    HMenuBar const& getMenu() const noexcept { return m_menuBar; }
    Window* getMainWindow() const noexcept { return m_mainWindow; }
    void setMainWindow(Window* window) noexcept { m_mainWindow = window; }
    bool isQuitRequested() const noexcept { return m_quitRequested; }
    AcceleratorManagerImplMap& getAccelerators() noexcept { return *m_accelerators; }
    EventTimerManager& getEventTimerManager() noexcept { return m_eventTimerManager; }
    DETAIL::ImplApplication& getImpl() noexcept { return *m_impl; }

    static void addWindow(Window* window);
    static void removeWindow(Window* window);
    // Clears the main window, then destroys every listed window.
    static void destroyAllWindows();
    static std::vector<Window*> const& getWindows() noexcept;

private:
    std::unique_ptr<DETAIL::ImplApplication> m_impl;
    AppModule* m_moduleOwner = nullptr;
    std::string m_title;
    Window* m_mainWindow = nullptr;
    bool m_quitRequested = false;
    PowerManager m_powerManager;
    HMenuBar m_menuBar;
    std::unique_ptr<AcceleratorManagerImplMap> m_accelerators;
    EventTimerManager m_eventTimerManager;
};

} // namespace BV::UIA
