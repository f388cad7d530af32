// qdq7-update run in-process against the simulated controller: arguments and
// usage errors, status, every outcome of an update with its text and exit
// status, and Ctrl+C during the download.

#include "UpdateTool.h"
#include "UpdaterTestSupport.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/KnownIDs.h"
#include "BHL2/Sim/Q7Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace BV;
using BHL2::Sim::Q7Device;
using Testing::wireSummary;

namespace {

// The fixture provides host hooks for UpdateTool::run that record output, questions, download
// phases and exit requests instead of touching the terminal or the process.
class UpdateToolTest : public ::testing::Test
{
protected:
    UpdateToolTest()
    {
        m_host.out = &m_out;
        m_host.err = &m_err;
        // Each wait tick sleeps 1 ms, counts itself and reports Ctrl+C as m_interrupt says; with
        // no m_interrupt set, it never interrupts.
        m_host.waitTick = [this](std::chrono::steady_clock::duration) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++m_ticks;
            return m_interrupt && m_interrupt();
        };
        m_host.askYesNo = [this](std::string const& question) {
            m_questions.push_back(question);
            return m_answer(question);
        };
        // These hooks build a phase string; a full download gives "starting started over".
        m_host.downloadStarting = [this] { m_phases += "starting "; };
        m_host.workerStarted = [this] { m_phases += "started "; };
        m_host.downloadOver = [this] { m_phases += "over"; };
        // Here exitNow only records the status, so the test process keeps running with the
        // abandoned worker still alive.
        m_host.exitNow = [this](int status) {
            m_exitNow = status;
            // The test process goes on: let the abandoned worker end.
            releaseController();
        };
        // The controller created by --simulate is kept so that tests can read its wire traffic and
        // state after run returns.
        m_host.simulatedController = [this](std::shared_ptr<Q7Device> const& controller) {
            m_controller = controller;
        };
    }

    int run(std::vector<std::string> const& args) { return UpdateTool::run(args, m_host); }

    // Clearing busyForever lets a controller held busy answer again, so a worker waiting on it can
    // finish; m_controller must already be set.
    void releaseController()
    {
        auto config = m_controller->config();
        config.faults.busyForever = false;
        m_controller->configure(config);
    }

    // All protocol waits are scaled to zero for the fixture's life; tests that need timing declare
    // their own scoped_scale.
    bv::waits::scoped_scale m_scale{0.0};
    std::ostringstream m_out, m_err;
    UpdateTool::tHost m_host;
    std::function<bool()> m_interrupt;
    // By default every question is answered no.
    std::function<bool(std::string const&)> m_answer = [](std::string const&) { return false; };
    std::vector<std::string> m_questions;
    std::string m_phases;
    int m_ticks = 0;
    // -1 means exitNow was never called.
    int m_exitNow = -1;
    std::shared_ptr<Q7Device> m_controller;
};

char const* const kProduct = "Quillon Deckmate Q7";

// The simulated bus as the program may see a real one: the device nodes of one
// product id out of reach (a udev rule installed for the other mode only), so
// that such devices are listed but cannot be opened and the USB stack writes a
// warning of its own; or a controller that takes longer than usual to come
// back, missing from the next discovery passes.
class ShadedBus final : public BHL2::USBBackend
{
public:
    explicit ShadedBus(std::shared_ptr<BHL2::Sim::Bus> bus) : m_bus(std::move(bus)) {}

    // Devices whose product id matches the locked one are wrapped so that opening them fails.
    void lock(std::uint16_t productID) { m_locked = productID; }
    void hideFromNextPasses(int passes) { m_hiddenPasses = passes; }
    int passes() const { return m_passes; }

