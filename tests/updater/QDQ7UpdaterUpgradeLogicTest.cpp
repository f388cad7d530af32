// The upgrade logic against the simulated Quillon Deckmate Q7: every path of
// an update as the wizard drives it (result codes, the controller's final
// state, the requests on the wire), the worker's life (isUpdateRunning,
// applicationCloseRequest, the final wait) and teardown during a download.

#include "UpdaterTestSupport.h"

#include "BHL2/KnownIDs.h"
#include "FWL/QuillonDeckmateQ7.h"
#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"

#include <algorithm>
#include <memory>

using namespace BV;
using BHL2::Sim::Q7Config;
using BHL2::Sim::Q7Device;
using Testing::Gate;
using Testing::readCell;
using Testing::SimControllerTest;
using Testing::waitForResult;
using Testing::wireSummary;
using namespace std::chrono_literals;

namespace {

class UpgradeLogicTest : public SimControllerTest
{
protected:
    // The device read-out of the wizard.
    struct tReadOut
    {
        BHL2::USBDeviceInfo info;
        std::string installed;
        std::string available;
        bool updateAvailable = false;
    };

    tReadOut readOut()
    {
        tReadOut r;
        m_config->getDeviceInfo(r.info, r.installed, r.available, r.updateAvailable);
        return r;
    }

    // After a successful download, as the wizard does: the device search, once
    // more after the pause if needed, then the versions compared. 0 for the
    // success page, otherwise the error number of the failure page.
    int wizardCheckAfterDownload(int result)
    {
        if (result < 0)
            return result;
        if (!m_config->connectInNormalMode() && !m_config->connectInNormalMode())
            return result;
        tReadOut const after = readOut();
        return after.installed == after.available ? 0 : result;
    }

    std::unique_ptr<QDQ7UpdaterUpgradeLogic> m_logic = std::make_unique<QDQ7UpdaterUpgradeLogic>();
    std::unique_ptr<FirmwareUpdaterConfig> m_config = createQDQ7UpdaterConfig(*m_logic);
    int m_cell = 0;
};

struct tUpdateCase
{
    char const* name;
    std::function<void(Q7Config&)> configure;
    char const* wire;           // the DFU requests of reset and download
    int result;                 // stored by the worker
    bool backInApplicationMode; // where the controller ends up
    std::uint16_t finalVersion; // what its application reports then
    bool unplugAfterDownload;   // the controller does not come back
    int wizardError;            // 0: success page
};

std::ostream& operator<<(std::ostream& out, tUpdateCase const& c)
{
    return out << c.name;
}

class UpdatePaths : public UpgradeLogicTest, public ::testing::WithParamInterface<tUpdateCase>
{};

} // namespace

TEST_P(UpdatePaths, RunLikeTheWizard)
{
    tUpdateCase const& c = GetParam();
    Q7Config config;
    if (c.configure)
        c.configure(config);
    auto q7 = plug(config);

    ASSERT_TRUE(m_config->connectInNormalMode());
    tReadOut const before = readOut();
    EXPECT_TRUE(before.updateAvailable);
    EXPECT_EQ(before.available, "0.2.0");
    ASSERT_TRUE(m_config->resetIntoUpdateMode());
    EXPECT_TRUE(q7->inDFUMode());

    // Whatever the outcome, the result follows the 5 s pause after the
    // controller was let go.
    std::atomic<int> finalWaits{0};
    std::atomic<bool> connectedAtFinalWait{true};
    std::atomic<int> cellAtFinalWait{-99};
    onWait([&](std::chrono::milliseconds wait) {
        if (wait == 5000ms) {
            ++finalWaits;
            connectedAtFinalWait = m_logic->device().isConnected();
            cellAtFinalWait = readCell(m_cell);
        }
    });
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    int const result = waitForResult(m_cell);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(finalWaits, 1);
    EXPECT_FALSE(connectedAtFinalWait);
    EXPECT_EQ(cellAtFinalWait, 0);
    {
        // The worker ends right after its store: joined within the bound.
        bv::waits::scoped_scale scale(20000.0);
        EXPECT_FALSE(m_config->isUpdateRunning());
    }
    EXPECT_FALSE(m_logic->device().isConnected()) << "the worker disconnects in every case";
    EXPECT_EQ(wireSummary(*q7), c.wire);

    m_bus->pump();
    EXPECT_EQ(!q7->inDFUMode(), c.backInApplicationMode);
    if (c.backInApplicationMode) {
        EXPECT_EQ(q7->firmwareVersion(), c.finalVersion);
    }
    if (c.result == 1 && !c.unplugAfterDownload && c.finalVersion == FWL::kQuillonDeckmateQ7BCDVersion) {
        auto const image = FWL::QuillonDeckmateQ7();
        EXPECT_TRUE(std::ranges::equal(q7->receivedImage(), image))
            << "the controller got the image as linked";
    }

    if (c.unplugAfterDownload)
        m_bus->unplug(q7);
    EXPECT_EQ(wizardCheckAfterDownload(result), c.wizardError);
}

