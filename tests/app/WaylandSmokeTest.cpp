// The desktop updater on Wayland: under weston's headless backend it starts
// with GDK_BACKEND=wayland, paints its first frame (the widget map it writes
// after a paint) and ends cleanly on SIGTERM.
#include "UpdaterRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace qdq7test {
namespace {

class Compositor
{
public:
    explicit Compositor(TempDir const& dir) : m_socket(dir / "wayland-test")
    {
        std::string const runtime = "XDG_RUNTIME_DIR=" + dir.path().string();
        std::vector<std::string> args = {"weston", "--backend=headless-backend.so", "--no-config",
                                         "--socket=wayland-test", "--idle-time=0"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {runtime, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (dir / "weston.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&m_pid, "weston", &files, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }

    ~Compositor()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    // Waits for the compositor's socket.
    bool ready()
    {
        auto const deadline = std::chrono::steady_clock::now() + 20s;
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(m_socket))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    std::filesystem::path m_socket;
    pid_t m_pid = -1;
};

TEST(WaylandSmokeTest, StartsPaintsAndEndsOnSigterm)
{
    TempDir dir; // owner-only, as weston wants its runtime directory
    Compositor weston(dir);
    ASSERT_TRUE(weston.ready()) << "weston's headless backend did not start (see " << dir / "weston.log" << ")";

    XSession noX; // the program is not on the X display: nothing is asked of it
    tRunOptions options{"old-firmware"};
    options.environment = {{"GDK_BACKEND", "wayland"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"DISPLAY", ""}};
    UpdaterRun run(noX, dir, options);
    tWidgetMap map;
    ASSERT_TRUE(run.waitForPage(ePageUpdateAvailable, map)) << "no frame; " << run.standardError();
    ::kill(run.pid(), SIGTERM);
    int status = -1;
    ASSERT_TRUE(run.waitForExit(status, 10s)) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "; " << run.standardError();
}

} // namespace
} // namespace qdq7test