    static std::string message(std::uint16_t productID)
    {
        char ids[16];
        // Each id prints as four hex digits, e.g. "%04x:%04x" gives nine characters, well within
        // the 16-byte buffer.
        std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned(BHL2::kQuillonVendorID), unsigned(productID));
        return std::string("No permission to open the USB device ") + ids +
               " at /dev/bus/usb/001/009. A udev rule must grant you access to it.";
    }

    char const* name() const noexcept override { return "shaded"; }
    std::unique_ptr<BHL2::USBDeviceInterface> deviceInterface(std::uint32_t service) override
    {
        auto device = m_bus->deviceInterface(service);
        std::uint16_t vendorID = 0, productID = 0, version = 0;
        // A missing device, one with no cached identity, or one with another product id is passed
        // through unchanged.
        if (!device || !device->cachedIdentity(vendorID, productID, version) || productID != m_locked)
            return device;
        return std::make_unique<Locked>(std::move(device));
    }
    std::unique_ptr<BHL2::USBDeviceWatch> watch(BHL2::eUSBMatchClass matchClass, std::uint16_t vendorID,
                                                std::uint16_t productID, BHL2::USBDeviceSink& sink,
                                                bool keepWatching) override
    {
        // Each watch call counts as one discovery pass; a hidden pass returns an empty watch,
        // which reports no device.
        ++m_passes;
        if (m_hiddenPasses > 0) {
            --m_hiddenPasses;
            return std::make_unique<BHL2::USBDeviceWatch>();
        }
        return m_bus->watch(matchClass, vendorID, productID, sink, keepWatching);
    }

private:
    class Locked final : public BHL2::USBDeviceInterface
    {
    public:
        explicit Locked(std::unique_ptr<BHL2::USBDeviceInterface> device) : m_device(std::move(device)) {}
        bool cachedIdentity(std::uint16_t& vendorID, std::uint16_t& productID,
                            std::uint16_t& version) const override
        {
            return m_device->cachedIdentity(vendorID, productID, version);
        }
        // Opening writes a warning to the process's own stderr as a USB stack would, then gives
        // the permission text and status.
        BHL2::USBDevice::Status open(std::string& text) override
        {
            std::uint16_t vendorID = 0, productID = 0, version = 0;
            m_device->cachedIdentity(vendorID, productID, version);
            std::fprintf(stderr, "usb stack: warning: cannot open a device node\n");
            text = message(productID);
            return BHL2::USBDevice::kStatusNotPrivileged;
        }
        BHL2::USBDevice::Status deviceRequest(BHL2::USBDevice::Request&) override
        {
            return BHL2::USBDevice::kStatusNotPrivileged;
        }

    private:
        std::unique_ptr<BHL2::USBDeviceInterface> m_device;
    };

    std::shared_ptr<BHL2::Sim::Bus> m_bus;
    std::uint16_t m_locked = 0;
    int m_hiddenPasses = 0;
    int m_passes = 0;
};

std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    // Matches are counted without overlap; for example, "aaa" holds "aa" once.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string failureText(int error)
{
    return "An error occurred while updating your Quillon Deckmate Q7 (error " + std::to_string(error) +
           "). Please disconnect the Quillon Deckmate Q7, unpower it and quit the QDQ7 Updater. Then "
           "reconnect "
           "the Quillon Deckmate Q7, restart QDQ7 Updater and try performing the update again. Alternatively "
           "contact the BV Technical Support.\n";
}

} // namespace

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
        // An empty argument list is traced as "(none)".
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        m_out.str("");
        m_err.str("");
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_NE(m_out.str().find(c.out), std::string::npos) << m_out.str();
        EXPECT_NE(m_err.str().find(c.err), std::string::npos) << m_err.str();
        // Every usage error must also point to the help option.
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
    // Status only reads the controller, so its wire summary stays empty.
    EXPECT_EQ(wireSummary(*m_controller), "") << "status sends no DFU request";

    m_out.str("");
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
        EXPECT_EQ(run({"--simulate", "none", command}), 3);
        EXPECT_NE(m_err.str().find("no Quillon Deckmate Q7 was found"), std::string::npos) << m_err.str();
    }
}

