/*
 * Runs the application object and its platform half. ImplApplication keeps delayed tasks in a
 * mutex-guarded table, posts them to the binding's main loop and cancels them on request or
 * destruction. Application routes events, with command events going to the main window first. A
 * quit command becomes a quit request whose approval ends in a terminate request to the binding. A
 * process-wide window list records every window for destroyAllWindows.
 */
#include "UIA/Application.h"

#include "UIA/AppModule.h"
#include "UIA/DisplayManager.h"
#include "UIA/PlatformBinding.h"
#include "UIA/Window.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace BV::UIA {

namespace {
// Shared by every Application; windows keep their order of addition and appear at most once.
std::vector<Window*> s_listWindows;
}

// --- platform half: delayed and main-thread execution --------------------

namespace DETAIL {

namespace {
// token is the main loop's id for the posted run and stays 0 when no binding took it; cancelled is
// read and written under the state mutex.
struct PendingTask
{
    IApplication::Function function;
    MainLoop::Token token = 0;
    bool cancelled = false;
};
} // namespace

// Owned through a shared pointer so that posted runs hold only a weak one and do nothing once the
// application's platform half is gone.
struct ImplApplication::State
{
    std::mutex mutex;
    std::map<TimerHandle, std::shared_ptr<PendingTask>> tasks;
    TimerHandle next = 0;
};

ImplApplication::ImplApplication(Application& owner) : m_owner(owner), m_state(std::make_shared<State>()) {}

ImplApplication::~ImplApplication()
{
    // Every task is marked cancelled and its post withdrawn, so none runs after this object is
    // gone.
    PlatformBinding* binding = getPlatformBinding();
    std::lock_guard lock(m_state->mutex);
    for (auto& [handle, task] : m_state->tasks) {
        task->cancelled = true;
        if (binding && task->token)
            binding->getMainLoop().cancel(task->token);
    }
    m_state->tasks.clear();
}

void ImplApplication::postCommandExecuteEvent(std::int32_t command)
{
    // Only the quit command acts here; it asks the binding to terminate.
    if (command != kCommandQuit)
        return;
    if (PlatformBinding* binding = getPlatformBinding())
        binding->requestTerminate();
}

TimerHandle ImplApplication::executeAfter(IApplication::Duration delay, IApplication::Function f)
{
    std::lock_guard lock(m_state->mutex);
    // Handles count up from 0 and are not reused while this object lives.
    TimerHandle const handle = m_state->next++;
    auto task = std::make_shared<PendingTask>();
    task->function = std::move(f);
    m_state->tasks.emplace(handle, task);
    // Without a binding the task stays in the table, never runs and is counted by getPendingCount
    // until cancelTimer removes it.
    if (PlatformBinding* binding = getPlatformBinding()) {
        std::weak_ptr<State> weakState = m_state;
        auto run = [weakState, handle, task] {
            auto state = weakState.lock();
            if (!state)
                return;
            {
                std::lock_guard lock(state->mutex);
                // A cancel that arrives after posting but before the run is honoured here.
                if (task->cancelled)
                    return;
            }
            // Removes the handle afterwards, also when the function throws
            // (an empty function raises std::bad_function_call).
            struct Done
            {
                std::shared_ptr<State> const& state;
                TimerHandle handle;
                ~Done()
                {
                    std::lock_guard lock(state->mutex);
                    state->tasks.erase(handle);
                }
            } done{state, handle};
            task->function();
        };
        // Negative delays are clamped to zero before conversion to nanoseconds.
        auto const ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(delay, IApplication::Duration{}));
        task->token = binding->getMainLoop().postAfter(ns, std::move(run));
    }
    return handle;
}

void ImplApplication::cancelTimer(TimerHandle handle)
{
    std::lock_guard lock(m_state->mutex);
    auto it = m_state->tasks.find(handle);
    if (it == m_state->tasks.end())
        return;
    it->second->cancelled = true;
    // The token is taken before erasing, because the erase may drop the last reference to the
    // task.
    MainLoop::Token const token = it->second->token;
    m_state->tasks.erase(it);
    if (PlatformBinding* binding = getPlatformBinding(); binding && token)
        binding->getMainLoop().cancel(token);
}

void ImplApplication::executeOnMainThread(IApplication::Function f)
{
    // Without a binding the function is dropped.
    if (PlatformBinding* binding = getPlatformBinding())
        binding->getMainLoop().post(std::move(f));
}

std::size_t ImplApplication::getPendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->tasks.size();
}

} // namespace DETAIL

// --- the application ------------------------------------------------------

