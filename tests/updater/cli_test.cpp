// qdq7-update run in-process against the simulated controller: arguments and
// usage errors, status, every outcome of an update with its text and exit
// status, and Ctrl+C during the download.

#include "UpdateTool.h"
#include "UpdaterTestSupport.h"

#include "BHL2/Sim/Q7Device.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace BV;
using BHL2::Sim::Q7Device;
using Testing::wireSummary;

namespace {

// Runs the tool in-process with a host whose output streams, prompts, waits and exit hook are all
// captured by the fixture. Each test can then check the printed text, the exit status, the
// questions asked and the order of the download's phases without a real terminal or process exit.
class UpdateToolTest : public ::testing::Test
{
protected:
    UpdateToolTest()
    {
        m_host.out = &m_out;
        m_host.err = &m_err;
        // Each wait sleeps 1 ms and counts a tick; the requested duration is ignored. It reports
        // Ctrl+C only when a test has set m_interrupt and that returns true.
        m_host.waitTick = [this](std::chrono::steady_clock::duration) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++m_ticks;
            return m_interrupt && m_interrupt();
        };
        // Every question is recorded in order and answered by m_answer, which says no unless a
        // test replaces it.
        m_host.askYesNo = [this](std::string const& question) {
            m_questions.push_back(question);
            return m_answer(question);
        };
        // The three phase hooks append to one string, so a complete download leaves exactly
        // "starting started over"; UpdateOutcomes checks that order.
        m_host.downloadStarting = [this] { m_phases += "starting "; };
        m_host.workerStarted = [this] { m_phases += "started "; };
        m_host.downloadOver = [this] { m_phases += "over"; };
        // Records the status instead of ending the process, so m_exitNow stays -1 when the hook is
        // never called.
        m_host.exitNow = [this](int status) {
            m_exitNow = status;
            // The test process goes on: let the abandoned worker end.
            releaseController();
        };
        // Keeps the simulated controller the tool created, so tests can read its wire traffic,
        // mode and firmware version after run returns.
        m_host.simulatedController = [this](std::shared_ptr<Q7Device> const& controller) {
            m_controller = controller;
        };
    }

    int run(std::vector<std::string> const& args) { return UpdateTool::run(args, m_host); }

    // Clears the busyForever fault so a download held by the "busy-forever" scenario can finish.
    // It dereferences m_controller, so a simulated run must already have handed the controller
    // over.
    void releaseController()
    {
        auto config = m_controller->config();
        config.faults.busyForever = false;
        m_controller->configure(config);
    }

    bv::waits::scoped_scale m_scale{0.0};
    std::ostringstream m_out, m_err;
    UpdateTool::tHost m_host;
    std::function<bool()> m_interrupt;
    // The default answer is no to every question.
    std::function<bool(std::string const&)> m_answer = [](std::string const&) { return false; };
    std::vector<std::string> m_questions;
    std::string m_phases;
    int m_ticks = 0;
    int m_exitNow = -1;
    std::shared_ptr<Q7Device> m_controller;
};

char const* const kProduct = "Quillon Deckmate Q7";

// Builds the exact failure message for an error code, ending in a newline. For example,
// failureText(-2) contains "(error -2)" and is compared with the tail of the output.
std::string failureText(int error)
{
    return "An error occurred while updating your Quillon Deckmate Q7 (error " + std::to_string(error) +
           "). Please disconnect the Quillon Deckmate Q7, unpower it and quit the QDQ7 Updater. Then "
           "reconnect "
           "the Quillon Deckmate Q7, restart QDQ7 Updater and try performing the update again. Alternatively "
           "contact the BV Technical Support.\n";
}

} // namespace