TEST_F(UpdateToolTest, AControllerThatCannotBeOpenedIsExplainedOnce)
{
    std::uint16_t const normalID = BHL2::kQuillonDeckmateQ7ProductID;
    // The DFU-mode product id is derived from the normal-mode id, so locking it leaves the switch
    // possible but the controller unreachable after it.
    std::uint16_t const dfuID = BHL2::dfuModeProductID(normalID);
    struct tCase
    {
        char const* name;
        std::uint16_t locked;
        std::vector<std::string> args;
        int status;
        std::string told; // on the tool's error output
        char const* wire;
    };
    tCase const cases[] = {
        {"status, normal mode locked",
         normalID,
         {"status"},
         3,
         std::string("qdq7-update: a ") + kProduct +
             " was found but cannot be opened.\nprivilege violation: " + ShadedBus::message(normalID) + "\n",
         ""},
        {"update, normal mode locked",
         normalID,
         {"update"},
         3,
         std::string("qdq7-update: a ") + kProduct +
             " was found but cannot be opened.\nprivilege violation: " + ShadedBus::message(normalID) + "\n",
         ""},
        // Switched, but the node of the DFU mode is out of reach: the reason
        // follows the no-update-mode text.
        {"update, DFU mode locked",
         dfuID,
         {"update"},
         4,
         std::string("qdq7-update: the ") + kProduct +
             " in firmware update mode cannot be opened.\nprivilege violation: " + ShadedBus::message(dfuID) +
             "\n",
         "DETACH"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        m_out.str("");
        m_err.str("");
        auto bus = BHL2::Sim::Bus::create();
        auto controller = Q7Device::create();
        bus->plug(controller);
        auto shaded = std::make_shared<ShadedBus>(bus);
        shaded->lock(c.locked);
        // Setting usbBackend makes run use the shaded bus instead of a simulated controller from
        // --simulate.
        m_host.usbBackend = shaded;

        ::testing::internal::CaptureStderr();
        int const status = run(c.args);
        std::string const processStderr = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, c.status);
        std::string const err = m_err.str();
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        std::string const said = processStderr + err + m_out.str();
        // The permission reason must be told exactly once across process stderr, the tool's error
        // output and its normal output.
        EXPECT_EQ(occurrences(said, "No permission to open"), 1u) << said;
        EXPECT_EQ(occurrences(said, "usb stack: warning: cannot open a device node\n"), 1u)
            << "the USB stack's own lines are passed on\n"
            << said;
        EXPECT_EQ(err.find("Please connect"), std::string::npos) << "the controller is connected";
        EXPECT_EQ(wireSummary(*controller), c.wire);
        if (c.status == 4) {
            EXPECT_NE(m_out.str().find("failed to boot into firmware update mode"), std::string::npos);
        }
    }
}