namespace {
std::unique_ptr<AbstractEventTimerManagerOsBridge> createTimerBridge()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    return binding ? binding->createTimerBridge() : nullptr;
}
} // namespace

// The timer bridge is null when no platform binding exists.
Application::Application()
    : m_impl(std::make_unique<DETAIL::ImplApplication>(*this)),
      m_powerManager([this] { onSystemSleep(); }, [this] { onSystemWake(); }),
      m_accelerators(std::make_unique<AcceleratorManagerImplMap>()), m_eventTimerManager(createTimerBridge())
{}

Application::~Application()
{
    // The platform half goes first: no delayed task may run into a
    // half-destroyed application.
    m_impl.reset();
}

Application* Application::getApplication()
{
    AppModule* module = AppModule::getCurrentModule();
    return module ? dynamic_cast<Application*>(module->getApplication()) : nullptr;
}

bool Application::sendEvent(unsigned id, EventData* data)
{
    // A quit approved during this event turns into a terminate request, but only when none was
    // already requested.
    bool const wasQuitRequested = m_quitRequested;
    WndEventExtra extra;
    extra.window = m_mainWindow;
    bool const result = onWndEvent(id, data, extra);
    if (!wasQuitRequested && m_quitRequested)
        m_impl->postCommandExecuteEvent(kCommandQuit);
    return result;
}

bool Application::onWndEvent(unsigned id, EventData* data, WndEventExtra const& extra)
{
    // Command events go first to the main window; the application handles them only when it
    // declines.
    if (id >= kEventCommandRangeFirst && id <= kEventCommandRangeLast && extra.window) {
        if (extra.window->sendEvent(id, data))
            return true;
    }
    return onEvent(id, data);
}

bool Application::onEvent(unsigned id, EventData* data)
{
    // A quit command sends kEventQuitRequest to this object; a receiver that clears allow keeps
    // the application running. The command counts as handled either way.
    if (id == kEventCommand && data && static_cast<CommandEventData*>(data)->command == kCommandQuit) {
        QuitRequestEventData request;
        onEvent(kEventQuitRequest, &request);
        if (request.allow) {
            // Once approved, the main window slot is cleared and later command events skip it.
            m_mainWindow = nullptr;
            m_quitRequested = true;
        }
        return true;
    }
    return EventTarget::onEvent(id, data);
}

bool Application::init()
{
    DisplayManager::init();
    return true;
}

void Application::deInit(bool)
{
    DisplayManager::deInit();
}

void Application::postQuit()
{
    m_quitRequested = true;
    m_impl->postCommandExecuteEvent(kCommandQuit);
}

void Application::executeOnMainThread(Function f)
{
    m_impl->executeOnMainThread(std::move(f));
}

unsigned Application::getMasterTimerTimeout() const
{
    return m_eventTimerManager.getMasterTimerTimeout();
}

void Application::setMasterTimerTimeout(unsigned ms)
{
    m_eventTimerManager.setMasterTimerTimeout(ms);
}

TimerHandle Application::executeAfter(Duration delay, Function f)
{
    return m_impl->executeAfter(delay, std::move(f));
}

void Application::cancelTimer(TimerHandle handle)
{
    m_impl->cancelTimer(handle);
}

void Application::setMenu(HMenuBar const& bar)
{
    // Each call installs the bar and copies the whole shortcut table of HMenu into the
    // accelerators.
    m_menuBar = bar;
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
        binding->installMainMenu(bar);
    for (auto const& [key, command] : HMenu::s_mapCommandShortcuts)
        m_accelerators->add(key, command);
}

void Application::addWindow(Window* window)
{
    // Null and already listed windows are ignored.
    if (window && std::find(s_listWindows.begin(), s_listWindows.end(), window) == s_listWindows.end())
        s_listWindows.push_back(window);
}

void Application::removeWindow(Window* window)
{
    auto it = std::find(s_listWindows.begin(), s_listWindows.end(), window);
    if (it != s_listWindows.end())
        s_listWindows.erase(it);
}

void Application::destroyAllWindows()
{
    // The main window slot is cleared first so that no event reaches a window being destroyed.
    if (Application* app = getApplication())
        app->m_mainWindow = nullptr;
    // The front is taken and erased before destroy on each pass, so the loop stays valid whatever
    // destroy does to the list.
    while (!s_listWindows.empty()) {
        Window* window = s_listWindows.front();
        s_listWindows.erase(s_listWindows.begin());
        if (window->isCreated())
            window->destroy();
    }
}

std::vector<Window*> const& Application::getWindows() noexcept
{
    return s_listWindows;
}

} // namespace BV::UIA
