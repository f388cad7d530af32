// The DFU client against the simulated Quillon Deckmate Q7: every path from
// finding the controller in application mode to its return with new firmware,
// and the faults a controller can show on the way.

#include "ScenarioTable.h"
#include "SimTestSupport.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/KnownIDs.h"
#include "BHL2/Logging.h"
#include "BHL2/Sim/DescriptorDevice.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"

#include <boost/thread/thread.hpp>
#include <glib.h>

#include <algorithm>
#include <atomic>

#include <cstring>
#include <sstream>

using namespace BV::BHL2;
using Sim::Q7Config;
using Sim::Q7Device;
using Testing::SimBusTest;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Testing::q7Image;
using Testing::SystemLog;

// One control request as the tests compare it: its name from Sim::requestName, its wValue (the
// block number for DNLOAD, the detach timeout for DETACH) and its wLength. The defaulted equality
// lets whole request sequences be compared with EXPECT_EQ.
struct tWire
{
    std::string name;
    std::uint16_t wValue;
    std::uint16_t wLength;
    bool operator==(tWire const&) const = default;
};

// Lets the test framework print a mismatching request as NAME(wValue,wLength).
std::ostream& operator<<(std::ostream& out, tWire const& w)
{
    return out << w.name << "(" << w.wValue << "," << w.wLength << ")";
}

// Fixture with one simulated controller on the bus of SimBusTest and one DFUDevice. waits(),
// clearWaits() and onWait() come from that base; the tests check the pauses they record.
class DFUTest : public SimBusTest
{
protected:
    // Plugs a controller and connects the device object to it as the upgrade
    // logic does (the DFU-mode filter of the table, then P + 2). The controller
    // of an earlier call is let go and unplugged first, so each row of a table
    // starts with a fresh one.
    void start(Q7Config config = {})
    {
        // The object lets go of its handle before the controller it points to leaves the bus, so
        // it never holds a handle to an unplugged device.
        m_device.disconnect();
        if (m_q7)
            m_bus->unplug(m_q7);
        m_q7 = Q7Device::create(std::move(config));
        m_bus->plug(m_q7);
        // The result is not checked here; each test asserts isConnected() or mode() afterwards.
        connectFromTable();
    }

    // A controller already in its loader (as an interrupted update leaves it),
    // taking blocks of `transferSize` bytes.
    static Q7Config inDFUMode(std::uint16_t transferSize)
    {
        Q7Config config;
        config.startInDFUMode = true;
        config.transferSize = transferSize;
        return config;
    }

    // Downloads the first `length` bytes of m_image; the last status in m_status.
    // (m_status is filled with a pattern first: a field the download leaves unset shows.)
    bool writeImage(std::uint32_t length)
    {
        std::memset(&m_status, 0x55, sizeof m_status);
        return m_device.writeImage(m_image.data(), length, m_status);
    }
    bool writeWholeImage() { return writeImage(static_cast<std::uint32_t>(m_image.size())); }

    bool connectFromTable() { return Testing::connectAsTheUpgradeLogic(m_device); }

    // True once the controller has been detached and the object reconnected to it in DFU mode, as
    // the mode() and interfaceNumber() checks of the first test show.
    bool resetIntoUpdateMode() { return Testing::resetAsTheUpgradeLogic(m_device); }

    // The DFU class and XMOS requests on the wire, without descriptor reads.
    std::vector<tWire> wire()
    {
        std::vector<tWire> out;
        // dfuRequests leaves out the descriptor reads, so the list holds only the conversation the
        // tests spell out. r.setup is the setup packet of each request.
        for (auto const& r : Sim::dfuRequests(m_q7->requestLog()))
            out.push_back({Sim::requestName(r.setup), r.setup.wValue, r.setup.wLength});
        return out;
    }

    // Only the DNLOAD requests, in order, including the final zero-length one that ends the
    // download.
    std::vector<tWire> dnloads()
    {
        std::vector<tWire> out;
        for (auto const& w : wire())
            if (w.name == "DNLOAD")
                out.push_back(w);
        return out;
    }

    // Null until the first start(); after that, the controller currently plugged.
    std::shared_ptr<Q7Device> m_q7;
    DFUDevice m_device;
    // The image the simulator accepts; some tests replace or damage it before writing.
    Bytes m_image = q7Image(); // the controller's own firmware image
    DFU::GetStatus m_status{};
};

} // namespace