TEST_F(UpdateToolTest, AfterTheDownloadTheSearchIsRetriedOnceAfterFiveSeconds)
{
    struct tCase
    {
        char const* name;
        // The first case hides both passes of the first search, so the retry's normal-mode pass
        // finds it: 3 passes. The second hides both searches: 4 passes and error 1.
        int hiddenPasses; // each search: the normal-mode pass, then the DFU-mode pass if needed
        int passes;
        int status;
        std::string lastLine;
    };
    tCase const cases[] = {
        {"back for the retry", 2, 3, 0,
         std::string("The firmware of your ") + kProduct + " was successfully updated.\n"},
        {"not back at all", 4, 4, 1, failureText(1)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        m_out.str("");
        auto bus = BHL2::Sim::Bus::create();
        auto controller = Q7Device::create();
        bus->plug(controller);
        auto shaded = std::make_shared<ShadedBus>(bus);
        m_host.usbBackend = shaded;
        int passesBefore = 0;
        std::chrono::steady_clock::time_point downloadOver;
        // The hook records the pass count and time when the download ends, then hides the
        // controller from the next passes.
        m_host.downloadOver = [&] {
            passesBefore = shaded->passes();
            downloadOver = std::chrono::steady_clock::now();
            shaded->hideFromNextPasses(c.hiddenPasses);
        };
        // Every wait a thousandth: the retry's 5 s become 5 ms.
        bv::waits::scoped_scale scale(0.001);

        EXPECT_EQ(run({"update"}), c.status);
        std::string const out = m_out.str();
        // At least 5 ms since the download ended shows the scaled 5-second wait before the retry
        // was taken.
        EXPECT_GE(std::chrono::steady_clock::now() - downloadOver, std::chrono::milliseconds(5));
        EXPECT_EQ(shaded->passes() - passesBefore, c.passes) << "two searches";
        EXPECT_EQ(occurrences(out, "Not found yet; trying again in 5 seconds ...\n"), 1u) << out;
        ASSERT_GE(out.size(), c.lastLine.size());
        EXPECT_EQ(out.substr(out.size() - c.lastLine.size()), c.lastLine) << out;
    }
}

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
        // Only cases that sent all 96 blocks check the stand-by text, the full progress line and
        // the phases.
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
    // With terminal set, the progress bar is redrawn with a carriage return instead of new lines.
    m_host.terminal = true;
    EXPECT_EQ(run({"--simulate", "update"}), 0);
    std::string const out = m_out.str();
    EXPECT_NE(out.find("\rDownloading  ["), std::string::npos);
    EXPECT_NE(out.find("########################################] 100%  393216 of 393216 bytes\n"
                       "Download complete."),
              std::string::npos)
        << out;
}

TEST_F(UpdateToolTest, CtrlCDuringTheDownloadAnsweredNoLetsTheUpdateGoOn)
{
    // Polls of 1 s take 10 ms: the bound on a busy block stays far away.
    bv::waits::scoped_scale scale(0.01);
    bool asked = false;
    // The first tick reports Ctrl+C; after the answer no further interrupt comes.
    m_interrupt = [&asked] { return !asked; }; // Ctrl+C at the first look
    m_answer = [&](std::string const&) {
        asked = true;
        // Answering no also frees the busy controller, so the held block completes and the update
        // can finish.
        releaseController();
        return false;
    };
    EXPECT_EQ(run({"--simulate=busy-forever:pollTimeout=1000", "update"}), 0);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0],
              "An update is currently in progress. Interrupting the update process may damage the "
              "device.\nDo you really want to quit ?");
    EXPECT_NE(m_out.str().find("The update goes on.\n"), std::string::npos);
    // exitNow untouched shows the program never had to abandon a running worker.
    EXPECT_EQ(m_exitNow, -1);
    EXPECT_FALSE(m_controller->inDFUMode());
    EXPECT_EQ(m_controller->firmwareVersion(), 0x0020);
}

TEST_F(UpdateToolTest, CtrlCDuringTheDownloadAnsweredYesAbortsItAndEndsEveryTime)
{
    bv::waits::scoped_scale scale(0.01);
    m_interrupt = [] { return true; };
    m_answer = [](std::string const&) { return true; };
    // Twenty rounds give the race between quitting and the worker many chances to show up.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        m_out.str("");
        m_questions.clear();
        EXPECT_EQ(run({"--simulate=busy-forever:pollTimeout=1000", "update"}), 130);
        EXPECT_EQ(m_questions.size(), 1u);
        EXPECT_EQ(m_exitNow, -1) << "the worker stopped by itself: nothing was abandoned";
        EXPECT_NE(m_out.str().find("The update was given up."), std::string::npos);
        EXPECT_EQ(m_out.str().find("successfully"), std::string::npos);
        // Quitting sends an abort after the first block, leaving the controller idle in DFU mode.
        EXPECT_EQ(wireSummary(*m_controller), "DETACH BLOCKS(1) ABORT");
        EXPECT_TRUE(m_controller->inDFUMode());
        EXPECT_EQ(m_controller->state(), BHL2::DFU::dfuIDLE);
    }
}
