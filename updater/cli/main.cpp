// qdq7-update: the program. Connects the tool (UpdateTool.h) to the process:
// standard streams, the terminal, and Ctrl+C. Outside the download Ctrl+C ends
// the program as usual; while the download runs it asks first.

#include "UpdateTool.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Set while the download runs: SIGINT is then only noted and reported through
// the pipe, so that a waiting main thread wakes up.
std::atomic<bool> g_downloadRunning{false};
std::atomic<bool> g_interrupted{false};
int g_wakePipe[2] = {-1, -1};

static_assert(std::atomic<bool>::is_always_lock_free, "used from a signal handler");

extern "C" void onInterrupt(int signal)
{
    if (!g_downloadRunning.load()) {
        // The usual end of a program on Ctrl+C.
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        sigaction(signal, &standard, nullptr);
        raise(signal);
        return;
    }
    int const savedErrno = errno;
    g_interrupted.store(true);
    char const byte = 1;
    [[maybe_unused]] auto const written = write(g_wakePipe[1], &byte, 1);
    errno = savedErrno;
}

void drainWakePipe()
{
    char buffer[64];
    while (read(g_wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

// Waits for the pipe (and standard input if asked) for up to `timeoutMs`
// (-1: no limit). Answers whether standard input became readable.
bool waitForInput(int timeoutMs, bool withStdin)
{
    pollfd fds[2] = {{g_wakePipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int const ready = poll(fds, withStdin ? 2 : 1, timeoutMs);
    if (ready <= 0)
        return false;
    if (fds[0].revents & POLLIN)
        drainWakePipe();
    return withStdin && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

bool takeInterrupt()
{
    return g_interrupted.exchange(false);
}

// The answer line of a yes/no question; a second Ctrl+C while asking counts as
// yes, the end of the input as no.
bool askYesNo(std::string const& question)
{
    std::cout << question << " [y/N] " << std::flush;
    std::string line;
    for (;;) {
        if (takeInterrupt()) {
            std::cout << "\n";
            return true;
        }
        if (!waitForInput(-1, true))
            continue;
        char c = 0;
        ssize_t const n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    if (!isatty(STDIN_FILENO))
        std::cout << line << "\n";
    return line == "y" || line == "Y" || line == "yes" || line == "Yes" || line == "YES";
}

bool installInterruptHandler()
{
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!installInterruptHandler()) {
        std::perror("qdq7-update");
        return 1;
    }
    sigset_t interruptOnly;
    sigemptyset(&interruptOnly);
    sigaddset(&interruptOnly, SIGINT);

    BV::UpdateTool::tHost host;
    host.out = &std::cout;
    host.err = &std::cerr;
    host.terminal = isatty(STDOUT_FILENO) != 0;
    host.waitTick = [](std::chrono::steady_clock::duration tick) {
        auto const ms = std::chrono::ceil<std::chrono::milliseconds>(tick).count();
        if (!g_interrupted.load())
            waitForInput(static_cast<int>(ms), false);
        return takeInterrupt();
    };
    host.askYesNo = askYesNo;
    host.downloadStarting = [&interruptOnly] {
        g_interrupted.store(false);
        g_downloadRunning.store(true);
        // The worker thread starts with this mask: Ctrl+C never lands on it.
        pthread_sigmask(SIG_BLOCK, &interruptOnly, nullptr);
    };
    host.workerStarted = [&interruptOnly] { pthread_sigmask(SIG_UNBLOCK, &interruptOnly, nullptr); };
    host.downloadOver = [] {
        g_downloadRunning.store(false);
        // Ctrl+C after the last look at the download: the program ends as it
        // would a moment later.
        if (takeInterrupt())
            onInterrupt(SIGINT);
    };
    host.exitNow = [](int status) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    };
    return BV::UpdateTool::run(std::vector<std::string>(argv + 1, argv + argc), host);
}
