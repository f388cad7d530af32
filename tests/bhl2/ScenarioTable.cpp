/*
 * Runs the updater's sequence against a simulated controller and records what it saw, so that one
 * table of expected outcomes can be checked on any transport. runUpgrade parses a scenario, plugs
 * its controller through the transport and installs a protocol-wait observer that records each
 * wait, may pull the controller out, and lets the transport catch up. It then connects, detaches,
 * downloads q7Image, returns the controller to application mode and searches again. The builders
 * appMode, updated, failed and notInUpdateMode compose the expected tOutcome of each row in
 * scenarioTable.
 */
#include "ScenarioTable.h"

#include "BHL2/ProtocolWaits.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"
#include "bv/waits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace BV::BHL2::Testing {

ControllerTransport::~ControllerTransport() = default;

// Byte 0 holds the name's length (10) and the name follows. The ids are stored high byte first, so
// vendor 0x1234 puts 0x12 at 0x20 and 0x34 at 0x21. Bytes 0x100 to 0x3FFF hold the low byte of i*7
// (i = 0x101 gives 0x707, so 0x07). The trailer goes at its fixed offset, and everything else
// stays 0xFF.
std::vector<std::uint8_t> q7Image(std::uint16_t vendorID, std::uint16_t productID)
{
    std::vector<std::uint8_t> image(Sim::kQ7ImageSize, 0xFF);
    image[0] = 10;
    std::memcpy(&image[1], "DeckmateQ7", 10);
    image[0x20] = static_cast<std::uint8_t>(vendorID >> 8);
    image[0x21] = static_cast<std::uint8_t>(vendorID & 0xFF);
    image[0x22] = static_cast<std::uint8_t>(productID >> 8);
    image[0x23] = static_cast<std::uint8_t>(productID & 0xFF);
    for (std::size_t i = 0x100; i < 0x4000; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    std::memcpy(&image[Sim::kQ7ImageTrailerOffset], Sim::kQ7ImageTrailer, 7);
    return image;
}

// std::hex is switched back to std::dec after each version, so the fields that follow print in
// decimal.
std::ostream& operator<<(std::ostream& out, tOutcome const& o)
{
    out << "{found " << o.found << ", mode " << int(o.mode) << ", version 0x" << std::hex << o.version
        << std::dec << ", serial \"" << o.serial << "\", offered " << o.offered << ", in update mode "
        << o.inUpdateMode << ", downloaded " << o.downloaded << ", bStatus " << int(o.bStatus)
        << ", found after " << o.foundAfter << ", mode after " << int(o.modeAfter) << ", version after 0x"
        << std::hex << o.versionAfter << std::dec << "}";
    return out;
}

namespace {

// The serial expected from a controller whose scenario sets none.
constexpr char const* kSerial = "Q7A1000042";

// Found in application mode with the old firmware.
tOutcome appMode()
{
    tOutcome o;
    o.found = true;
    o.mode = eDFUModeAPP;
    o.version = 0x0010;
    o.serial = kSerial;
    o.offered = true;
    return o;
}

// Takes the found state by value and adds a full update. versionAfter defaults to 0x0020, the
// lowest version for which runUpgrade offers no update.
tOutcome updated(tOutcome o, std::uint16_t versionAfter = 0x0020)
{
    o.inUpdateMode = true;
    o.downloaded = true;
    o.foundAfter = true;
    o.modeAfter = eDFUModeAPP;
    o.versionAfter = versionAfter;
    return o;
}

// The download failed; what is found afterwards.
tOutcome failed(std::uint8_t bStatus, bool foundAfter)
{
    // Starts from an old-firmware controller that reached DFU mode; downloaded stays false and
    // bStatus is whatever the failed download left.
    tOutcome o = appMode();
    o.inUpdateMode = true;
    o.bStatus = bStatus;
    o.foundAfter = foundAfter;
    // The download erased the old firmware: only the loader comes back.
    o.modeAfter = foundAfter ? eDFUModeDFU : eDFUModeNone;
    return o;
}

// The switch into DFU mode failed.
tOutcome notInUpdateMode(bool foundAfter)
{
    // The detach did not reach DFU mode; a controller found afterwards is still expected in DFU
    // mode.
    tOutcome o = appMode();
    o.foundAfter = foundAfter;
    o.modeAfter = foundAfter ? eDFUModeDFU : eDFUModeNone;
    return o;
}

// Example: a request with wValue 3 and wLength 1024 that stalled reads as its name followed by
// "(3,1024) stalled". Any result other than OK or stall reads "failed".
std::string wireText(Sim::tLoggedRequest const& r)
{
    std::string text = Sim::requestName(r.setup) + "(" + std::to_string(r.setup.wValue) + "," +
                       std::to_string(r.setup.wLength) + ")";
    if (r.result == Sim::eReply::eReplyStall)
        text += " stalled";
    else if (r.result != Sim::eReply::eReplyOK)
        text += " failed";
    return text;
}

} // namespace

// The first pass uses the filter's own product id. Only when that connects nothing does a second
// pass add 2 to it (0x1A70 becomes 0x1A72). Whether connect succeeded is read from isConnected,
// not from the callback.
bool connectAsTheUpgradeLogic(DFUDevice& device)
{
    USBDeviceFilter filter = USBDeviceDB::QuillonDeckmateQ7DFU;
    auto connect = [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { device.connect(h); };
    runDiscoveryPass(filter, connect);
    if (!device.isConnected()) {
        filter.productID = static_cast<std::uint16_t>(filter.productID + 2);
        runDiscoveryPass(filter, connect);
    }
    return device.isConnected();
}

// A device already in DFU mode counts at once. After a detach, a transfer size of 0 counts as
// failure even when the reconnect worked.
bool resetAsTheUpgradeLogic(DFUDevice& device)
{
    if (!device.isConnected())
        return false;
    if (device.mode() == eDFUModeDFU)
        return true;
    return device.sendDFUDetach() && device.reconnectInDFUMode() && device.transferSize() != 0;
}

// Built once, on the first call, and kept for the life of the program.
std::vector<tScenarioCase> const& scenarioTable()
{
    static std::vector<tScenarioCase> const s_table = [] {
        // Already at 0x0020, so nothing is offered, and the controller is found again unchanged.
        tOutcome current = appMode();
        current.version = 0x0020;
        current.offered = false;
        current.foundAfter = true;
        current.modeAfter = eDFUModeAPP;
        current.versionAfter = 0x0020;

        // Found directly in DFU mode at version 0. This is below 0x0020, so it is still offered,
        // and resetAsTheUpgradeLogic accepts it without a detach.
        tOutcome loader = appMode();
        loader.mode = eDFUModeDFU;
        loader.version = 0x0000;

        tOutcome none;

        // Found and switched to DFU mode, but the download failed with bStatus 0 and the
        // controller was never found again.
        tOutcome vanished = failed(0, false);
        // The 25 in the busy-forever row pulls the controller out at the 25th protocol wait.
        return std::vector<tScenarioCase>{
            {"old-firmware", updated(appMode())},
            {"current-firmware", current},
            {"xmos", updated(appMode())},
            {"non-tolerant", updated(appMode())},
            {"xmos-non-tolerant", updated(appMode())},
            {"dfu-mode", updated(loader)},
            {"stall-at-block", failed(DFU::OK, true)},
            {"error-at-block", failed(DFU::errWRITE, true)},
            {"disappear-at-block", vanished},
            {"wrong-length", failed(DFU::OK, true)},
            {"busy-forever", vanished, 25},
            {"never-returns", notInUpdateMode(false)},
            {"other-serial", notInUpdateMode(true)},
            {"manifestation-fails", failed(DFU::errUNKNOWN, true)},
            {"old-version-after", updated(appMode(), 0x0010)},
            {"none", none},
        };
    }();
    return s_table;
}

tRun runUpgrade(ControllerTransport& transport, tScenarioCase const& scenario)
{
    tRun run;
    Sim::Q7Config config;
    // A scenario that clears attach plugs no controller, so nothing is found and no requests are
    // logged.
    bool attach = true;
    std::string error;
    if (!Sim::parseScenario(scenario.scenario, config, attach, error)) {
        ADD_FAILURE() << error;
        return run;
    }
    std::shared_ptr<Sim::Q7Device> controller;
    if (attach) {
        controller = Sim::Q7Device::create(config);
        transport.plug(controller);
    }
    // Scales every protocol wait for the whole run. Both transports return 0, so the waits take no
    // time but still reach the observer.
    bv::waits::scoped_scale scale(transport.timeScale());
    // The observer records each wait before scaling, then pulls the controller out when the count
    // reaches unplugAfterWaits, and only then lets the transport catch up. The lists of waits
    // compared between transports depend on this order.
    ProtocolWaits::setObserver([&](std::chrono::milliseconds wait) {
        run.waits.push_back(wait.count());
        if (controller && run.waits.size() == scenario.unplugAfterWaits)
            transport.unplug(controller);
        transport.beforeWait();
    });

    tOutcome& o = run.outcome;
    DFUDevice device;
    o.found = connectAsTheUpgradeLogic(device);
    if (o.found) {
        o.mode = device.mode();
        o.version = device.deviceInfo().versionNumber;
        o.serial = device.deviceInfo().serialNumber;
        // Mirrors the upgrade logic: an update is offered only below 0x0020.
        o.offered = o.version < 0x0020;
    }
    if (o.offered) {
        o.inUpdateMode = resetAsTheUpgradeLogic(device);
        if (o.inUpdateMode) {
            std::vector<std::uint8_t> const image = q7Image();
            DFU::GetStatus status{};
            o.downloaded = device.writeImage(image.data(), static_cast<std::uint32_t>(image.size()), status);
            o.bStatus = status.bStatus;
            // After a failed download an abort is sent before the return to application mode.
            // Neither result is checked, since the second search tells what became of the
            // controller.
            if (!o.downloaded)
                device.sendDFUAbort();
            device.returnToAPPMode();
            device.disconnect();
            // The upgrade logic's pause after a download.
            ProtocolWaits::wait(std::chrono::milliseconds(5000));
        }
    }
    // Covers the paths on which no download ran, so the second search always starts from a
    // disconnected device.
    device.disconnect();
    o.foundAfter = connectAsTheUpgradeLogic(device);
    if (o.foundAfter) {
        o.modeAfter = device.mode();
        o.versionAfter = device.deviceInfo().versionNumber;
    }
    device.disconnect();
    // Cleared before the run's locals, which the observer captures by reference, go out of scope.
    ProtocolWaits::setObserver({});

    if (controller) {
        // Only the DFU class and vendor requests are kept, as text, so runs on different
        // transports can be compared line by line.
        for (auto const& r : Sim::dfuRequests(controller->requestLog()))
            run.wire.push_back(wireText(r));
        transport.unplug(controller);
    }
    return run;
}

} // namespace BV::BHL2::Testing