// The path with a controller that detaches itself and tolerates manifestation: identity in
// application mode, reset into the loader, a full download with progress, return to the new
// firmware, and the exact request sequence.
TEST_F(DFUTest, FullUpdateWithDetachAndTolerantManifestation)
{
    Q7Config config;
    config.transferSize = 4096;
    start(config);
    ASSERT_TRUE(m_device.isConnected());
    EXPECT_EQ(m_device.mode(), eDFUModeAPP);
    EXPECT_EQ(m_device.interfaceNumber(), 1);
    EXPECT_EQ(m_device.attributes(),
              DFU::kAttrCanDnload | DFU::kAttrManifestationTolerant | DFU::kAttrWillDetach);
    // The wDetachTimeOut of 20 reappears as the wValue of both DETACH requests in the expected
    // sequence below.
    EXPECT_EQ(m_device.detachTimeOut(), 20);
    EXPECT_EQ(m_device.transferSize(), 4096);
    EXPECT_EQ(m_device.deviceInfo().productID, kQuillonDeckmateQ7ProductID);
    EXPECT_EQ(m_device.deviceInfo().versionNumber, 0x0010);
    EXPECT_EQ(m_device.deviceInfo().manufacturer, "Quillon");
    EXPECT_EQ(m_device.deviceInfo().product, "Deckmate Q7");
    EXPECT_EQ(m_device.deviceInfo().serialNumber, "Q7A1000042");

    ASSERT_TRUE(resetIntoUpdateMode());
    EXPECT_EQ(m_device.mode(), eDFUModeDFU);
    EXPECT_EQ(m_device.interfaceNumber(), 0);
    EXPECT_EQ(m_device.deviceInfo().productID, 0x1A72);
    // The reset asks for exactly one pause, of 2500 ms; clearing the list keeps the download's
    // pauses apart from it.
    EXPECT_EQ(waits(), std::vector<long long>{2500});
    clearWaits();

    // Progress comes once per block: with 4096-byte blocks the 393216-byte image (0x60000) takes
    // 96 blocks, so there are 96 calls and the last one reports the whole size.
    std::vector<std::uint32_t> progress;
    m_device.setProgressObserver([&](std::uint32_t sent, std::uint32_t total) {
        EXPECT_EQ(total, Sim::kQ7ImageSize);
        progress.push_back(sent);
    });
    ASSERT_TRUE(writeWholeImage());
    EXPECT_EQ(m_status.bStatus, DFU::OK);
    EXPECT_EQ(m_status.bState, DFU::dfuIDLE);
    EXPECT_EQ(m_q7->receivedImage(), m_image);
    ASSERT_EQ(progress.size(), 96u);
    EXPECT_EQ(progress.back(), Sim::kQ7ImageSize);
    // One 5 ms poll per block (capped at 1000 ms), then three 1 s manifestation periods.
    std::vector<long long> expectedWaits(96, 5);
    expectedWaits.insert(expectedWaits.end(), {1000, 1000, 1000});
    EXPECT_EQ(waits(), expectedWaits);

    // returnToAPPMode sends the second DETACH; after it the controller reports version 0x0020 when
    // connected again.
    ASSERT_TRUE(m_device.returnToAPPMode());
    m_device.disconnect();
    EXPECT_FALSE(m_q7->inDFUMode());
    EXPECT_EQ(m_q7->firmwareVersion(), 0x0020);
    ASSERT_TRUE(connectFromTable());
    EXPECT_EQ(m_device.mode(), eDFUModeAPP);
    EXPECT_EQ(m_device.deviceInfo().versionNumber, 0x0020);

    // The whole conversation, in order.
    std::vector<tWire> expected{{"DETACH", 20, 0}};
    // Each block is one DNLOAD numbered by its index and two GETSTATUS reads, the first finding
    // the controller busy. Number 96 is the zero-length DNLOAD that starts manifestation.
    for (std::uint16_t block = 0; block < 96; ++block) {
        expected.push_back({"DNLOAD", block, 4096});
        expected.push_back({"GETSTATUS", 0, 6}); // dfuDNBUSY
        expected.push_back({"GETSTATUS", 0, 6}); // dfuDNLOAD-IDLE
    }
    expected.insert(expected.end(), {{"DNLOAD", 96, 0},
                                     {"GETSTATE", 0, 1},  // dfuMANIFEST-SYNC
                                     {"GETSTATUS", 0, 6}, // -> dfuMANIFEST
                                     {"GETSTATE", 0, 1},  // still dfuMANIFEST
                                     {"GETSTATE", 0, 1},  // done: dfuMANIFEST-SYNC
                                     {"GETSTATUS", 0, 6}, // -> dfuIDLE
                                     {"GETSTATE", 0, 1},  // dfuIDLE
                                     {"GETSTATUS", 0, 6}, // OK
                                     {"DETACH", 20, 0}});
    EXPECT_EQ(wire(), expected);
    // wIndex carries the interface number: 0 for requests sent in DFU mode, 1 in application mode,
    // matching interfaceNumber() before and after the reset.
    for (auto const& r : Sim::dfuRequests(m_q7->requestLog()))
        EXPECT_EQ(r.setup.wIndex, r.dfuMode ? 0 : 1) << Sim::requestName(r.setup);
}

