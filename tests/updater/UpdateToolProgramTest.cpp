// qdq7-update as a program against the simulated controller, with the real
// protocol waits: a whole update, Ctrl+C during the download answered on
// standard input, Ctrl+C at other times, usage errors and the manual page.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The program with a pipe for its standard input and one for its standard
// output and error together.
class Program
{
public:
    explicit Program(std::vector<std::string> args, std::vector<std::string> env = {})
    {
        int in[2], out[2];
        // O_CLOEXEC keeps the pipe ends out of the executed program except as the descriptors dup2
        // puts on 0, 1 and 2, so closing the parent's input end gives the program end of file and
        // the output pipe ends once the program exits.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        // The program path becomes argv[0], and execve runs that exact file with no PATH search.
        args.insert(args.begin(), QDQ7_UPDATE_PROGRAM);
        // Entries passed by the test come first; inherited variables starting with BHL2_ are
        // dropped, so only a test's own backend and scenario settings reach the program.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "BHL2_", 5) != 0)
                env.push_back(*e);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            std::vector<char*> argv, envp;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            for (auto& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            // If execve fails, 127 is the usual status for a program that could not be run; _exit
            // skips the test process's exit handlers and destructors in the child.
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // The parent closes the ends it does not use; without closing out[1], read would never
        // return 0 and finish would only end on a minute of silence.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Program()
    {
        // A program never reaped by finish, for example after a failed assertion, is killed with
        // the uncatchable SIGKILL so it cannot outlive the test.
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        closeInput();
        close(m_out);
    }

    // Reads until the output (from `from` on) contains `text`; false after a minute.
    bool waitFor(std::string const& text, std::size_t from = 0)
    {
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        while (m_output.find(text, from) == std::string::npos) {
            // Quiet seconds just loop again; the wait gives up only at the one-minute deadline or
            // at end of output. With `from` set to an earlier size, text already read before that
            // point is ignored.
            if (std::chrono::steady_clock::now() > deadline || readSome(1000) == eEnd)
                return m_output.find(text, from) != std::string::npos;
        }
        return true;
    }

    void answer(std::string const& line)
    {
        // ASSERT_EQ here returns only from answer, not from the calling test; a short write fails
        // the test.
        ASSERT_EQ(write(m_in, line.data(), line.size()), ssize_t(line.size()));
    }
    void closeInput()
    {
        // Setting -1 lets the destructor call this again without closing a descriptor twice.
        if (m_in >= 0)
            close(m_in);
        m_in = -1;
    }
    // The signal goes to the program's pid only, much as Ctrl+C in a terminal would deliver SIGINT
    // to it.
    void interrupt() { kill(m_pid, SIGINT); }

    // Waits until the program runs at least `count` threads (a worker has
    // started); false after a minute.
    bool waitForThreads(int count)
    {
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            // This reads the Linux status file of the process; for a line like "Threads:\t2",
            // substr(8) leaves "\t2" and stoi skips the tab, giving 2.
            std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("Threads:", 0) == 0 && std::stoi(line.substr(8)) >= count)
                    return true;
            // The 10 ms read paces the loop and also drains output, so the program cannot block on
            // a full pipe while being watched.
            readSome(10);
        }
        return false;
    }

    // Reads to the end and reaps the program; its wait status.
    int finish()
    {
        // This reads until end of output, or until a single read waits a full minute with nothing.
        while (readSome(60000) == eData) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return status;
    }

