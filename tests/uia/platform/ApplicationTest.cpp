/*
 * Tests the application layer on the headless binding. It covers how events are routed between the
 * main window and the application, the quit protocol, and delayed and cross-thread tasks. It also
 * covers the master timer, async events, URL opening and display changes. The fixture tests use
 * HeadlessTest, which supplies the event log, the binding, a running application and a loop whose
 * clock moves only through advance, so timing is checked without waiting. The StartupTest cases
 * build their own module and drive DETAIL::ApplicationDelegate through launch, run and terminate,
 * comparing the exact order of logged events. The last test runs the whole program on the real
 * clock.
 */
#include "HeadlessFixture.h"

#include "UIA/ApplicationDelegate.h"
#include "UIA/AsyncEventTargetImpl.h"
#include "UIA/CLI.h"
#include "UIA/DisplayManager.h"
#include "UIA/External.h"

#include <atomic>
#include <thread>

using namespace uiatest;
using namespace std::chrono_literals;

namespace {

using ApplicationRouting = HeadlessTest;

// A command goes to the main window first and reaches the application only when the window's
// handler returns false. Traced: command 7 is taken by the window and logged once; command 8 is
// logged by the window, then by the application. The unknown id 1250 takes the same path, while
// the activation event (logged as 10000) reaches only the application.
TEST_F(ApplicationRouting, CommandsGoToTheMainWindowFirst)
{
    TestWindow window(log, "win");
    window.create(createData(200, 100));
    ASSERT_EQ(app->getMainWindow(), &window);
    // Takes command 7 alone; every other event falls through to the application.
    window.handler = [](unsigned id, EventData* data) {
        return id == kEventCommand && static_cast<CommandEventData*>(data)->command == 7;
    };
    // Drops what the window's creation logged, so only the routing below is compared.
    log.lines.clear();

    CommandEventData taken(7), passed(8);
    EXPECT_TRUE(app->sendEvent(kEventCommand, &taken));
    EXPECT_FALSE(app->sendEvent(kEventCommand, &passed));
    EventData none;
    EXPECT_FALSE(app->sendEvent(1250, &none));
    // An application-level event skips the window entirely.
    EXPECT_FALSE(app->sendEvent(kEventAppActivated, &none));
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1200 cmd=7", "win 1200 cmd=8", "app 1200 cmd=8",
                                                    "win 1250", "app 1250", "app 10000"}));
}

// The quit command is consumed (true) even when the application vetoes it; the main window
// survives, and no terminate request is made even after pending tasks run. Once the quit is
// allowed, the main window is gone and exactly one terminate request follows.
TEST_F(ApplicationRouting, RefusedQuitKeepsEverythingAndDoesNotTerminate)
{
    TestWindow window(log, "win");
    window.create(createData(200, 100));
    app->refuseQuit = true;
    CommandEventData quit(kCommandQuit);
    EXPECT_TRUE(app->sendEvent(kEventCommand, &quit));
    EXPECT_FALSE(app->isQuitRequested());
    EXPECT_EQ(app->getMainWindow(), &window);
    // Runs queued tasks, so a deferred terminate request would show in the count.
    loop().runPending();
    EXPECT_EQ(binding.getTerminateRequests(), 0);

    app->refuseQuit = false;
    EXPECT_TRUE(app->sendEvent(kEventCommand, &quit));
    EXPECT_TRUE(app->isQuitRequested());
    EXPECT_EQ(app->getMainWindow(), nullptr);
    EXPECT_EQ(binding.getTerminateRequests(), 1);
    // A second quit while quitting asks nothing and terminates nothing more.
    EXPECT_TRUE(app->sendEvent(kEventCommand, &quit));
    EXPECT_EQ(binding.getTerminateRequests(), 1);
}