// Runs every row of the scenario table through a full upgrade over the simulated bus and compares
// the outcome. The second loop requires a row for every scenario the simulator defines, so a new
// scenario cannot go without an expected result.
TEST_F(DFUTest, EveryScenarioOfTheControllerGivesItsResult)
{
    Testing::SimBusTransport transport(m_bus);
    for (auto const& c : Testing::scenarioTable()) {
        auto const run = Testing::runUpgrade(transport, c);
        EXPECT_EQ(run.outcome, c.expected) << c.scenario;
    }
    for (auto const& s : Sim::scenarios())
        EXPECT_TRUE(std::any_of(Testing::scenarioTable().begin(), Testing::scenarioTable().end(),
                                [&](auto const& c) { return std::string(c.scenario) == s.name; }))
            << s.name << " has no expected result";
}

// The controller neither detaches itself nor tolerates manifestation. writeImage still succeeds:
// it ends in dfuMANIFEST-WAIT-RESET, with the object reconnected in application mode to version
// 0x0020 after a last pause of 10 s.
TEST_F(DFUTest, XMOSVariantWithNonTolerantManifestation)
{
    Q7Config config;
    config.willDetach = false;
    config.manifestationTolerant = false;
    start(config);
    ASSERT_EQ(m_device.mode(), eDFUModeAPP);
    ASSERT_TRUE(resetIntoUpdateMode());
    clearWaits();
    ASSERT_TRUE(writeWholeImage());
    EXPECT_EQ(m_status.bStatus, DFU::OK);
    EXPECT_EQ(m_status.bState, DFU::dfuMANIFEST_WAIT_RESET);
    // The device came back in normal mode and the object follows it there.
    EXPECT_TRUE(m_device.isConnected());
    EXPECT_EQ(m_device.mode(), eDFUModeAPP);
    EXPECT_EQ(m_device.deviceInfo().versionNumber, 0x0020);
    EXPECT_EQ(waits().back(), 10000);
    // Clearing the log isolates returnToAPPMode: on a controller already in application mode it
    // succeeds without sending anything.
    m_q7->clearRequestLog();
    EXPECT_TRUE(m_device.returnToAPPMode());
    EXPECT_TRUE(wire().empty()) << "a device in normal mode gets no request";
}

// Without self-detach the client resets the controller with the vendor reset requests both ways,
// each with wValue and wLength 0, and no DETACH appears.
TEST_F(DFUTest, XMOSRequestsOnTheWire)
{
    Q7Config config;
    config.willDetach = false;
    start(config);
    ASSERT_TRUE(resetIntoUpdateMode());
    EXPECT_TRUE(m_device.returnToAPPMode());
    auto const w = wire();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], (tWire{"XMOS_RESETINTODFU", 0, 0}));
    EXPECT_EQ(w[1], (tWire{"XMOS_RESETFROMDFU", 0, 0}));
    m_device.disconnect();
    EXPECT_TRUE(connectFromTable());
    EXPECT_EQ(m_device.mode(), eDFUModeAPP) << "nothing was downloaded: the old firmware runs";
}

// The stranger is plugged before ours and is already in DFU mode, so a search taking the first
// match would pick it. The serial number and the bus service show the object stayed with our
// controller.
TEST_F(DFUTest, ReconnectMatchesTheSerialNumber)
{
    // Another controller in DFU mode is attached too; only ours is taken.
    Q7Config stranger;
    stranger.serial = "Q7B0000001";
    stranger.startInDFUMode = true;
    m_bus->plug(Q7Device::create(stranger));
    start();
    ASSERT_EQ(m_device.mode(), eDFUModeAPP);
    ASSERT_TRUE(resetIntoUpdateMode());
    EXPECT_EQ(m_device.deviceInfo().serialNumber, "Q7A1000042");
    EXPECT_EQ(m_device.handle().service, m_bus->serviceOf(m_q7));

    // Already connected in DFU mode: no wait, no search.
    clearWaits();
    m_q7->clearRequestLog();
    EXPECT_TRUE(m_device.reconnectInDFUMode());
    EXPECT_TRUE(waits().empty());
    EXPECT_TRUE(m_q7->requestLog().empty());
}