    std::string const& output() const { return m_output; }

private:
    enum eRead
    {
        eData,
        eQuiet, // nothing for timeoutMs
        eEnd,
    };
    eRead readSome(int timeoutMs)
    {
        pollfd fd{m_out, POLLIN, 0};
        // A timeout or a poll error both count as quiet; a hung-up pipe makes poll return ready
        // and read then returns 0.
        if (poll(&fd, 1, timeoutMs) <= 0)
            return eQuiet;
        char buffer[4096];
        ssize_t const n = read(m_out, buffer, sizeof buffer);
        // Read returns 0 once every write end is closed; a read error is treated as the end too.
        if (n <= 0)
            return eEnd;
        m_output.append(buffer, std::size_t(n));
        return eData;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_in = -1;
    int m_out = -1;
    std::string m_output;
};

int exitStatus(int status)
{
    // A program ended by a signal maps to -1, which no expected exit code in these tests equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The prompt ends in a space and no newline, so it is matched exactly as the program writes it.
constexpr char const* kQuestion = "Do you really want to quit ? [y/N] ";
// A download of about three seconds: 96 blocks, each polled busy for 30 ms.
constexpr char const* kSlowDownload = "--simulate=old-firmware:pollTimeout=30";

} // namespace

// Here the simulated backend is chosen through BHL2_ environment variables instead of --simulate.
TEST(Program, HelpUsageErrorsAndTheEnvironmentsBackend)
{
    Program help({"--help"});
    EXPECT_EQ(exitStatus(help.finish()), 0);
    // rfind with position 0 is true only if the output begins with the usage line.
    EXPECT_EQ(help.output().rfind("usage: qdq7-update", 0), 0u);

    Program bad({"--frobnicate", "status"});
    EXPECT_EQ(exitStatus(bad.finish()), 2);
    EXPECT_NE(bad.output().find("unknown option \"--frobnicate\""), std::string::npos);

    Program none({"status"}, {"BHL2_USB_BACKEND=sim", "BHL2_SIM_SCENARIO=none"});
    EXPECT_EQ(exitStatus(none.finish()), 3);
    EXPECT_NE(none.output().find("no Quillon Deckmate Q7 was found"), std::string::npos) << none.output();

    Program current({"update"}, {"BHL2_USB_BACKEND=sim", "BHL2_SIM_SCENARIO=current-firmware"});
    EXPECT_EQ(exitStatus(current.finish()), 0);
    EXPECT_NE(current.output().find("Currently there is no newer firmware for your Quillon Deckmate Q7.\n"),
              std::string::npos);
}

TEST(Program, CtrlCDuringTheDownloadAsksAndNoOrNoAnswerLetsTheUpdateFinish)
{
    Program program({kSlowDownload, "update"});
    ASSERT_TRUE(program.waitFor("Downloading")) << program.output();
    program.interrupt();
    ASSERT_TRUE(program.waitFor(kQuestion)) << program.output();
    program.answer("n\n");
    ASSERT_TRUE(program.waitFor("The update goes on.\n"));
    // Later searches start at this size, so "Downloading" must appear again after the answer,
    // showing the download went on.
    std::size_t const afterAnswer = program.output().size();
    ASSERT_TRUE(program.waitFor("Downloading", afterAnswer)) << "the download goes on";

    // Without anyone to answer, the question is answered no.
    program.closeInput();
    // With standard input closed, reading the answer meets end of file, which the program takes as
    // no.
    program.interrupt();
    ASSERT_TRUE(program.waitFor("The update goes on.\n", afterAnswer)) << program.output();

    int const status = program.finish();
    EXPECT_EQ(exitStatus(status), 0) << program.output();
    // The total is 96 blocks of 4096 bytes.
    EXPECT_NE(program.output().find("] 100%  393216 of 393216 bytes\nDownload complete."), std::string::npos);
    EXPECT_NE(program.output().find("Installed Firmware:  0.2.0\n"
                                    "The firmware of your Quillon Deckmate Q7 was successfully updated.\n"),
              std::string::npos)
        << program.output();
}

TEST(Program, CtrlCDuringTheDownloadAnsweredYesEndsTheProgramAtOnce)
{
    // Whether the download moves on or the controller stays busy, the worker
    // stops at its next wait. The busy controller is run twice: the quit
    // path races the worker.
    struct
    {
        char const* what;
        char const* simulate;
        char const* shownBeforeTheDownload;
        int runs;
    } const cases[] = {
        {"download moving on", kSlowDownload, "Downloading", 1},
        {"controller busy for ever", "--simulate=busy-forever", "do not disconnect it from USB.\n", 2},
    };
    for (auto const& c : cases) {
        for (int run = 0; run < c.runs; ++run) {
            SCOPED_TRACE(c.what);
            Program program({c.simulate, "update"});
            ASSERT_TRUE(program.waitFor(c.shownBeforeTheDownload)) << program.output();
            // Ctrl+C asks only once the download runs (its worker exists).
            ASSERT_TRUE(program.waitForThreads(2));
            program.interrupt();
            ASSERT_TRUE(program.waitFor(kQuestion)) << program.output();
            program.answer("y\n");
            int const status = program.finish();
            // 130 is 128 plus SIGINT's number 2, the shell's status for a program ended by Ctrl+C,
            // here returned as a normal exit status.
            EXPECT_EQ(exitStatus(status), 130) << program.output();
            EXPECT_NE(program.output().find("The update was given up."), std::string::npos);
            EXPECT_EQ(program.output().find("Download complete."), std::string::npos)
                << "abandoned in the download";
        }
    }
}

TEST(Program, CtrlCOutsideTheDownloadEndsTheProgramAsUsual)
{
    // Plain --simulate is interrupted while the controller is being switched, before any download
    // worker exists.
    Program program({"--simulate", "update"});
    ASSERT_TRUE(program.waitFor("Switching the controller into firmware update mode")) << program.output();
    program.interrupt();
    int const status = program.finish();
    // No question is asked at this stage; SIGINT keeps its default action and ends the process.
    ASSERT_TRUE(WIFSIGNALED(status)) << program.output();
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(program.output().find("[y/N]"), std::string::npos);
}

TEST(Program, ManualPageFormatsCleanlyAndNamesEveryOption)
{
    // -ww turns on all warnings, -z discards the formatted page, and 2>&1 sends the warnings into
    // the pipe; a missing groff shows up as shell status 127, not as a null stream.
    std::FILE* groff = popen("groff -man -ww -z " QDQ7_UPDATE_MANUAL " 2>&1", "r");
    if (!groff)
        GTEST_SKIP() << "groff cannot be run";
    std::string warnings;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, groff))
        warnings += buffer;
    int const status = pclose(groff);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "groff is not installed";
    // Any warning text at all fails the test.
    EXPECT_EQ(warnings, "");

    std::FILE* manual = std::fopen(QDQ7_UPDATE_MANUAL, "r");
    ASSERT_NE(manual, nullptr);
    std::string page;
    while (std::fgets(buffer, sizeof buffer, manual))
        page += buffer;
    std::fclose(manual);

    Program help({"--help"});
    help.finish();
    // Each option must appear in --help and in the manual page source, where man escapes each
    // hyphen, so "--help" is searched as "\-\-help".
    for (char const* option : {"--simulate", "--list-scenarios", "--verbose", "--help", "--version"}) {
        ASSERT_NE(help.output().find(option), std::string::npos) << option;
        std::string escaped;
        for (char const* c = option; *c; ++c)
            escaped += *c == '-' ? "\\-" : std::string(1, *c);
        EXPECT_NE(page.find(escaped), std::string::npos) << option << " is not in the manual page";
    }
    // Each exit status must appear as a bold line of its own in the page.
    for (char const* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 4\n", ".B 5\n", ".B 130\n"})
        EXPECT_NE(page.find(status), std::string::npos) << "exit status " << status;
}