// Handles count up from 0 in order of issue, whatever the delay. After h1 (10 ms) and the unknown
// 77 are cancelled, two tasks remain: none is due at 19 ms, and at 30 ms both have run in due
// order, 2 (20 ms) and then 0 (30 ms).
TEST_F(ApplicationRouting, DelayedTasksRunInOrderAndCancelledOnesNever)
{
    std::vector<int> ran;
    TimerHandle h0 = app->executeAfter(30ms, [&] { ran.push_back(0); });
    TimerHandle h1 = app->executeAfter(10ms, [&] { ran.push_back(1); });
    TimerHandle h2 = app->executeAfter(20ms, [&] { ran.push_back(2); });
    EXPECT_EQ(h0, 0u);
    EXPECT_EQ(h1, 1u);
    EXPECT_EQ(h2, 2u);
    app->cancelTimer(h1);
    app->cancelTimer(77); // never issued
    loop().advance(19ms);
    EXPECT_TRUE(ran.empty());
    loop().advance(11ms);
    EXPECT_EQ(ran, (std::vector<int>{2, 0}));
    app->cancelTimer(h0); // already ran: no effect
    // Run and cancelled tasks both leave the pending queue.
    EXPECT_EQ(app->getImpl().getPendingCount(), 0u);
}

// An empty std::function is accepted when queued and throws only when the loop calls it; the task
// is out of the queue even so.
TEST_F(ApplicationRouting, EmptyTaskRaisesOnTheMainLoop)
{
    app->executeAfter(0ms, IApplication::Function());
    EXPECT_THROW(loop().runPending(), std::bad_function_call);
    EXPECT_EQ(app->getImpl().getPendingCount(), 0u);
}

// Tasks queued from a worker never run on that thread, so nothing has run after the join. The loop
// then runs the immediate task and the 0 ms delayed one on the main thread, and never the
// cancelled one (which would add 100), so done ends at exactly 2.
TEST_F(ApplicationRouting, WorkerThreadsReachTheMainLoop)
{
    std::thread::id const mainThread = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::thread::id ranOn;
    TimerHandle delayed = 0;
    std::thread worker([&] {
        app->executeOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ++done;
        });
        delayed = app->executeAfter(0ms, [&] { ++done; });
        TimerHandle cancelled = app->executeAfter(0ms, [&] { done += 100; });
        app->cancelTimer(cancelled);
    });
    worker.join();
    EXPECT_EQ(done.load(), 0); // nothing runs off the main loop
    ASSERT_TRUE(loop().runUntil([&] { return done.load() >= 2; }, 2000ms));
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(ranOn, mainThread);
    // The worker's delayed task is the first timer issued in this fixture, so its handle is 0.
    EXPECT_EQ(delayed, 0u);
}

// The master period is 40 ms and the first tick needs a full period: none at 39 ms, one at 40 ms,
// and 400 ms more add 10, for 11. With its only timer killed, the platform timer is removed, so
// the loop's tick count stops moving.
TEST_F(ApplicationRouting, MasterTimerTicksEveryPeriodAndIdlesWithoutTimers)
{
    struct Ticker : EventTarget
    {
        int ticks = 0;
        // ++ticks is never zero here, so every timer event is reported as handled.
        bool onEvent(unsigned id, EventData*) override { return id == kEventTimer && ++ticks; }
    } ticker;
    EXPECT_EQ(app->getMasterTimerTimeout(), 40u);
    // An interval of 0 is rounded up to one master period.
    HEventTimer timer = ticker.setEventTimer(0, 0);
    loop().advance(39ms);
    EXPECT_EQ(ticker.ticks, 0);
    loop().advance(1ms);
    EXPECT_EQ(ticker.ticks, 1);
    loop().advance(400ms);
    EXPECT_EQ(ticker.ticks, 11);
    ticker.killEventTimer(timer);
    int const before = loop().getTickCount();
    loop().advance(400ms);
    EXPECT_EQ(loop().getTickCount(), before); // the platform timer is off
}

// The binding's sleep and wake notifications reach the application in order without the loop
// running.
TEST_F(ApplicationRouting, SleepAndWakeReachTheApplication)
{
    binding.simulateSleep();
    binding.simulateWake();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"sleep", "wake"}));
}