// Each case checks the exit status and that stdout and stderr contain the given fragments. An
// empty fragment always matches, because find("") returns 0. Status 2 marks a usage error, which
// must also print the hint to run with an option.
TEST_F(UpdateToolTest, ArgumentsAndUsageErrors)
{
    struct tCase
    {
        std::vector<std::string> args;
        int status;
        char const* out;
        char const* err;
    };
    tCase const cases[] = {
        {{"--help"}, 0, "usage: qdq7-update [options] status", ""},
        {{"-h", "update"}, 0, "Ctrl+C during the download asks", ""},
        {{"--version"}, 0, "qdq7-update (QDQ7 Updater) 1.2.0\n", ""},
        {{"--list-scenarios"}, 0, "  stall-at-block      stalls", ""},
        {{}, 2, "", "qdq7-update: no command given\nusage:"},
        {{"flash"}, 2, "", "unexpected argument \"flash\""},
        {{"--force", "update"}, 2, "", "unknown option \"--force\""},
        {{"status", "update"}, 2, "", "unexpected argument \"update\""},
        {{"--simulate", "melted", "status"}, 2, "", "unknown simulated controller scenario \"melted\""},
        {{"--simulate=stall-at-block:colour=red", "update"},
         2,
         "",
         "unknown scenario setting \"colour=red\""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        // Both streams are cleared for each case so text from an earlier run cannot satisfy a
        // later case.
        m_out.str("");
        m_err.str("");
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_NE(m_out.str().find(c.out), std::string::npos) << m_out.str();
        EXPECT_NE(m_err.str().find(c.err), std::string::npos) << m_err.str();
        if (c.status == 2) {
            EXPECT_NE(m_err.str().find("Try \"qdq7-update --"), std::string::npos);
        }
    }
}

TEST_F(UpdateToolTest, StatusDescribesTheController)
{
    EXPECT_EQ(run({"--simulate", "status"}), 0);
    EXPECT_NE(m_out.str().find("Product:             Quillon Deckmate Q7 (USB 2c7e:1a70)\n"
                               "Serial Number:       Q7A1000042\n"
                               "Mode:                normal mode\n"
                               "Installed Firmware:  0.1.0\n"
                               "Updater Firmware:    0.2.0\n"
                               "Update available:    yes\n"),
              std::string::npos)
        << m_out.str();
    // Status only reads the device's descriptors, so the wire summary of DFU requests must stay
    // empty.
    EXPECT_EQ(wireSummary(*m_controller), "") << "status sends no DFU request";

    m_out.str("");
    // The "scenario:key=value" form overrides one setting. Here the serial becomes Q7X7 on a
    // controller already in update mode, which reports its installed firmware as 0.0.0.
    EXPECT_EQ(run({"--simulate=dfu-mode:serial=Q7X7", "status"}), 0);
    EXPECT_NE(m_out.str().find("Serial Number:       Q7X7\nMode:                firmware update mode\n"
                               "Installed Firmware:  0.0.0\n"),
              std::string::npos)
        << m_out.str();

    m_out.str("");
    EXPECT_EQ(run({"--simulate", "current-firmware", "status"}), 0);
    EXPECT_NE(m_out.str().find("Update available:    no\n"), std::string::npos);
}

TEST_F(UpdateToolTest, NoControllerIsAnErrorWithAMessage)
{
    for (char const* command : {"status", "update"}) {
        m_err.str("");
        // A missing controller gives exit status 3 and the same message for both commands.
        EXPECT_EQ(run({"--simulate", "none", command}), 3);
        EXPECT_NE(m_err.str().find("no Quillon Deckmate Q7 was found"), std::string::npos) << m_err.str();
    }
}

// Each scenario is checked three ways: the exit status, the closing text matched at the very end
// of stdout, and the wire summary. For example, "stall-at-block:block=3" sends 3 blocks, gets a
// failed DNLOAD, aborts, detaches and exits 1 with error -2.
TEST_F(UpdateToolTest, UpdateOutcomes)
{
    struct tCase
    {
        char const* scenario;
        int status;
        std::string lastLine;
        char const* wire;
    };
    std::string const success =
        std::string("The firmware of your ") + kProduct + " was successfully updated.\n";
    tCase const cases[] = {
        {"old-firmware", 0, success, "DETACH BLOCKS(96) DNLOAD0 MANIFEST DETACH"},
        {"xmos-non-tolerant", 0, success, "XMOS_RESETINTODFU BLOCKS(96) DNLOAD0 MANIFEST"},
        {"dfu-mode", 0, success, "BLOCKS(96) DNLOAD0 MANIFEST DETACH"},
        {"current-firmware", 0,
         std::string("Currently there is no newer firmware for your ") + kProduct + ".\n", ""},
        {"stall-at-block:block=3", 1, failureText(-2), "DETACH BLOCKS(3) DNLOAD! ABORT DETACH"},
        {"old-version-after", 1, failureText(1), "DETACH BLOCKS(96) DNLOAD0 MANIFEST DETACH"},
        {"never-returns", 4,
         std::string("Your ") + kProduct +
             " failed to boot into firmware update mode and could not be properly updated. To boot your " +
             kProduct +
             " into firmware update mode, please power-cycle it and run \"qdq7-update update\" again.\n",
         "DETACH"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.scenario);
        m_out.str("");
        m_phases.clear();
        EXPECT_EQ(run({"--simulate", c.scenario, "update"}), c.status);
        std::string const out = m_out.str();
        ASSERT_GE(out.size(), c.lastLine.size());
        EXPECT_EQ(out.substr(out.size() - c.lastLine.size()), c.lastLine) << out;
        EXPECT_EQ(wireSummary(*m_controller), c.wire);
        // Only runs that sent all 96 blocks must show the stand-by text, 100% progress and all
        // three phases. The reported 393216 bytes over 96 blocks is 4096 bytes per block.
        if (std::string(c.wire).find("BLOCKS(96)") != std::string::npos) {
            EXPECT_NE(out.find("Please stand by while your Quillon Deckmate Q7 is being updated and do not "
                               "disconnect it from USB.\n"),
                      std::string::npos);
            EXPECT_NE(out.find("] 100%  393216 of 393216 bytes\n"), std::string::npos) << out;
            EXPECT_EQ(m_phases, "starting started over");
        }
    }
}

TEST_F(UpdateToolTest, ProgressBarRedrawsInPlaceOnATerminal)
{
    // With the terminal flag set, the bar is redrawn after a carriage return, and the full bar
    // ends with a newline before "Download complete.".
    m_host.terminal = true;
    EXPECT_EQ(run({"--simulate", "update"}), 0);
    std::string const out = m_out.str();
    EXPECT_NE(out.find("\rDownloading  ["), std::string::npos);
    EXPECT_NE(out.find("########################################] 100%  393216 of 393216 bytes\n"
                       "Download complete."),
              std::string::npos)
        << out;
}

// Ctrl+C is reported on every wait until the question has been asked. Answering no also frees the
// busy controller, so the download finishes normally: exit 0, the exit hook is never called, and
// the controller is back in normal mode with firmware 0x0020.
TEST_F(UpdateToolTest, CtrlCDuringTheDownloadAnsweredNoLetsTheUpdateGoOn)
{
    bool asked = false;
    m_interrupt = [&asked] { return !asked; }; // Ctrl+C at the first look
    m_answer = [&](std::string const&) {
        asked = true;
        releaseController();
        return false;
    };
    EXPECT_EQ(run({"--simulate", "busy-forever", "update"}), 0);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0],
              "An update is currently in progress. Interrupting the update process may damage the "
              "device.\nDo you really want to quit ?");
    EXPECT_NE(m_out.str().find("The update goes on.\n"), std::string::npos);
    EXPECT_EQ(m_exitNow, -1);
    EXPECT_FALSE(m_controller->inDFUMode());
    EXPECT_EQ(m_controller->firmwareVersion(), 0x0020);
}

// Ctrl+C is always reported and answered yes, so the run ends with status 130. Because
// busy-forever still holds the worker, the exit hook also gets 130, and its releaseController call
// lets the abandoned worker end.
TEST_F(UpdateToolTest, CtrlCDuringTheDownloadAnsweredYesGivesTheUpdateUp)
{
    m_interrupt = [] { return true; };
    m_answer = [](std::string const&) { return true; };
    EXPECT_EQ(run({"--simulate", "busy-forever", "update"}), 130);
    EXPECT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_exitNow, 130) << "the worker was still downloading: the process ends at once";
    EXPECT_NE(m_out.str().find("The update was given up."), std::string::npos);
    EXPECT_EQ(m_out.str().find("successfully"), std::string::npos);
}
