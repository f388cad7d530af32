/*
 * Tests the application module's lifecycle, version text, command-line storage and the
 * single-instance lock. A TestModule makes a heap RecordingApp in init and destroys it in deInit,
 * and every callback appends to the shared g_log, so the tests compare the exact order of startup
 * and teardown calls. The lock test needs a second process: the binary forks, re-executes itself
 * with UIA_SINGLETON_PROBE set, and the probe answers before any test runs. The tests expect no
 * module to exist when they start, so a module must not outlive its test.
 */
#include "UIA/AppModule.h"
#include "UIA/ApplicationInstanceSingleton.h"
#include "UIA/CLI.h"
#include "UIA/IApplication.h"
#include "UIA/ResourceFacade.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace BV::UIA;

namespace {

// Shared by every test; each test that checks it clears it first.
std::vector<std::string> g_log;

// Logs ownership changes, init, deInit and deletion. The configurable init result lets a test take
// the failure path.
struct RecordingApp : IApplication
{
    bool initResult = true;
    explicit RecordingApp(bool ok = true) : initResult(ok) {}
    ~RecordingApp() override { g_log.push_back("app deleted"); }
    void setModuleOwner(AppModule* owner) override { g_log.push_back(owner ? "owner set" : "owner cleared"); }
    int run() override { return -1; }
    bool init() override
    {
        g_log.push_back("app init");
        return initResult;
    }
    void deInit(bool initialised) override
    {
        g_log.push_back(std::string("app deInit ") + (initialised ? "1" : "0"));
    }
    void postQuit() override {}
    void executeOnMainThread(Function) override {}
    void setMasterTimerTimeout(unsigned) override {}
    unsigned getMasterTimerTimeout() const override { return 40; }
    TimerHandle executeAfter(Duration, Function) override { return 0; }
    void cancelTimer(TimerHandle) override {}
};

struct TestModule : AppModule
{
    bool appOk = true;
    bool init() override
    {
        g_log.push_back("module init");
        // The result of attachApplication becomes the module's init result.
        return attachApplication(new RecordingApp(appOk));
    }
    void deInit(bool initialised) override
    {
        g_log.push_back(std::string("module deInit ") + (initialised ? "1" : "0"));
        destroyApplication();
    }
};

TEST(AppModule, VersionTextIsCutBeforeTheFirstComma)
{
    std::string out = "old";
    EXPECT_TRUE(DETAIL::takeVersionText("1.2.0,build 7", out));
    EXPECT_EQ(out, "1.2.0");
    EXPECT_TRUE(DETAIL::takeVersionText("2.0", out));
    EXPECT_EQ(out, "2.0");
    out = "v";
    EXPECT_FALSE(DETAIL::takeVersionText("", out));
    EXPECT_EQ(out, "v?.??.???");
    // The program's own version comes from the build and has the shape x.y.z.
    std::string version = "replaced";
    ASSERT_TRUE(AppModule::getVersionInfo(version));
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(version.find(','), std::string::npos);
}

TEST(AppModule, StartupWithoutModuleFailsAndTheFirstModuleStaysCurrent)
{
    // Relies on no earlier test leaving a module alive.
    ASSERT_EQ(AppModule::getCurrentModule(), nullptr);
    EXPECT_FALSE(DETAIL::AppModuleStartup::init());
    DETAIL::AppModuleStartup::deInit(); // nothing to do, no crash
    {
        TestModule first;
        TestModule second;
        // The first module constructed stays current while a second one exists.
        EXPECT_EQ(AppModule::getCurrentModule(), &first);
    }
    EXPECT_EQ(AppModule::getCurrentModule(), nullptr);
}

TEST(AppModule, StartupAndTeardownRunInOrder)
{
    g_log.clear();
    {
        TestModule module;
        EXPECT_TRUE(DETAIL::AppModuleStartup::init());
        EXPECT_TRUE(module.isInitialised());
        EXPECT_NE(module.getApplication(), nullptr);
        // Registered while running, so deInit must release it (checked below).
        ResourceFacade::registerResource("TEST", 7, {1, 2, 3});
        DETAIL::AppModuleStartup::deInit();
        EXPECT_EQ(module.getApplication(), nullptr);
        // Resources registered while the program ran are released.
        EXPECT_EQ(ResourceFacade::getResource(7, "TEST", BV::GP::Endian::eBigEndian), nullptr);
    }
    // Startup runs module init, attaches the app (owner set), then runs app init. Teardown runs
    // module deInit, whose destroyApplication runs app deInit, clears the owner and deletes the
    // app.
    EXPECT_EQ(g_log, (std::vector<std::string>{"module init", "owner set", "app init", "module deInit 1",
                                               "app deInit 1", "owner cleared", "app deleted"}));
}

TEST(AppModule, FailedApplicationInitStaysAttachedUntilTeardown)
{
    g_log.clear();
    {
        TestModule module;
        module.appOk = false;
        EXPECT_FALSE(DETAIL::AppModuleStartup::init());
        ASSERT_NE(module.getApplication(), nullptr);
        // A second application is refused and left to the caller.
        RecordingApp refused;
        EXPECT_FALSE(module.attachApplication(&refused));
        DETAIL::AppModuleStartup::deInit();
        EXPECT_EQ(module.getApplication(), nullptr);
    }
    // A failed app init is followed at once by "app deInit 0". Teardown still passes 0 to both
    // deInits before the attached app is deleted.
    EXPECT_EQ(g_log, (std::vector<std::string>{"module init", "owner set", "app init", "app deInit 0",
                                               "module deInit 0", "app deInit 0", "owner cleared",
                                               "app deleted", "app deleted"}));
}

TEST(CLI, ArgumentsAreCopiedIntoOwnStorage)
{
    std::string a0 = "prog", a1 = "--flag", a2 = "";
    char* argv[] = {a0.data(), a1.data(), a2.data()};
    CLI::parseCommandLineArguments(3, argv);
    // Changing the caller's string afterwards must not change the stored argument, which shows the
    // text was copied.
    a1[2] = 'X'; // the caller's text may change afterwards
    ASSERT_EQ(CLI::getArgc(), 3);
    EXPECT_NE(CLI::getArgv(), argv);
    EXPECT_STREQ(CLI::getArgv()[0], "prog");
    EXPECT_STREQ(CLI::getArgv()[1], "--flag");
    EXPECT_STREQ(CLI::getArgv()[2], "");
    // Zero arguments with a null array resets the count.
    CLI::parseCommandLineArguments(0, nullptr);
    EXPECT_EQ(CLI::getArgc(), 0);
    CLI::setCommandLineFile("/tmp/a file.txt");
    EXPECT_EQ(CLI::getCommandLineFile(), "/tmp/a file.txt");
}

// The second process of the single-instance test: this program started
// again with UIA_SINGLETON_PROBE set answers the check in its exit status
// before any test runs.
bool const g_isProbe = [] {
    // Runs during static initialisation, before main. The probe exits with 3 on a conflict and 0
    // otherwise, and never reaches the tests.
    if (char const* id = std::getenv("UIA_SINGLETON_PROBE"))
        _exit(ApplicationInstanceSingleton::hasConflictingInstance(id) ? 3 : 0);
    return false;
}();

bool conflictSeenByAnotherProcess(std::string const& id)
{
    // The child re-executes the same binary through /proc/self/exe with the probe variable set.
    pid_t pid = fork();
    if (pid == 0) {
        setenv("UIA_SINGLETON_PROBE", id.c_str(), 1);
        execl("/proc/self/exe", "probe", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the parent's atexit handlers and stdio flushing
        // in the child.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Status 127 means the probe never ran, which would make the answer below meaningless.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 127);
    return WIFEXITED(status) && WEXITSTATUS(status) == 3;
}

TEST(ApplicationInstanceSingleton, SecondInstanceSeesTheLockUntilTheFirstEnds)
{
    testsupport::TempDir const dir("uia-singleton");
    // Lock files go under XDG_RUNTIME_DIR, so pointing it at a temporary directory keeps this
    // test's files there.
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    std::string const id = "QDQ7Updater-test/../key";
    // Each '/' in the id becomes '_' and ".lock" is appended, leaving one file directly in the
    // runtime directory.
    EXPECT_EQ(ApplicationInstanceSingleton::getLockFilePath(id),
              dir.path().string() + "/QDQ7Updater-test_.._key.lock");

    EXPECT_FALSE(ApplicationInstanceSingleton::hasConflictingInstance(""));
    EXPECT_FALSE(conflictSeenByAnotherProcess(id)); // nobody holds it yet
    // The first call from this process takes the lock and reports no conflict.
    EXPECT_FALSE(ApplicationInstanceSingleton::hasConflictingInstance(id));
    EXPECT_FALSE(ApplicationInstanceSingleton::hasConflictingInstance(id)); // asking again is no conflict
    // Now held by this process, the lock is a conflict for any other process.
    EXPECT_TRUE(conflictSeenByAnotherProcess(id));
    // A different key has its own lock.
    EXPECT_FALSE(conflictSeenByAnotherProcess("another-key"));
    ApplicationInstanceSingleton::release(id);
    // After release, another process sees the key as free again.
    EXPECT_FALSE(conflictSeenByAnotherProcess(id));
    // Unset so later tests do not inherit the temporary directory.
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