// Events posted from another thread carry a destination number and are delivered on the main loop
// only to the target registered under it. 42 reaches destination 5, while 43 for the unregistered
// 6 is dropped. After unregistering, a direct dispatch to 5 reports false.
TEST_F(ApplicationRouting, AsyncEventsArriveOnTheMainLoopForRegisteredDestinations)
{
    struct Receiver : EventTarget
    {
        std::vector<unsigned> codes;
        bool onEvent(unsigned id, EventData*) override
        {
            codes.push_back(id);
            return true;
        }
    } receiver;
    AsyncEventTargetImpl::registerTarget(5, &receiver);
    std::thread([] {
        AsyncEventTargetImpl::post(42, 5);
        AsyncEventTargetImpl::post(43, 6); // nobody there
    }).join();
    EXPECT_TRUE(receiver.codes.empty());
    loop().runUntil([&] { return !receiver.codes.empty(); }, 2000ms);
    EXPECT_EQ(receiver.codes, (std::vector<unsigned>{42}));
    AsyncEventTargetImpl::unregisterTarget(5);
    EXPECT_FALSE(AsyncEventTargetImpl::dispatchEvent(42, 5));
}

// A null URL is refused. Any other URL is handed to the binding, and openURL returns the binding's
// answer; the binding records a URL even when it refuses it.
TEST_F(ApplicationRouting, OpenURLGoesToTheDesktop)
{
    EXPECT_FALSE(External::openURL(nullptr));
    EXPECT_TRUE(External::openURL("https://example.com/kb?a=1&b=2"));
    binding.setAcceptURLs(false);
    EXPECT_FALSE(External::openURL("https://example.com/"));
    EXPECT_EQ(binding.getOpenedURLs(),
              (std::vector<std::string>{"https://example.com/kb?a=1&b=2", "https://example.com/"}));
}

// Screen changes from the binding are applied one second later: nothing at 999 ms, the display
// event (logged as 10005) at 1000 ms. Side-by-side screens are sorted by left edge and stacked
// ones by top. A scale of 2.0 marks a display as high resolution, and the overall bounds are the
// union of all screens.
TEST_F(ApplicationRouting, DisplaysAreSortedAndChangesArriveAfterOneSecond)
{
    using DETAIL::PlatformScreen;
    binding.setScreens({PlatformScreen{GP::Rect(0, 0, 1920, 1080), GP::Rect(0, 32, 1920, 1080), 1.0f},
                        PlatformScreen{GP::Rect(-1280, 0, 0, 1024), GP::Rect(-1280, 0, 0, 1024), 2.0f}});
    EXPECT_FALSE(log.contains("app 10005"));
    loop().advance(999ms);
    EXPECT_FALSE(log.contains("app 10005"));
    loop().advance(1ms);
    EXPECT_TRUE(log.contains("app 10005"));
    ASSERT_EQ(DisplayManager::s_collDisplays.size(), 2u);
    EXPECT_FALSE(DisplayManager::s_bVerticalDisplays);
    EXPECT_EQ(DisplayManager::s_collDisplays[0].bounds.left, -1280);
    EXPECT_TRUE(DisplayManager::s_collDisplays[0].highResolution);
    EXPECT_FALSE(DisplayManager::s_collDisplays[1].highResolution);
    EXPECT_EQ(DisplayManager::s_collDisplays[1].workArea.top, 32);
    // The union takes left -1280 from the second screen, and right 1920 and bottom 1080 from the
    // first.
    EXPECT_EQ(DisplayManager::s_rectDisplayBounds, GP::Rect(-1280, 0, 1920, 1080));

    // One above the other: sorted by top.
    binding.setScreens({PlatformScreen{GP::Rect(0, 0, 1920, 1080), {}, 1.0f},
                        PlatformScreen{GP::Rect(200, -900, 1800, 0), {}, 1.0f}});
    loop().advance(1s);
    EXPECT_TRUE(DisplayManager::s_bVerticalDisplays);
    EXPECT_EQ(DisplayManager::s_collDisplays[0].bounds.top, -900);

    // A window state larger than the desktop loses its size.
    WindowState state;
    // The desktop is now 1920 wide, so a width of 5000 makes fixupWindowState clear the whole
    // size, height included; 800 x 600 fits and is kept.
    state.size = GP::Point(5000, 300);
    EXPECT_EQ(WindowBase::fixupWindowState(state).size, GP::Point(0, 0));
    state.size = GP::Point(800, 600);
    EXPECT_EQ(WindowBase::fixupWindowState(state).size, GP::Point(800, 600));
}

