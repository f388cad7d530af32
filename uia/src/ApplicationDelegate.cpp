/*
 * Connects the platform's application lifecycle callbacks to the Application object. launch runs
 * module startup. A terminate request goes through shouldTerminate, which sends a quit command the
 * application may turn down, and an accepted request ends the platform main loop. terminate then
 * destroys the windows and modules once. URL and file open requests become application events. A
 * file that arrives before any application exists is stored as the command-line file instead.
 */
#include "UIA/ApplicationDelegate.h"

#include "GP/Assertion.h"
#include "UIA/AppModule.h"
#include "UIA/Application.h"
#include "UIA/CLI.h"
#include "UIA/PlatformBinding.h"

namespace BV::UIA::DETAIL {

namespace {
ApplicationDelegate* g_currentDelegate = nullptr;
} // namespace

ApplicationDelegate::ApplicationDelegate()
{
    // The newest instance becomes current, and destroying an older instance leaves it in place
    // because of the check in the destructor.
    g_currentDelegate = this;
}

ApplicationDelegate::~ApplicationDelegate()
{
    if (g_currentDelegate == this)
        g_currentDelegate = nullptr;
}

ApplicationDelegate* ApplicationDelegate::getCurrent() noexcept
{
    return g_currentDelegate;
}

bool ApplicationDelegate::launch()
{
    // Assertions are silenced during startup. If init fails, the early return skips the line that
    // turns them back on.
    GP::Assertion::setSilent(true);
    if (!AppModuleStartup::init())
        return false;
    GP::Assertion::setSilent(false);
    m_initialized = true;
    return true;
}

bool ApplicationDelegate::shouldTerminate()
{
    Application* app = Application::getApplication();
    // Without an application, before a successful launch, or once quit is already requested,
    // termination goes ahead without asking.
    if (!app || !m_initialized || app->isQuitRequested())
        return true;
    // The quit command gives the application a chance to refuse: its handler decides by requesting
    // quit or not, and that flag is the answer.
    CommandEventData quit(kCommandQuit);
    app->sendEvent(kEventCommand, &quit);
    return app->isQuitRequested();
}

void ApplicationDelegate::terminate()
{
    // m_terminated is never reset, so teardown happens at most once however often terminate is
    // called.
    if (m_terminated)
        return;
    m_terminated = true;
    Application::destroyAllWindows();
    // Assertions stay silent from here on, through module teardown.
    GP::Assertion::setSilent(true);
    AppModuleStartup::deInit();
    m_initialized = false;
}

void ApplicationDelegate::onTerminateRequest()
{
    // A second request while the application is still deciding (its quit
    // question runs a nested loop) adds nothing.
    if (m_terminated || m_loopEnding || m_deciding)
        return;
    // The flag is held across shouldTerminate so that a request arriving from inside it, from the
    // nested loop of a quit question, returns early.
    m_deciding = true;
    bool const terminate = shouldTerminate();
    m_deciding = false;
    if (!terminate)
        return;
    // Once the loop is told to end, later requests are ignored while it winds down.
    m_loopEnding = true;
    if (PlatformBinding* binding = getPlatformBinding())
        binding->getMainLoop().quit();
}

void ApplicationDelegate::activationChanged(bool active)
{
    if (Application* app = Application::getApplication()) {
        EventData none;
        app->sendEvent(active ? kEventAppActivated : kEventAppDeactivated, &none);
    }
}

bool ApplicationDelegate::openURL(char const* url)
{
    Application* app = Application::getApplication();
    if (!url || !*url || !app)
        return false;
    OpenURLEventData data;
    data.url = url;
    return app->sendEvent(kEventOpenURL, &data);
}

bool ApplicationDelegate::openFile(char const* path)
{
    if (!path || !*path)
        return false;
    if (Application* app = Application::getApplication()) {
        OpenFileEventData data;
        data.path = path;
        return app->sendEvent(kEventOpenFile, &data);
    }
    // With no application yet, the path is kept for later use and the request counts as handled.
    CLI::setCommandLineFile(path);
    return true;
}

} // namespace BV::UIA::DETAIL
