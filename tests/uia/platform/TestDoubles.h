/*
 * Test doubles that write every event they receive into a shared EventLog as "who description"
 * lines, so tests can compare the exact order of events. TestModule starts the library and a
 * TestApp on init and tears both down on deInit. TestApp and RecordingWindow each log an event
 * first and only then let test-set flags, sets or hooks answer it before the base class handles
 * it. The log is held by reference, so it must outlive every double that writes to it.
 */
#pragma once
// A module, an application and windows that record what reaches them.

#include "UIA/AppModule.h"
#include "UIA/Application.h"
#include "UIA/InputEvents.h"
#include "UIA/Lib.h"
#include "UIA/Window.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace uiatest {

using namespace BV;
using namespace BV::UIA;

// A readable line per event: "1200 cmd=40000", "1000 btn=1 state=3 (5,6) mods=...".
std::string describe(unsigned id, EventData* data);

// Lines keep arrival order, so tests can compare whole sequences.
struct EventLog
{
    std::vector<std::string> lines;
    void add(std::string const& who, unsigned id, EventData* data)
    {
        lines.push_back(who + " " + describe(id, data));
    }
    bool contains(std::string const& line) const;
    // take hands over every line and leaves the log empty, so each comparison sees only lines
    // since the previous take or clear.
    std::vector<std::string> take()
    {
        auto out = std::move(lines);
        // A moved-from vector is left in an unspecified state, so the clear makes the emptiness
        // certain.
        lines.clear();
        return out;
    }
};

class TestApp : public Application
{
public:
    explicit TestApp(EventLog& log) : m_log(log) {}
    ~TestApp() override { m_log.lines.push_back("app destroyed"); }

    bool onEvent(unsigned id, EventData* data) override
    {
        // Timer events are left out so that timing does not add lines to the compared sequences.
        if (id != kEventTimer)
            m_log.add("app", id, data);
        // Answers are tried in a fixed order: the quit veto, then handledCommands, then
        // onEventHook, then Application::onEvent; the first that answers ends the chain.
        if (id == kEventQuitRequest && refuseQuit) {
            static_cast<QuitRequestEventData*>(data)->allow = false;
            return true;
        }
        if (id == kEventCommand && handledCommands.count(static_cast<CommandEventData*>(data)->command))
            return true;
        if (onEventHook && onEventHook(id, data))
            return true;
        return Application::onEvent(id, data);
    }
    bool init() override
    {
        m_log.lines.push_back("app init");
        // The base init runs first; initResult can then make init fail even when the base
        // succeeded.
        return Application::init() && initResult;
    }
    void deInit(bool initialised) override
    {
        m_log.lines.push_back(std::string("app deInit ") + (initialised ? "1" : "0"));
        Application::deInit(initialised);
    }
    void onSystemSleep() override { m_log.lines.push_back("sleep"); }
    void onSystemWake() override { m_log.lines.push_back("wake"); }

    bool refuseQuit = false;
    bool initResult = true;
    std::set<std::int32_t> handledCommands;
    std::function<bool(unsigned, EventData*)> onEventHook;

private:
    EventLog& m_log;
};

// A window that records its events and can veto or handle them.
template<class Base>
class RecordingWindow : public Base
{
public:
    RecordingWindow(EventLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecordingWindow() override { m_log.lines.push_back(m_name + " deleted"); }

    bool onEvent(unsigned id, EventData* data) override
    {
        // Every event is logged before handler runs, including those the handler swallows.
        m_log.add(m_name, id, data);
        if (handler && handler(id, data))
            return true;
        return Base::onEvent(id, data);
    }
    std::function<bool(unsigned, EventData*)> handler;

private:
    EventLog& m_log;
    std::string m_name;
};

using TestWindow = RecordingWindow<StandaloneWindow>;
using TestPanel = RecordingWindow<Window>;

class TestModule : public AppModule
{
public:
    explicit TestModule(EventLog& log) : m_log(log) {}
    bool init() override
    {
        m_log.lines.push_back("module init");
        // Lib::init runs before the application exists, and onInit can adjust the TestApp before
        // attachApplication.
        Lib::init();
        app = new TestApp(m_log);
        if (onInit)
            onInit(*app);
        return attachApplication(app);
    }
    void deInit(bool initialised) override
    {
        m_log.lines.push_back(std::string("module deInit ") + (initialised ? "1" : "0"));
        // Teardown runs in the reverse order of init: the application goes before Lib::deInit, and
        // app is cleared so it does not dangle.
        destroyApplication();
        app = nullptr;
        Lib::deInit();
    }
    TestApp* app = nullptr;
    std::function<void(TestApp&)> onInit;

private:
    EventLog& m_log;
};

} // namespace uiatest