// --- start-up and teardown ---------------------------------------------------------

class StartupTest : public ::testing::Test
{
protected:
    EventLog log;
    HEADLESS::Binding binding;
    TestModule module{log};
    // The window deletes itself through auto-delete, so this pointer goes stale once the window is
    // destroyed.
    TestWindow* window = nullptr;

    // The module's init only constructs the window; the tests open it after launch. Auto-delete
    // lets teardown delete it, which the log shows as "win deleted".
    void SetUp() override
    {
        module.onInit = [this](TestApp&) {
            window = new TestWindow(log, "win");
            window->setAutoDelete(true);
        };
    }
    // Opens the window the way an application's init does.
    void openWindow()
    {
        Window::CreateData data;
        // Only the size is marked valid, so the position is left to the platform.
        data.validFields = kCreateHasSize;
        data.rect = GP::Rect(0, 0, 100, 50);
        window->create(data);
        window->show(true);
    }
};

// Follows one delegate through its whole life. Before launch, a terminate request is granted at
// once. After launch and openWindow, the application is initialized, and activating then
// deactivating the window produces the application's two activation events.
TEST_F(StartupTest, LaunchRunAndTerminateInOrder)
{
    DETAIL::ApplicationDelegate delegate;
    // A quit request before launch finished terminates without asking.
    EXPECT_TRUE(delegate.shouldTerminate());
    ASSERT_TRUE(delegate.launch());
    openWindow();
    EXPECT_TRUE(delegate.isInitialized());
    HEADLESS::WindowImpl::of(*window)->setActive(true);
    HEADLESS::WindowImpl::of(*window)->setActive(false);
    EXPECT_TRUE(log.contains("app 10000"));
    EXPECT_TRUE(log.contains("app 10001"));

    // The system asks to terminate: the application is asked and refuses.
    // A second request that arrives while it is asking (its question runs a
    // nested loop) is not asked again.
    int questions = 0;
    // Answers only the quit question. During the first answer it raises a second terminate request
    // and drains the loop; that request must not ask again, so questions stays at 1.
    module.app->onEventHook = [&](unsigned id, EventData* data) {
        if (id != kEventQuitRequest)
            return false;
        if (questions++ == 0) {
            binding.requestTerminate();
            binding.getLoop().runPending();
        }
        // Vetoing the quit request keeps the loop running.
        static_cast<QuitRequestEventData*>(data)->allow = false;
        return true;
    };
    binding.requestTerminate();
    binding.getLoop().runPending();
    EXPECT_FALSE(binding.getLoop().isQuitRequested());
    EXPECT_EQ(questions, 1);
    module.app->onEventHook = nullptr;
    // Now it agrees: the loop ends; the terminate step tears everything down.
    module.app->refuseQuit = false;
    log.lines.clear();
    binding.requestTerminate();
    binding.getLoop().runPending();
    EXPECT_TRUE(binding.getLoop().isQuitRequested());
    // Tears down in the logged order: the window is destroyed and deleted, the module and then the
    // application are de-initialised, and the application is destroyed. The second call adds
    // nothing to the log.
    delegate.terminate();
    delegate.terminate(); // once
    // The quit command is offered to the main window first, like every command.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1200 cmd=1903520116", "app 1200 cmd=1903520116",
                                                    "app 10002 allow=1", "win 1000001", "win deleted",
                                                    "module deInit 1", "app deInit 1", "app destroyed"}));
    // After teardown the module holds no application.
    EXPECT_EQ(module.getApplication(), nullptr);
}