INSTANTIATE_TEST_SUITE_P(
    Controllers, UpdatePaths,
    ::testing::Values(tUpdateCase{"DetachTolerant", nullptr, "DETACH BLOCKS(96) DNLOAD0 MANIFEST DETACH", 1,
                                  true, 0x0020, false, 0},
                      tUpdateCase{"XMOSTolerant", [](Q7Config& c) { c.willDetach = false; },
                                  "XMOS_RESETINTODFU BLOCKS(96) DNLOAD0 MANIFEST XMOS_RESETFROMDFU", 1, true,
                                  0x0020, false, 0},
                      // A controller that reboots to manifest is found again by the DFU
                      // client in application mode: nothing is sent to return it.
                      tUpdateCase{"DetachNonTolerant", [](Q7Config& c) { c.manifestationTolerant = false; },
                                  "DETACH BLOCKS(96) DNLOAD0 MANIFEST", 1, true, 0x0020, false, 0},
                      tUpdateCase{"XMOSNonTolerant",
                                  [](Q7Config& c) {
                                      c.willDetach = false;
                                      c.manifestationTolerant = false;
                                  },
                                  "XMOS_RESETINTODFU BLOCKS(96) DNLOAD0 MANIFEST", 1, true, 0x0020, false, 0},
                      tUpdateCase{"SmallBlocks", [](Q7Config& c) { c.transferSize = 1000; },
                                  "DETACH BLOCKS(394) DNLOAD0 MANIFEST DETACH", 1, true, 0x0020, false, 0},
                      // The download fails: abort, back to application mode, disconnected. A
                      // controller whose old firmware the download erased comes back in its
                      // loader, one that kept it in its application with the old version.
                      tUpdateCase{"StallAtBlockErased", [](Q7Config& c) { c.faults.stallAtBlock = 10; },
                                  "DETACH BLOCKS(10) DNLOAD! ABORT DETACH", -2, false, 0, false, -2},
                      tUpdateCase{"ShortStatusKeepsFirmware",
                                  [](Q7Config& c) {
                                      c.faults.shortStatusAtBlock = 10;
                                      c.firmwareErasedByDownload = false;
                                  },
                                  "DETACH BLOCKS(11) ABORT DETACH", -2, true, 0x0010, false, -2},
                      tUpdateCase{"ErrorAtLastBlock", [](Q7Config& c) { c.faults.errorAtBlock = 95; },
                                  "DETACH BLOCKS(96) ABORT DETACH", -2, false, 0, false, -2},
                      tUpdateCase{"ManifestationFails",
                                  [](Q7Config& c) { c.faults.manifestationFails = true; },
                                  "DETACH BLOCKS(96) DNLOAD0 MANIFEST ABORT DETACH", -2, false, 0, false, -2},
                      // The download succeeded but the check after it fails: error 1.
                      tUpdateCase{"OldVersionAfterwards", [](Q7Config& c) { c.faults.keepOldVersion = true; },
                                  "DETACH BLOCKS(96) DNLOAD0 MANIFEST DETACH", 1, true, 0x0010, false, 1},
                      tUpdateCase{"DoesNotComeBack", nullptr, "DETACH BLOCKS(96) DNLOAD0 MANIFEST DETACH", 1,
                                  true, 0x0020, true, 1}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(UpgradeLogicTest, ControllerLeftInDFUModeIsFoundByTheSecondPassAndNeedsNoDetach)
{
    Q7Config config;
    config.startInDFUMode = true;
    auto q7 = plug(config);

    ASSERT_TRUE(m_config->connectInNormalMode());
    EXPECT_EQ(m_logic->device().mode(), BHL2::eDFUModeDFU);
    tReadOut const before = readOut();
    EXPECT_EQ(before.info.productID, BHL2::dfuModeProductID(BHL2::kQuillonDeckmateQ7ProductID));
    EXPECT_EQ(before.installed, "0.0.0");
    EXPECT_TRUE(before.updateAvailable);

    ASSERT_TRUE(m_config->resetIntoUpdateMode());
    EXPECT_EQ(wireSummary(*q7), "") << "no detach for a controller already in DFU mode";

    ASSERT_TRUE(m_config->performUpdate(m_cell));
    EXPECT_EQ(waitForResult(m_cell), 1);
    EXPECT_EQ(wireSummary(*q7), "BLOCKS(96) DNLOAD0 MANIFEST DETACH");
    EXPECT_EQ(wizardCheckAfterDownload(1), 0);
    EXPECT_FALSE(q7->inDFUMode());
}

TEST_F(UpgradeLogicTest, ResetIntoUpdateModeFailures)
{
    struct tCase
    {
        char const* name;
        std::function<void(Q7Config&)> configure;
        bool unplugBeforeReset;
        char const* wire;
    };
    tCase const cases[] = {
        {"detach request fails", nullptr, true, ""},
        {"never comes back", [](Q7Config& c) { c.faults.neverReturnAfterDetach = true; }, false, "DETACH"},
        {"comes back as another controller", [](Q7Config& c) { c.faults.serialAfterDetach = "Q7Z0000001"; },
         false, "DETACH"},
        {"XMOS reset, never comes back",
         [](Q7Config& c) {
             c.willDetach = false;
             c.faults.neverReturnAfterDetach = true;
         },
         false, "XMOS_RESETINTODFU"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        QDQ7UpdaterUpgradeLogic logic;
        auto config = createQDQ7UpdaterConfig(logic);
        Q7Config q7Config;
        if (c.configure)
            c.configure(q7Config);
        auto q7 = plug(q7Config);
        ASSERT_TRUE(config->connectInNormalMode());
        if (c.unplugBeforeReset)
            m_bus->unplug(q7);
        EXPECT_FALSE(config->resetIntoUpdateMode());
        EXPECT_EQ(wireSummary(*q7), c.wire);
        // The wizard's RETRY: nothing in update mode, the download is refused.
        EXPECT_FALSE(config->connectInUpdateMode());
        int cell = 7;
        EXPECT_FALSE(config->performUpdate(cell));
        EXPECT_EQ(cell, -1);
        m_bus->unplug(q7);
    }
}

TEST_F(UpgradeLogicTest, RetryAfterPowerCyclingIntoDFUModeConnectsInUpdateMode)
{
    Q7Config config;
    config.faults.neverReturnAfterDetach = true;
    auto q7 = plug(config);
    ASSERT_TRUE(m_config->connectInNormalMode());
    ASSERT_FALSE(m_config->resetIntoUpdateMode());

    // The user power-cycles the controller into its loader.
    m_bus->unplug(q7);
    Q7Config dfu;
    dfu.startInDFUMode = true;
    auto loader = plug(dfu);
    EXPECT_TRUE(m_config->connectInUpdateMode());
    EXPECT_EQ(m_logic->device().mode(), BHL2::eDFUModeDFU);
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    EXPECT_EQ(waitForResult(m_cell), 1);
    EXPECT_EQ(wireSummary(*loader), "BLOCKS(96) DNLOAD0 MANIFEST DETACH");
}

TEST_F(UpgradeLogicTest, RefusedStartStoresMinusOneWithoutAWorker)
{
    int cell = 5;
    EXPECT_FALSE(m_config->performUpdate(cell)) << "no controller";
    EXPECT_EQ(cell, -1);

    auto q7 = plug();
    ASSERT_TRUE(m_config->connectInNormalMode());
    cell = 5;
    EXPECT_FALSE(m_config->performUpdate(cell)) << "controller in application mode";
    EXPECT_EQ(cell, -1);
    EXPECT_FALSE(m_config->isUpdateRunning());
    EXPECT_EQ(wireSummary(*q7), "");
}

TEST_F(UpgradeLogicTest, WorkerStoresMinusOneForADeviceNotInDFUMode)
{
    auto q7 = plug();
    ASSERT_TRUE(m_config->connectInNormalMode());
    int cell = 0;
    m_logic->flashFirmwares(cell);
    EXPECT_EQ(cell, -1);
    EXPECT_EQ(wireSummary(*q7), "");
    EXPECT_TRUE(m_logic->device().isConnected()) << "nothing was done to the controller";
}

TEST_F(UpgradeLogicTest, GetDeviceInfoFormatsAndComparesTheRawVersion)
{
    struct tCase
    {
        std::uint16_t version;
        char const* installed;
        bool updateAvailable;
    };
    tCase const cases[] = {{0x0010, "0.1.0", true},  {0x001F, "0.1.15", true}, {0x0020, "0.2.0", false},
                           {0x0021, "0.2.1", false}, {0x0100, "1.0.0", false}, {0x0103, "1.0.3", false},
                           {0x0110, "1.1.0", false}, {0x0000, "0.0.0", true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.installed);
        QDQ7UpdaterUpgradeLogic logic;
        Q7Config config;
        config.version = c.version;
        config.serial = "SN-" + std::to_string(c.version);
        auto q7 = plug(config);
        ASSERT_TRUE(logic.connectInNormalMode());
        BHL2::USBDeviceInfo info;
        std::string installed, available;
        bool updateAvailable = !c.updateAvailable;
        logic.getDeviceInfo(info, installed, available, updateAvailable);
        EXPECT_EQ(installed, c.installed);
        EXPECT_EQ(available, "0.2.0");
        EXPECT_EQ(updateAvailable, c.updateAvailable);
        EXPECT_EQ(info.versionNumber, c.version);
        EXPECT_EQ(info.serialNumber, config.serial);
        EXPECT_EQ(info.vendorID, BHL2::kQuillonVendorID);
        EXPECT_EQ(info.manufacturer, "Quillon");
        m_bus->unplug(q7);
    }
}

TEST_F(UpgradeLogicTest, GetDeviceInfoWithoutAControllerSetsOnlyTheOffer)
{
    BHL2::USBDeviceInfo info;
    info.versionNumber = 0x0110;
    info.serialNumber = "kept";
    std::string installed = "untouched";
    std::string available;
    bool updateAvailable = true;
    m_config->getDeviceInfo(info, installed, available, updateAvailable);
    EXPECT_EQ(available, "0.2.0");
    EXPECT_EQ(installed, "untouched");
    EXPECT_EQ(info.versionNumber, 0);
    EXPECT_EQ(info.serialNumber, "kept");
    EXPECT_FALSE(updateAvailable);
    EXPECT_FALSE(m_config->connectInNormalMode());
}

// A controller in DFU mode whose download the test can hold at a block.
class WorkerTest : public UpgradeLogicTest
{
protected:
    WorkerTest()
    {
        Q7Config config;
        config.startInDFUMode = true;
        m_q7 = plug(config);
        EXPECT_TRUE(m_config->connectInNormalMode());
        m_logic->setProgressObserver([this](std::uint32_t sent, std::uint32_t) {
            if (sent == 10 * 4096) {
                m_atBlock.open();
                m_holdBlock.wait();
            }
        });
    }
    ~WorkerTest() override
    {
        m_holdBlock.open();
        m_holdFinalWait.open();
    }

    // Polls as the application would, until the worker has been joined.
    void waitUntilWorkerEnds()
    {
        auto const deadline = std::chrono::steady_clock::now() + 60s;
        while (m_config->isUpdateRunning()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker never ended";
            std::this_thread::sleep_for(1ms);
        }
    }

    // Holds the worker at the start of its final wait.
    void holdTheFinalWait()
    {
        onWait([this](std::chrono::milliseconds wait) {
            if (wait == 5000ms) {
                m_inFinalWait.open();
                m_holdFinalWait.wait();
            }
        });
    }

    std::shared_ptr<Q7Device> m_q7;
    Gate m_atBlock, m_holdBlock, m_inFinalWait, m_holdFinalWait;
};

TEST_F(WorkerTest, ResultIsStoredOnlyAfterTheFinalWaitThatFollowsReturnAndDisconnect)
{
    bool connectedAtWait = true;
    std::string wireAtWait;
    int cellAtWait = -99;
    onWait([&](std::chrono::milliseconds wait) {
        if (wait == 5000ms) {
            connectedAtWait = m_logic->device().isConnected(); // on the worker itself
            wireAtWait = wireSummary(*m_q7);
            cellAtWait = readCell(m_cell);
        }
    });
    m_holdBlock.open();
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    EXPECT_EQ(waitForResult(m_cell), 1);
    EXPECT_FALSE(connectedAtWait);
    EXPECT_EQ(wireAtWait, "BLOCKS(96) DNLOAD0 MANIFEST DETACH");
    EXPECT_EQ(cellAtWait, 0);
}

TEST_F(WorkerTest, IsUpdateRunningWaitsBoundedAndJoins)
{
    EXPECT_FALSE(m_config->isUpdateRunning()) << "no worker yet";
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_atBlock.wait();
    {
        // 500 ms shrunk to 10 ms: the worker is held, so the answer is "running",
        // given only after the whole bound.
        bv::waits::scoped_scale scale(0.02);
        auto const start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_config->isUpdateRunning());
        EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
        EXPECT_EQ(readCell(m_cell), 0);
    }
    m_holdBlock.open();
    EXPECT_EQ(waitForResult(m_cell), 1);
    waitUntilWorkerEnds();
    EXPECT_FALSE(m_config->isUpdateRunning()) << "joined: nothing left to wait for";
}

TEST_F(WorkerTest, ASecondDownloadIsRefusedWhileTheFirstRuns)
{
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_atBlock.wait();
    int second = 3;
    EXPECT_FALSE(m_config->performUpdate(second));
    EXPECT_EQ(second, -1);
    m_holdBlock.open();
    EXPECT_EQ(waitForResult(m_cell), 1);
    EXPECT_EQ(wireSummary(*m_q7), "BLOCKS(96) DNLOAD0 MANIFEST DETACH") << "one download only";
}

TEST_F(WorkerTest, CloseRequestDuringTheFinalWaitLeavesTheCellAtZero)
{
    holdTheFinalWait();
    m_holdBlock.open();
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_inFinalWait.wait();
    m_config->applicationCloseRequest(); // the worker is held: it gets interrupted
    m_holdFinalWait.open();
    bv::waits::scoped_scale scale(20000.0);
    EXPECT_FALSE(m_config->isUpdateRunning()) << "the interrupted wait ends the worker";
    EXPECT_EQ(readCell(m_cell), 0);
    EXPECT_FALSE(m_q7->inDFUMode()) << "the controller was returned before the wait";
}

TEST_F(WorkerTest, CloseRequestDuringTheDownloadStopsItAtItsNextWaitWithAnAbort)
{
    std::atomic<bool> finalWait{false};
    onWait([&](std::chrono::milliseconds wait) { finalWait = finalWait || wait == 5000ms; });
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_atBlock.wait();
    {
        // The worker is held: the request gives it the whole bound (500 ms shrunk
        // to 10 ms) before asking it to stop.
        bv::waits::scoped_scale scale(0.02);
        auto const start = std::chrono::steady_clock::now();
        m_config->applicationCloseRequest();
        EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
    }
    m_holdBlock.open();
    waitUntilWorkerEnds();
    EXPECT_EQ(readCell(m_cell), 0);
    // The block in progress is finished up to its status poll; its wait is
    // where the download stops.
    EXPECT_EQ(wireSummary(*m_q7), "BLOCKS(11) ABORT");
    EXPECT_FALSE(finalWait) << "a download given up skips the final wait";
    EXPECT_FALSE(m_logic->device().isConnected());
    m_bus->pump();
    EXPECT_TRUE(m_q7->inDFUMode());
    EXPECT_EQ(m_q7->state(), BHL2::DFU::dfuIDLE) << "resting in DFU mode, ready for the next start";
}

TEST_F(WorkerTest, CloseRequestAfterTheWorkerEndedJoinsIt)
{
    m_holdBlock.open();
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    EXPECT_EQ(waitForResult(m_cell), 1);
    {
        // The worker ends right after its store: joined within the bound, not
        // asked to stop.
        bv::waits::scoped_scale scale(20000.0);
        m_config->applicationCloseRequest();
    }
    EXPECT_FALSE(m_config->isUpdateRunning());
    EXPECT_EQ(readCell(m_cell), 1);
    m_config->applicationCloseRequest(); // no worker: no effect
}

TEST_F(WorkerTest, DestroyingTheLogicDuringTheDownloadStopsItAtItsNextWait)
{
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_atBlock.wait();
    std::thread release([this] {
        std::this_thread::sleep_for(20ms);
        m_holdBlock.open();
    });
    m_config.reset();
    m_logic.reset(); // the worker still holds block 10
    release.join();
    EXPECT_EQ(readCell(m_cell), 0) << "a download given up by teardown stores nothing";
    EXPECT_EQ(wireSummary(*m_q7), "BLOCKS(11) ABORT");
    m_bus->pump();
    EXPECT_TRUE(m_q7->inDFUMode());
    EXPECT_EQ(m_q7->state(), BHL2::DFU::dfuIDLE);
}

TEST_F(WorkerTest, DestroyingTheLogicDuringTheFinalWaitEndsIt)
{
    holdTheFinalWait();
    m_holdBlock.open();
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    m_inFinalWait.wait();
    std::thread release([this] {
        std::this_thread::sleep_for(20ms);
        m_holdFinalWait.open();
    });
    bv::waits::scoped_scale scale(20000.0); // the wait would last a day
    m_config.reset();
    m_logic.reset();
    release.join();
    EXPECT_EQ(readCell(m_cell), 0);
}

// The desktop program's quit path while a controller stays busy: the question
// (isUpdateRunning), Yes (applicationCloseRequest), then teardown. The worker
// stops at its next poll wait and aborts the download, every time, and the
// next start finds the controller in DFU mode and updates it.
TEST_F(UpgradeLogicTest, QuittingDuringABusyDownloadAbortsItAndEndsTheWorkerEveryTime)
{
    // Polls of 1 s take 10 ms; the 500 ms joins 5 ms.
    bv::waits::scoped_scale scale(0.01);
    Q7Config config;
    config.startInDFUMode = true;
    config.pollTimeout = 1000;
    config.faults.busyForever = true;
    std::shared_ptr<Q7Device> q7; // set before each worker starts
    int polls = 0;                // on the worker
    onWait([&](std::chrono::milliseconds wait) {
        // Without the interruption the worker would poll on: the controller
        // then leaves, which ends it (and fails the checks below).
        if (wait == 1000ms && ++polls == 100)
            m_bus->unplug(q7);
    });
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        polls = 0;
        q7 = plug(config);
        auto logic = std::make_unique<QDQ7UpdaterUpgradeLogic>();
        auto callbacks = createQDQ7UpdaterConfig(*logic);
        ASSERT_TRUE(callbacks->connectInNormalMode());
        int cell = 0;
        ASSERT_TRUE(callbacks->performUpdate(cell));
        EXPECT_TRUE(callbacks->isUpdateRunning());
        callbacks->applicationCloseRequest();
        callbacks.reset();
        logic.reset(); // joins the worker
        EXPECT_EQ(readCell(cell), 0);
        EXPECT_EQ(wireSummary(*q7), "BLOCKS(1) ABORT");
        m_bus->pump();
        EXPECT_TRUE(q7->inDFUMode());
        EXPECT_EQ(q7->state(), BHL2::DFU::dfuIDLE);
        if (round + 1 < 30) {
            m_bus->unplug(q7);
            continue;
        }
        // The next start: found in DFU mode, no detach, updated.
        onWait({});
        auto relieved = q7->config();
        relieved.faults.busyForever = false;
        q7->configure(relieved);
        ASSERT_TRUE(m_config->connectInNormalMode());
        ASSERT_TRUE(m_config->resetIntoUpdateMode());
        ASSERT_TRUE(m_config->performUpdate(m_cell));
        EXPECT_EQ(waitForResult(m_cell), 1);
        m_bus->pump();
        EXPECT_EQ(q7->firmwareVersion(), 0x0020);
    }
}

// The main thread may look at the device (the command-line tool describes it,
// the wizard asks whether it is connected) while the worker downloads and,
// with a controller that reboots to manifest, reconnects it: every read goes
// through the device's lock (the tsan preset checks this test for races).
TEST_F(UpgradeLogicTest, TheDeviceStateCanBeReadWhileTheWorkerReconnects)
{
    Q7Config config;
    config.startInDFUMode = true;
    config.manifestationTolerant = false;
    auto q7 = plug(config);
    ASSERT_TRUE(m_config->connectInNormalMode());
    ASSERT_TRUE(m_config->performUpdate(m_cell));
    // Read at least once: on a loaded machine the worker may finish before a
    // while loop's first test.
    do {
        BHL2::DFUDevice const& device = m_logic->device();
        if (device.isConnected() && device.mode() != BHL2::eDFUModeNone)
            (void)device.deviceInfo().productID;
        (void)device.transferSize();
    } while (readCell(m_cell) == 0);
    EXPECT_EQ(readCell(m_cell), 1);
    EXPECT_FALSE(m_logic->device().isConnected());
    // Reconnected in application mode during manifestation, before the end.
    EXPECT_EQ(m_logic->device().deviceInfo().productID, BHL2::kQuillonDeckmateQ7ProductID);
}