// Three ways the controller can fail to come back after DFU_DETACH; in each, reconnectInDFUMode
// returns false and leaves the object disconnected.
TEST_F(DFUTest, ReconnectRefusesAnotherSerialAndAnAbsentDevice)
{
    struct
    {
        char const* what;
        void (*fault)(Q7Config&);
    } const cases[] = {
        {"other serial", [](Q7Config& c) { c.faults.serialAfterDetach = "Q7Z9999999"; }},
        {"never returns", [](Q7Config& c) { c.faults.neverReturnAfterDetach = true; }},
        // Back an hour later (18 s at this scale): never within the pause, however slow this machine.
        {"comes back too late", [](Q7Config& c) { c.reenumerationDelay = std::chrono::hours(1); }},
    };
    // scale lives for one iteration only, so each case runs with shrunk time and the scale ends
    // before the next case.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Q7Config config;
        c.fault(config);
        // Real time, shrunk: the device's delay and the client's pause scale alike.
        bv::waits::scoped_scale scale(0.005);
        start(config);
        ASSERT_TRUE(m_device.isConnected());
        EXPECT_TRUE(m_device.sendDFUDetach());
        EXPECT_FALSE(m_device.reconnectInDFUMode());
        EXPECT_FALSE(m_device.isConnected());
    }
}

// With an empty serial number there is nothing to match, yet the reset still finds the controller
// in DFU mode.
TEST_F(DFUTest, ReconnectWithoutSerialTakesTheFirstMatch)
{
    Q7Config config;
    config.serial = "";
    start(config);
    EXPECT_EQ(m_device.deviceInfo().serialNumber, "");
    ASSERT_TRUE(resetIntoUpdateMode());
    EXPECT_EQ(m_device.mode(), eDFUModeDFU);
}