// The close button first sends the window's close request, then the application's quit request;
// the application's veto keeps the window. When the quit is allowed, the window is destroyed and
// deleted, the application records the quit request, and the loop's quit follows once pending
// tasks run.
TEST_F(StartupTest, ClosingTheMainWindowQuits)
{
    DETAIL::ApplicationDelegate delegate;
    ASSERT_TRUE(delegate.launch());
    openWindow();
    auto* impl = HEADLESS::WindowImpl::of(*window);

    // Vetoed: the window stays, no destruction.
    module.app->refuseQuit = true;
    log.lines.clear();
    EXPECT_FALSE(impl->clickCloseButton());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000012 allow=1", "app 10002 allow=1"}));
    EXPECT_TRUE(window->isCreated());

    module.app->refuseQuit = false;
    EXPECT_TRUE(impl->clickCloseButton());
    // The close request, then the destruction asks the application to quit.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000012 allow=1", "app 10002 allow=1", "win 1000001",
                                                    "win deleted"}));
    EXPECT_TRUE(module.app->isQuitRequested());
    binding.getLoop().runPending();
    EXPECT_TRUE(binding.getLoop().isQuitRequested());
    // Once the application decided to quit, a further request from the
    // system terminates at once without asking it again.
    module.app->refuseQuit = true;
    EXPECT_TRUE(delegate.shouldTerminate());
    EXPECT_TRUE(log.lines.empty());
    delegate.terminate();
}

// Even a failed launch leaves terminate to de-initialise and destroy the application; every deInit
// in the log carries 0.
TEST_F(StartupTest, FailedLaunchStillTearsDown)
{
    module.onInit = [](TestApp& a) { a.initResult = false; };
    DETAIL::ApplicationDelegate delegate;
    EXPECT_FALSE(delegate.launch());
    delegate.terminate();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"module init", "app init", "app deInit 0",
                                                    "module deInit 0", "app deInit 0", "app destroyed"}));
}

// Before launch, a non-empty file path is accepted and kept as the command-line file, an empty one
// is refused, and a URL is refused because no application exists yet. After launch, files and URLs
// reach the application as events carrying the path or URL. The result is the handler's answer,
// false here, and an empty URL is refused before any event is sent.
TEST_F(StartupTest, FilesAndURLsBeforeAndAfterTheApplicationExists)
{
    module.onInit = nullptr;
    DETAIL::ApplicationDelegate delegate;
    EXPECT_FALSE(delegate.openFile(""));
    EXPECT_TRUE(delegate.openFile("/home/u/early.txt"));
    EXPECT_EQ(CLI::getCommandLineFile(), "/home/u/early.txt");
    EXPECT_FALSE(delegate.openURL("https://example.com/"));
    ASSERT_TRUE(delegate.launch());
    log.lines.clear();
    EXPECT_FALSE(delegate.openFile("/home/u/late.txt")); // nobody handles it
    EXPECT_FALSE(delegate.openURL(""));
    delegate.openURL("https://example.com/");
    EXPECT_EQ(log.take(), (std::vector<std::string>{"app 10003 file=/home/u/late.txt",
                                                    "app 10006 url=https://example.com/"}));
    delegate.terminate();
}

// Runs the program through runApplication on the real clock. Init schedules postQuit after 20 ms,
// so the loop ends by itself, teardown runs in the logged order, and the exit code is 0.
TEST(HeadlessRun, TheProgramRunsOnTheRealClockUntilTheApplicationQuits)
{
    EventLog log;
    TestModule module(log);
    module.onInit = [](TestApp& app) {
        app.executeAfter(std::chrono::milliseconds(20), [&app] { app.postQuit(); });
    };
    // argv entries must be writable and the list null-terminated, as main receives them.
    char name[] = "headless-run";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(HEADLESS::runApplication(1, argv), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"module init", "app init", "module deInit 1",
                                                   "app deInit 1", "app destroyed"}));
}

} // namespace