// With 64-byte blocks the zero-length DNLOAD gets the number length / 64, rounded down: 10 bytes
// give 0, 192 give 3 after blocks 0 to 2, and 197 give 3 again, after a block 3 of 5 bytes.
TEST_F(DFUTest, BlockNumberingForTheThreeLengthCases)
{
    struct
    {
        char const* what;
        std::uint32_t length;
        std::vector<tWire> expected;
    } const cases[] = {
        {"shorter than a block", 10, {{"DNLOAD", 0, 10}, {"DNLOAD", 0, 0}}},
        {"whole blocks", 3 * 64, {{"DNLOAD", 0, 64}, {"DNLOAD", 1, 64}, {"DNLOAD", 2, 64}, {"DNLOAD", 3, 0}}},
        {"whole blocks and a partial one",
         3 * 64 + 5,
         {{"DNLOAD", 0, 64}, {"DNLOAD", 1, 64}, {"DNLOAD", 2, 64}, {"DNLOAD", 3, 5}, {"DNLOAD", 3, 0}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        start(inDFUMode(64));
        ASSERT_EQ(m_device.mode(), eDFUModeDFU);
        // Not the controller's image: it is refused when manifestation starts.
        EXPECT_FALSE(writeImage(c.length));
        EXPECT_EQ(m_status.bStatus, DFU::errVERIFY);
        EXPECT_EQ(m_status.bState, DFU::dfuERROR);
        EXPECT_EQ(dnloads(), c.expected);
        // The controller keeps exactly the bytes sent, the first `length` bytes of the image, even
        // though it refuses them at manifestation.
        EXPECT_EQ(m_q7->receivedImage(), Bytes(m_image.begin(), m_image.begin() + c.length));
    }
}

// Two refusals. An image from q7Image with other arguments than the default fails with errFILE and
// leaves the controller in dfuERROR. One with a damaged trailer is sent in full and then fails
// with errVERIFY.
TEST_F(DFUTest, ImagesTheControllerRefuses)
{
    start(inDFUMode(8000));
    m_image = q7Image(0x1234, kQuillonDeckmateQ7ProductID);
    EXPECT_FALSE(writeWholeImage());
    EXPECT_EQ(m_status.bStatus, DFU::errFILE);
    EXPECT_EQ(m_q7->state(), DFU::dfuERROR);

    // Without the trailer; after clearing the error the device takes a new download.
    start(inDFUMode(8000));
    m_image = q7Image();
    m_image[Sim::kQ7ImageTrailerOffset] = 'X';
    EXPECT_FALSE(writeWholeImage());
    EXPECT_EQ(m_status.bStatus, DFU::errVERIFY);
    EXPECT_EQ(dnloads().back(), (tWire{"DNLOAD", 49, 0})) << "0x60000 = 49 blocks of 8000 and 1216 bytes";
}

// Argument checks come before any transfer. A null image or a zero length gives errTARGET, with
// bState written to 0 over the pattern. A valid image sent in application mode gives errWRITE.
// None of the three sends a DNLOAD.
TEST_F(DFUTest, RefusedBeforeAnyTransfer)
{
    start();
    std::memset(&m_status, 0x55, sizeof m_status);
    EXPECT_FALSE(m_device.writeImage(nullptr, 100, m_status));
    EXPECT_EQ(m_status.bStatus, DFU::errTARGET);
    EXPECT_EQ(m_status.bState, 0);
    EXPECT_FALSE(writeImage(0));
    EXPECT_EQ(m_status.bStatus, DFU::errTARGET);
    EXPECT_FALSE(writeImage(100)) << "still in normal mode";
    EXPECT_EQ(m_status.bStatus, DFU::errWRITE);
    EXPECT_TRUE(dnloads().empty());
}

// A size of 0, or of 8192 and above, is refused before any request, with errUNKNOWN and exactly
// one system log line. Sizes of 8191 and 6 download the whole image without logging. busyPolls 0
// keeps the 65536 blocks of 6 bytes to two requests each.
TEST_F(DFUTest, TransferSizeLimits)
{
    SystemLog systemLog;
    struct
    {
        std::uint16_t size;
        bool accepted;
    } const cases[] = {{8192, false}, {0xFFFF, false}, {0, false}, {8191, true}, {6, true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        systemLog.clear();
        Q7Config config = inDFUMode(c.size);
        config.busyPolls = 0;
        start(config);
        ASSERT_EQ(m_device.transferSize(), c.size);
        EXPECT_EQ(writeWholeImage(), c.accepted);
        if (c.accepted) {
            auto const sent = dnloads();
            // Rounded-up block count: 393216 / 8191 is 48 with a rest of 48, so there are 49 data
            // blocks and 50 DNLOADs in all. 393216 / 6 is exactly 65536.
            std::uint32_t const blocks = Sim::kQ7ImageSize / c.size + (Sim::kQ7ImageSize % c.size ? 1 : 0);
            ASSERT_EQ(sent.size(), blocks + 1);
            EXPECT_EQ(sent.front().wLength, c.size);
            // Block numbers are 16 bits wide: 65536 blocks of 6 bytes end with number 0.
            EXPECT_EQ(sent.back().wValue, static_cast<std::uint16_t>(Sim::kQ7ImageSize / c.size));
            EXPECT_EQ(m_q7->firmwareVersion(), 0x0020);
            EXPECT_TRUE(systemLog.lines().empty());
        } else {
            EXPECT_EQ(m_status.bStatus, DFU::errUNKNOWN);
            EXPECT_TRUE(wire().empty());
            ASSERT_EQ(systemLog.lines().size(), 1u);
            EXPECT_EQ(systemLog.lines()[0],
                      "DFUDevice: Unsupported wTransferSize (" + std::to_string(c.size) + ")\n");
        }
    }
}

// Each busy reply leads to one pause of the reported bwPollTimeout, capped at 1000 ms; a timeout
// of 0 gives no pause at all. The 8000 bytes go in two 4000-byte blocks, so each list appears
// twice.
TEST_F(DFUTest, PollingFollowsThePollTimeoutUpToOneSecond)
{
    struct
    {
        std::uint32_t pollTimeout;
        std::uint32_t busyPolls;
        std::vector<long long> waitsPerBlock;
    } const cases[] = {
        {5000, 3, {1000, 1000, 1000}}, {1000, 1, {1000}}, {250, 2, {250, 250}}, {0, 4, {}},
        {0xFFFFFF, 1, {1000}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pollTimeout);
        Q7Config config = inDFUMode(4000);
        config.pollTimeout = c.pollTimeout;
        config.busyPolls = c.busyPolls;
        start(config);
        clearWaits();
        ASSERT_FALSE(writeImage(8000)); // two blocks, then refused
        std::vector<long long> expected = c.waitsPerBlock;
        expected.insert(expected.end(), c.waitsPerBlock.begin(), c.waitsPerBlock.end());
        EXPECT_EQ(waits(), expected);
        // Each block costs the DNLOAD, one GETSTATUS per busy reply and one that finds the
        // controller idle, so 2 + busyPolls; three more requests follow the two blocks. For
        // example, busyPolls 2 gives 2 * 4 + 3 = 11.
        EXPECT_EQ(wire().size(), 2 * (2 + c.busyPolls) + 3);
    }
}

// A controller busy for ever: its 5000 ms timeout becomes 1 s pauses, and unplugging it after the
// 25th pause ends the download in dfuDNBUSY.
TEST_F(DFUTest, BusyForeverIsPolledOncePerSecondUntilTheDeviceGoes)
{
    Q7Config config = inDFUMode(4096);
    config.pollTimeout = 5000;
    config.faults.busyForever = true;
    start(config);
    int polls = 0;
    onWait([&] {
        if (++polls == 25)
            m_bus->unplug(m_q7);
    });
    EXPECT_FALSE(writeWholeImage());
    EXPECT_EQ(waits(), std::vector<long long>(25, 1000));
    EXPECT_EQ(m_status.bState, DFU::dfuDNBUSY);
}

// The 120 s bound holds per block. 120 busy replies, each followed by a 1 s pause, still pass
// because the next reply is idle. A block still busy after 120 s of pauses is given up, whether
// that is 120 pauses of 1 s or 480 of 250 ms.
TEST_F(DFUTest, ABlockBusyForTwoMinutesIsGivenUp)
{
    SystemLog systemLog;
    struct
    {
        char const* what;
        std::uint32_t pollTimeout;
        std::uint32_t busyPolls; // per block
        bool busyForever;
        bool accepted;        // both blocks
        std::size_t waits;    // poll waits, both blocks together
        long long waitLength; // each
    } const cases[] = {
        // Each block busy for just under the bound: the bound is per block.
        {"119 s per block", 1000, 119, false, true, 2 * 119, 1000},
        {"120 s per block", 1000, 120, false, true, 2 * 120, 1000},
        {"busy for ever, polls of 1 s", 5000, 0, true, false, 120, 1000},
        {"busy for ever, polls of 250 ms", 250, 0, true, false, 480, 250},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        systemLog.clear();
        Q7Config config = inDFUMode(4000);
        config.pollTimeout = c.pollTimeout;
        config.busyPolls = c.busyPolls;
        config.faults.busyForever = c.busyForever;
        start(config);
        clearWaits();
        // Without a bound the test ends (and fails) when the device goes.
        int polls = 0;
        onWait([&] {
            if (++polls == 1000)
                m_bus->unplug(m_q7);
        });
        // Two blocks; the controller refuses so short an image afterwards.
        EXPECT_FALSE(writeImage(8000));
        EXPECT_EQ(waits(), std::vector<long long>(c.waits, c.waitLength));
        // Three DNLOADs are the two blocks and the zero-length end; a download given up sent block
        // 0 only.
        EXPECT_EQ(dnloads().size(), c.accepted ? 3u : 1u);
        if (c.accepted) {
            EXPECT_TRUE(systemLog.lines().empty());
        } else {
            EXPECT_EQ(m_status.bStatus, DFU::errUNKNOWN);
            EXPECT_EQ(m_status.bState, DFU::dfuDNBUSY);
            ASSERT_EQ(systemLog.lines().size(), 1u);
            EXPECT_EQ(systemLog.lines()[0],
                      "DFUDevice: the device stayed busy (dfuDNBUSY) with block 0 for 120 s; download given "
                      "up\n");
            // Aborting brings the controller back to its idle state.
            EXPECT_TRUE(m_device.sendDFUAbort());
            EXPECT_EQ(m_q7->state(), DFU::dfuIDLE);
        }
        // Clears the hook so the counter it captured by reference is not touched after this
        // iteration.
        onWait({});
    }
}

// Each fault hits block 3 of a four-block write (3 * 8000 + 100 bytes), so four DNLOADs go out;
// the last case sends the zero-length one as well. A bStatus of 0 shows the field was written over
// the 0x55 pattern.
TEST_F(DFUTest, FaultsDuringTheDownload)
{
    struct
    {
        char const* what;
        void (*fault)(Q7Config&);
        std::uint8_t bStatus;
        std::uint8_t bState;
        std::size_t dnloads; // DNLOAD requests sent
        bool abortWorks;     // what a following DFU_ABORT does
    } const cases[] = {
        {"stall at block 3", [](Q7Config& c) { c.faults.stallAtBlock = 3; }, 0, DFU::dfuDNLOAD_IDLE, 4,
         false},
        {"error status at block 3", [](Q7Config& c) { c.faults.errorAtBlock = 3; }, DFU::errWRITE,
         DFU::dfuERROR, 4, false},
        {"gone at block 3", [](Q7Config& c) { c.faults.disappearAtBlock = 3; }, 0, DFU::dfuDNLOAD_IDLE, 4,
         false},
        {"status reply of 5 bytes", [](Q7Config& c) { c.faults.shortStatusAtBlock = 3; }, 0, DFU::dfuDNBUSY,
         4, true},
        {"dfuDNLOAD-SYNC after a block",
         [](Q7Config& c) {
             c.faults.stateAtBlock = 3;
             c.faults.oddState = DFU::dfuDNLOAD_SYNC;
         },
         0, DFU::dfuDNLOAD_SYNC, 4, true},
        {"dfuIDLE after a block",
         [](Q7Config& c) {
             c.faults.stateAtBlock = 3;
             c.faults.oddState = DFU::dfuIDLE;
         },
         0, DFU::dfuIDLE, 4, true},
        {"no state after the last block", [](Q7Config& c) { c.faults.shortStateReplies = true; },
         DFU::errUNKNOWN, DFU::dfuDNLOAD_IDLE, 5, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Q7Config config = inDFUMode(8000);
        c.fault(config);
        start(config);
        EXPECT_FALSE(writeImage(3 * 8000 + 100));
        EXPECT_EQ(m_status.bStatus, c.bStatus);
        EXPECT_EQ(m_status.bState, c.bState);
        EXPECT_EQ(dnloads().size(), c.dnloads);
        EXPECT_TRUE(m_device.isConnected()) << "the caller aborts and returns it";
        EXPECT_EQ(m_device.sendDFUAbort(), c.abortWorks);
    }
}

// Routes destination stream 1 into a string, with report level 1 and the DFUDevice category
// allowed, so failed requests are logged. All three settings are set back at the end.
TEST_F(DFUTest, FailedRequestsAreTracedWhenAsked)
{
    std::ostringstream trace;
    std::ostream* saved = Logging::destinationStream[1];
    Logging::destinationStream[1] = &trace;
    Logging::__reportLevelAsUInt = 1;
    Logging::allowedCategories.insert("DFUDevice");

    Q7Config config = inDFUMode(4096);
    // A short status reply at block 0 makes DFU_GETSTATUS fail even though the transfer itself
    // reports success. After the unplug, DFU_ABORT fails with the bus's own status.
    config.faults.shortStatusAtBlock = 0;
    start(config);
    EXPECT_FALSE(writeImage(100));
    m_bus->unplug(m_q7);
    EXPECT_FALSE(m_device.sendDFUAbort());
    EXPECT_EQ(trace.str(), "DFUDevice: DFU_GETSTATUS failed with status 0x0 (success)\n"
                           "DFUDevice: DFU_ABORT failed with status 0xe00002c0 (no such device)\n");

    Logging::allowedCategories.clear();
    Logging::__reportLevelAsUInt = 2;
    Logging::destinationStream[1] = saved;
}

// Downloads started from application mode. With tolerant manifestation the client polls in 1 s
// periods; without it, it searches for the controller every 10 s, and the number of searches
// follows wDetachTimeOut: four for 20, two for 5. A controller keeping its old version still
// counts as success.
TEST_F(DFUTest, ManifestationOutcomes)
{
    struct
    {
        char const* what;
        bool tolerant;
        void (*fault)(Q7Config&);
        bool result;
        std::uint8_t bStatus;
        std::vector<long long> manifestWaits;
        std::uint16_t versionAfter;
    } const cases[] = {
        {"tolerant, fails",
         true,
         [](Q7Config& c) { c.faults.manifestationFails = true; },
         false,
         DFU::errUNKNOWN,
         {1000, 1000},
         0},
        {"non-tolerant, fails: searched at 10, 20, 30 s, given up at 40 s",
         false,
         [](Q7Config& c) { c.faults.manifestationFails = true; },
         false,
         DFU::errUNKNOWN,
         {10000, 10000, 10000, 10000},
         0},
        {"non-tolerant, old version",
         false,
         [](Q7Config& c) { c.faults.keepOldVersion = true; },
         true,
         DFU::OK,
         {10000},
         0x0010},
        {"tolerant, old version",
         true,
         [](Q7Config& c) { c.faults.keepOldVersion = true; },
         true,
         DFU::OK,
         {1000, 1000, 1000},
         0x0010},
        {"non-tolerant, other wDetachTimeOut",
         false,
         [](Q7Config& c) {
             c.faults.manifestationFails = true;
             c.detachTimeOut = 5;
         },
         false,
         DFU::errUNKNOWN,
         {10000, 10000},
         0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Q7Config config;
        config.manifestationTolerant = c.tolerant;
        config.transferSize = 8000;
        config.busyPolls = 0;
        c.fault(config);
        start(config);
        ASSERT_TRUE(resetIntoUpdateMode());
        clearWaits();
        EXPECT_EQ(writeWholeImage(), c.result);
        EXPECT_EQ(m_status.bStatus, c.bStatus);
        EXPECT_EQ(waits(), c.manifestWaits);
        // A good firmware runs again in normal mode; a broken one leaves the
        // controller in its loader, where the second search of the upgrade
        // logic finds it.
        bool const returned = m_device.returnToAPPMode();
        m_device.disconnect();
        ASSERT_TRUE(connectFromTable());
        if (c.result) {
            EXPECT_TRUE(returned);
            EXPECT_EQ(m_device.mode(), eDFUModeAPP);
            EXPECT_EQ(m_device.deviceInfo().versionNumber, c.versionAfter);
        } else {
            EXPECT_EQ(m_device.mode(), eDFUModeDFU);
        }
    }
}

// A manifestation that never ends is given up with errUNKNOWN after 300 one-second periods.
TEST_F(DFUTest, TolerantManifestationThatNeverEndsIsGivenUp)
{
    Q7Config config = inDFUMode(8000);
    config.faults.manifestationNeverEnds = true;
    start(config);
    EXPECT_FALSE(writeWholeImage());
    EXPECT_EQ(m_status.bStatus, DFU::errUNKNOWN);
    auto const w = waits();
    EXPECT_EQ(std::count(w.begin(), w.end(), 1000), 300) << "a bound of 300 one-second periods";
    auto const requests = wire();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), tWire{"GETSTATE", 0, 1}), 301)
        << "the state after the last block, then once per period";
}

// Single blocks through writeDFUData. A wLength above kMaxBlockSize is refused before any request.
// One valid block leaves the controller in dfuDNLOAD-IDLE, and DFU_ABORT brings it back to
// dfuIDLE.
TEST_F(DFUTest, AbortAndReturnFromAnInterruptedDownload)
{
    start(inDFUMode(1000));
    DFUClient::Payload payload;
    payload.wBlockNum = 0;
    payload.wLength = 1000;
    std::memcpy(payload.data, m_image.data(), 1000);
    payload.wLength = DFUClient::kMaxBlockSize + 1;
    EXPECT_FALSE(m_device.writeDFUData(payload, m_status)) << "longer than the payload record";
    EXPECT_TRUE(dnloads().empty());
    payload.wLength = 1000;
    ASSERT_TRUE(m_device.writeDFUData(payload, m_status));
    EXPECT_EQ(m_status.bState, DFU::dfuDNLOAD_IDLE);
    ASSERT_TRUE(m_device.sendDFUAbort());
    EXPECT_EQ(m_q7->state(), DFU::dfuIDLE);

    // Sent back: the download erased the old firmware, so the loader comes back.
    ASSERT_TRUE(m_device.returnToAPPMode());
    m_device.disconnect();
    ASSERT_TRUE(connectFromTable());
    EXPECT_EQ(m_device.mode(), eDFUModeDFU);
    EXPECT_EQ(m_device.deviceInfo().productID, 0x1A72);
    EXPECT_EQ(m_device.deviceInfo().serialNumber, "Q7A1000042");

    // And a whole download from there ends in normal mode with the new version.
    ASSERT_TRUE(writeWholeImage());
    ASSERT_TRUE(m_device.returnToAPPMode());
    m_device.disconnect();
    ASSERT_TRUE(connectFromTable());
    EXPECT_EQ(m_device.mode(), eDFUModeAPP);
    EXPECT_EQ(m_device.deviceInfo().versionNumber, 0x0020);
}

// A device with the controller's vendor and product IDs but no DFU interface: connecting succeeds
// with mode eDFUModeNone and a transfer size of 0, and the reset fails.
TEST_F(DFUTest, ControllerWithoutADFUInterfaceStaysConnected)
{
    Sim::DescriptorDevice::tDescriptors d;
    d.device =
        Sim::DescriptorDevice::makeDeviceDescriptor(kQuillonVendorID, kQuillonDeckmateQ7ProductID, 0x10);
    d.configuration = {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 1, 3, 0, 0, 0};
    auto plain = Sim::DescriptorDevice::create(d);
    m_bus->plug(plain);
    EXPECT_TRUE(connectFromTable()) << "connected, though not a DFU device";
    EXPECT_EQ(m_device.mode(), eDFUModeNone);
    EXPECT_EQ(m_device.transferSize(), 0);
    EXPECT_FALSE(resetIntoUpdateMode()) << "the detach is refused";
}

// The download runs on a second thread while the main thread pumps the default glib main context,
// so a USBDeviceFactory watching the bus sees the controller leave and come back.
TEST_F(DFUTest, DownloadOnAWorkerThreadWhileTheBusIsWatched)
{
    Q7Config config;
    config.manifestationTolerant = false;
    config.transferSize = 2048;
    start(config);
    ASSERT_TRUE(resetIntoUpdateMode());
    // The main thread keeps watching the bus while the worker downloads.
    USBDeviceFactory watcher;
    std::atomic<int> events{0};
    watcher.setCallbacks([&](auto const&, auto const&) { ++events; },
                         [&](auto const&, auto const&) { ++events; });
    ASSERT_TRUE(watcher.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, true));
    std::atomic<bool> ok{false};
    boost::thread worker([&] {
        ok = writeWholeImage();
        m_device.returnToAPPMode();
        m_device.disconnect();
    });
    // Joining with a 1 ms timeout keeps the main context turning in between. The second loop
    // drains events still pending after the worker ended, before the watcher is shut down.
    while (!worker.try_join_for(boost::chrono::milliseconds(1)))
        g_main_context_iteration(nullptr, FALSE);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    watcher.deInit();
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_q7->firmwareVersion(), 0x0020);
    EXPECT_GE(events.load(), 3) << "DFU-mode device present, left, back in normal mode";
}
