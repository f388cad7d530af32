// The libusb half of the USB library at the kernel's USB interface: the
// simulated controller served through an emulated sysfs and usbdevfs
// (umockdev) and driven by our libusb code, by dfu-util as an independent DFU
// client, and by any program through the runner.

#include "ProgramRunner.h"
#include "ScenarioTable.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/Linux/LibusbBackend.h"
#include "BHL2/ProtocolWaits.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/DescriptorDevice.h"
#include "BHL2/Sim/Q7Device.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/Sim/UMockdevBus.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"
#include "bv/waits.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libusb.h>
#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

using namespace BV::BHL2;
using Bytes = std::vector<std::uint8_t>;
using Testing::contains;
using Testing::runProgram;

namespace {

std::string selfPath()
{
    char path[4096] = {};
    ssize_t const n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

class UMockdevTransport final : public Testing::ControllerTransport
{
public:
    explicit UMockdevTransport(Sim::UMockdevBus& bus) : m_bus(bus) {}
    void plug(std::shared_ptr<Sim::Q7Device> const& controller) override { m_bus.plug(controller); }
    void unplug(std::shared_ptr<Sim::Q7Device> const& controller) override { m_bus.unplug(controller); }
    double timeScale() const override { return 0.0; }
    // A controller on its way back is back before the client pauses, as on the
    // in-process bus, which applies due returns whenever the client looks: the
    // results do not depend on how fast this machine sends the uevents.
    void beforeWait() override { m_bus.settle(std::chrono::seconds(10)); }

private:
    Sim::UMockdevBus& m_bus;
};

class KernelInterfaceTest : public ::testing::Test
{
protected:
    void TearDown() override { stop(); }

    void startBus(Sim::UMockdevBus::tOptions options = {})
    {
        stop();
        std::string error;
        m_bus = Sim::UMockdevBus::create(options, error);
        ASSERT_TRUE(m_bus) << error;
    }

    std::shared_ptr<Sim::Q7Device> plug(char const* scenario)
    {
        Sim::Q7Config config;
        bool attach = true;
        std::string error;
        EXPECT_TRUE(Sim::parseScenario(scenario, config, attach, error)) << error;
        auto controller = Sim::Q7Device::create(config);
        EXPECT_NE(m_bus->plug(controller), 0u);
        return controller;
    }

    // Our libusb half as the USB backend (after the test bed exists: libusb
    // looks at sysfs when it starts).
    void useLibusb()
    {
        m_libusb = LibusbBackend::create();
        ASSERT_TRUE(m_libusb->isAvailable());
        m_install.emplace(m_libusb);
    }

    void stop()
    {
        m_install.reset();
        m_libusb.reset();
        m_bus.reset();
    }

    std::unique_ptr<Sim::UMockdevBus> m_bus;
    std::shared_ptr<LibusbBackend> m_libusb;
    std::optional<ScopedUSBBackend> m_install;
};

} // namespace

TEST_F(KernelInterfaceTest, DiscoveryAndDeviceInformationThroughLibusb)
{
    startBus();
    auto q7 = plug("old-firmware");
    useLibusb();
    EXPECT_EQ(m_bus->serviceOf(q7), 0x0102u) << "bus 1, the first address after the root hub's";
    EXPECT_EQ(m_bus->deviceNode(q7), "/dev/bus/usb/001/002");

    std::vector<std::uint32_t> found;
    auto collect = [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { found.push_back(h.service); };
    EXPECT_TRUE(runDiscoveryPass(USBDeviceDB::QuillonDeckmateQ7DFU, collect));
    USBDeviceFilter stranger = USBDeviceDB::QuillonDeckmateQ7DFU;
    stranger.productID = 0x1A80;
    EXPECT_TRUE(runDiscoveryPass(stranger, collect));
    EXPECT_TRUE(q7->requestLog().empty()) << "the ids come from sysfs, without a transfer";
    // The HID personality: the class comes from sysfs, the identity with its strings from the device.
    EXPECT_TRUE(runDiscoveryPass(USBDeviceDB::QuillonDeckmateQ7, collect));
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0x0102, 0x0102}));

    DFUDevice device;
    ASSERT_TRUE(device.connect(USBDeviceOSHandle{found[0]}));
    EXPECT_EQ(device.deviceInfo(), (USBDeviceInfo{kQuillonVendorID, kQuillonDeckmateQ7ProductID, 0x0010,
                                                  "Quillon", "Deckmate Q7", "Q7A1000042"}));
    EXPECT_EQ(device.mode(), eDFUModeAPP);
    EXPECT_EQ(device.interfaceNumber(), 1);
    EXPECT_EQ(device.attributes(),
              DFU::kAttrCanDnload | DFU::kAttrManifestationTolerant | DFU::kAttrWillDetach);
    EXPECT_EQ(device.detachTimeOut(), 20);
    EXPECT_EQ(device.transferSize(), 4096);
    EXPECT_EQ(device.lastConnectError(), "");

    // A class request to the DFU interface, which libusb had to claim first.
    std::uint8_t state = 0xFF;
    USBDevice::Request getState{DFU::kRequestTypeIn, DFU::kRequestGetState, 0, 1, 1, &state};
    EXPECT_EQ(device.controlTransfer(getState), USBDevice::kStatusSuccess);
    EXPECT_EQ(getState.wLenDone, 1u);
    EXPECT_EQ(state, DFU::appIDLE);
    device.disconnect();
}

TEST_F(KernelInterfaceTest, TheDeviceNodeAnswersUsbdevfsRequests)
{
    startBus();
    auto q7 = plug("old-firmware");
    int const fd = ::open(m_bus->deviceNode(q7).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    auto fails = [fd](unsigned long request, void* argument) {
        errno = 0;
        return ::ioctl(fd, request, argument) == -1 ? errno : 0;
    };

    std::uint32_t capabilities = 0;
    EXPECT_EQ(fails(USBDEVFS_GET_CAPABILITIES, &capabilities), 0);
    EXPECT_NE(capabilities & USBDEVFS_CAP_REAP_AFTER_DISCONNECT, 0u);
    usbdevfs_connectinfo info{};
    EXPECT_EQ(fails(USBDEVFS_CONNECTINFO, &info), 0);
    EXPECT_EQ(info.devnum, 2u);
    EXPECT_EQ(::ioctl(fd, USBDEVFS_GET_SPEED), USB_SPEED_HIGH);
    void* reaped = nullptr;
    EXPECT_EQ(fails(USBDEVFS_REAPURBNDELAY, &reaped), EAGAIN) << "nothing submitted";
    unsigned interface = 1;
    EXPECT_EQ(fails(USBDEVFS_CLAIMINTERFACE, &interface), 0);
    unsigned missing = 7;
    EXPECT_EQ(fails(USBDEVFS_CLAIMINTERFACE, &missing), ENOENT);
    EXPECT_EQ(fails(USBDEVFS_RELEASEINTERFACE, &missing), EINVAL);

    // DFU_GETSTATE as a control URB: the SETUP packet, then room for the state.
    std::uint8_t buffer[9] = {DFU::kRequestTypeIn, DFU::kRequestGetState, 0, 0, 1, 0, 1, 0, 0xEE};
    usbdevfs_urb urb{};
    urb.type = USBDEVFS_URB_TYPE_CONTROL;
    urb.buffer = buffer;
    urb.buffer_length = sizeof buffer;
    urb.status = 1;
    EXPECT_EQ(fails(USBDEVFS_SUBMITURB, &urb), 0);
    EXPECT_EQ(urb.status, 1) << "nothing comes back before the URB is reaped";
    EXPECT_EQ(fails(USBDEVFS_REAPURBNDELAY, &reaped), 0);
    EXPECT_EQ(reaped, &urb);
    EXPECT_EQ(urb.status, 0);
    EXPECT_EQ(urb.actual_length, 1);
    EXPECT_EQ(buffer[8], DFU::appIDLE);
    EXPECT_EQ(fails(USBDEVFS_DISCARDURB, &urb), EINVAL) << "already reaped";
    urb.buffer_length = 8; // no room for the data stage of one byte
    EXPECT_EQ(fails(USBDEVFS_SUBMITURB, &urb), EINVAL);
    EXPECT_EQ(fails(_IO('U', 99), nullptr), ENOTTY);

    m_bus->unplug(q7);
    EXPECT_EQ(fails(USBDEVFS_GET_CAPABILITIES, &capabilities), ENODEV);
    EXPECT_EQ(fails(USBDEVFS_REAPURBNDELAY, &reaped), ENODEV);
    ::close(fd);
}

TEST_F(KernelInterfaceTest, EveryScenarioGivesTheSameResultsAsInProcess)
{
    for (auto const& c : Testing::scenarioTable()) {
        SCOPED_TRACE(c.scenario);
        Testing::tRun inProcess;
        {
            auto simBus = Sim::Bus::create();
            ScopedUSBBackend sim(simBus);
            Testing::SimBusTransport transport(simBus);
            inProcess = Testing::runUpgrade(transport, c);
        }
        startBus();
        useLibusb();
        UMockdevTransport transport(*m_bus);
        auto const run = Testing::runUpgrade(transport, c);
        EXPECT_EQ(run.outcome, c.expected);
        EXPECT_EQ(run.wire, inProcess.wire) << "the DFU requests on the wire";
        EXPECT_EQ(run.waits, inProcess.waits) << "the protocol waits asked for";
        stop();
    }
}

TEST_F(KernelInterfaceTest, TheWholeImageArrivesIntact)
{
    startBus();
    auto q7 = plug("dfu-mode:busyPolls=0");
    useLibusb();
    bv::waits::scoped_scale instant(0.0);
    DFUDevice device;
    ASSERT_TRUE(Testing::connectAsTheUpgradeLogic(device));
    ASSERT_EQ(device.mode(), eDFUModeDFU);
    Bytes const image = Testing::q7Image();
    DFU::GetStatus status{};
    auto const start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device.writeImage(image.data(), static_cast<std::uint32_t>(image.size()), status));
    auto const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    RecordProperty("download_ms", static_cast<int>(ms));
    std::printf("0x60000 bytes through libusb and usbdevfs in %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(q7->receivedImage(), image);
    EXPECT_EQ(q7->state(), DFU::dfuIDLE);
    device.disconnect();
}

TEST_F(KernelInterfaceTest, AWatchingRegistrationFollowsADownloadOnAWorkerThread)
{
    startBus();
    auto q7 = plug("non-tolerant:busyPolls=0");
    useLibusb();
    std::uint32_t const atStart = m_bus->serviceOf(q7);
    std::vector<std::pair<char, std::uint32_t>> events;
    USBDeviceFactory watcher;
    watcher.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { events.emplace_back('+', h.service); },
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { events.emplace_back('-', h.service); });
    ASSERT_TRUE(watcher.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, true));
    EXPECT_EQ(events, (std::vector<std::pair<char, std::uint32_t>>{{'+', atStart}}))
        << "reported before returning";

    // The main thread runs its loop while a worker switches the controller to
    // DFU mode and downloads; the controller leaves and comes back twice.
    bv::waits::scoped_scale instant(0.0);
    ProtocolWaits::setObserver([&](std::chrono::milliseconds) { m_bus->settle(std::chrono::seconds(10)); });
    std::atomic<bool> done{false};
    std::atomic<bool> ok{false};
    std::uint32_t inDFUMode = 0;
    std::thread worker([&] {
        DFUDevice device;
        bool const reset = Testing::connectAsTheUpgradeLogic(device) && device.sendDFUDetach() &&
                           device.reconnectInDFUMode();
        inDFUMode = device.handle().service;
        Bytes const image = Testing::q7Image();
        DFU::GetStatus status{};
        ok = reset && device.writeImage(image.data(), static_cast<std::uint32_t>(image.size()), status);
        device.disconnect();
        done = true;
    });
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!done || events.size() < 5) && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    ProtocolWaits::setObserver({});
    EXPECT_TRUE(ok);
    std::uint32_t const atEnd = m_bus->serviceOf(q7);
    EXPECT_EQ(q7->firmwareVersion(), 0x0020);
    EXPECT_EQ(events, (std::vector<std::pair<char, std::uint32_t>>{
                          {'+', atStart}, {'-', atStart}, {'+', inDFUMode}, {'-', inDFUMode}, {'+', atEnd}}));
    watcher.deInit();
}

TEST_F(KernelInterfaceTest, AReportMayEndTheWatchingRegistration)
{
    startBus();
    useLibusb();
    // A second libusb context sees the devices only as hotplug tells it, which
    // is also when the backend's context has its reports queued.
    libusb_context* observer = nullptr;
    ASSERT_EQ(libusb_init(&observer), LIBUSB_SUCCESS);
    USBDeviceFactory watcher;
    std::vector<std::uint32_t> reported;
    watcher.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) {
            reported.push_back(h.service);
            watcher.deInit();
        },
        {});
    ASSERT_TRUE(watcher.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, true));

    // Two controllers arrive before the main loop runs: libusb hands both
    // reports over at once, and the first ends the registration.
    plug("old-firmware:serial=ONE");
    plug("dfu-mode:serial=TWO");
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (ssize_t seen = 0; seen < 2 && std::chrono::steady_clock::now() < deadline;) {
        libusb_device** list = nullptr;
        ssize_t const count = libusb_get_device_list(observer, &list);
        seen = 0;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) == LIBUSB_SUCCESS && d.idVendor == kQuillonVendorID)
                ++seen;
        }
        libusb_free_device_list(list, 1);
        if (seen < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    libusb_exit(observer);
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_FALSE(watcher.isActive());
}

namespace {

// A device that answers its descriptors, stalls vendor request 0x43 and never
// answers vendor request 0x42.
class SilentDevice final : public Sim::Device
{
public:
    std::vector<std::uint8_t> deviceDescriptor() const override
    {
        return Sim::DescriptorDevice::makeDeviceDescriptor(0x1234, 0x5678, 0x0100, 0, 0, 0);
    }
    std::vector<std::uint8_t> configurationDescriptor() const override
    {
        return {9, 2, 18, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0, 0xFF, 0, 0, 0};
    }
    Sim::tReply control(Sim::tSetup const& setup, std::span<std::uint8_t> data) override
    {
        if (setup.bmRequestType == 0x80 && setup.bRequest == 6 && setup.wValue == 0x0100) {
            auto const d = deviceDescriptor();
            std::size_t const n = std::min(d.size(), data.size());
            std::copy_n(d.begin(), n, data.begin());
            return Sim::tReply::ok(static_cast<std::uint32_t>(n));
        }
        if (setup.bRequest == 0x42)
            return {Sim::eReply::eReplyTimeout, 0};
        return Sim::tReply::stall();
    }
};

} // namespace

TEST_F(KernelInterfaceTest, StallsTimeOutsAndADeviceThatLeft)
{
    startBus();
    auto silent = std::make_shared<SilentDevice>();
    std::uint32_t const service = m_bus->plug(silent);
    useLibusb();

    // A transfer that is never answered ends at libusb's time-out; its URB is
    // discarded and reaped, and the device goes on answering.
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), LIBUSB_SUCCESS);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, 0x1234, 0x5678);
    ASSERT_NE(handle, nullptr);
    std::uint8_t buffer[18] = {};
    EXPECT_EQ(libusb_control_transfer(handle, 0xC0, 0x42, 0, 0, buffer, 4, 50), LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(libusb_control_transfer(handle, 0x80, 6, 0x0100, 0, buffer, 18, 1000), 18);
    EXPECT_EQ(buffer[8], 0x34);
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_claim_interface(handle, 5), LIBUSB_ERROR_NOT_FOUND) << "no such interface";
    EXPECT_EQ(libusb_release_interface(handle, 0), LIBUSB_SUCCESS);
    libusb_close(handle);
    libusb_exit(context);

    // Through our device object: a stall, then the device unplugged.
    DFUDevice device;
    EXPECT_FALSE(device.connect(USBDeviceOSHandle{service})) << "connected, but no DFU interface";
    ASSERT_TRUE(device.isConnected());
    USBDevice::Request stalled{0x40, 0x43, 0, 0, 0, nullptr};
    EXPECT_STREQ(USBDevice::statusAsString(device.controlTransfer(stalled)), "Pipe has stalled");
    m_bus->unplug(silent);
    EXPECT_STREQ(USBDevice::statusAsString(device.controlTransfer(stalled)), "no such device");
    device.disconnect();
}

// ---- programs in other processes

namespace {

// What a child process started by the permission test does: connects as the
// upgrade logic, switches the controller into DFU mode and says how that went.
int detachAsAChild()
{
    auto libusb = LibusbBackend::create();
    ScopedUSBBackend install(libusb);
    // The controller, in the parent process, comes back within 20 ms; this
    // pause lasts a second.
    bv::waits::scoped_scale scale(0.4);
    DFUDevice device;
    bool const connected = Testing::connectAsTheUpgradeLogic(device);
    bool const detached = connected && device.sendDFUDetach();
    bool const reconnected = detached && device.reconnectInDFUMode();
    std::printf("uid %u connected: %s, detached: %s, reconnected: %s\nerror: %s\n", unsigned(::getuid()),
                connected ? "yes" : "no", detached ? "yes" : "no", reconnected ? "yes" : "no",
                device.lastConnectError().c_str());
    std::fflush(stdout);
    device.disconnect();
    return 0;
}

} // namespace

// The entry of a child process; see UMockdevTestMain.cpp.
int runUMockdevChild(char const* role)
{
    if (std::string(role) == "detach")
        return detachAsAChild();
    std::fprintf(stderr, "unknown child role %s\n", role);
    return 2;
}

namespace {

// This test program as uid 65534, in the child role that connects, detaches
// and reconnects the controller.
Testing::tProgram detachAsOtherUser()
{
    auto arguments = Testing::asOtherUser();
    arguments.push_back(selfPath());
    return runProgram(arguments, {{"BHL2_UMOCKDEV_CHILD", "detach"}});
}

} // namespace

TEST_F(KernelInterfaceTest, PermissionProblemsAsAUserMeetsThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting the client as another user needs root";
    struct
    {
        char const* what;
        unsigned appMode; // node modes in application and DFU mode
        unsigned dfuMode;
        char const* result;
        char const* node; // named in the error, if any
    } const cases[] = {
        {"no udev rule", 0664, 0664, "connected: no,", "2c7e:1a70 at /dev/bus/usb/001/002"},
        {"a rule for both modes", 0666, 0666, "connected: yes, detached: yes, reconnected: yes", nullptr},
        // The controller goes to DFU mode, where its node is closed to the user:
        // the user learns which node and what to do, not only that a read failed.
        {"a rule for the normal mode only", 0666, 0664, "connected: yes, detached: yes, reconnected: no",
         "2c7e:1a72 at /dev/bus/usb/001/003"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Sim::UMockdevBus::tOptions options;
        options.otherUsers = true;
        options.nodeModeByProduct = {{kQuillonDeckmateQ7ProductID, c.appMode},
                                     {dfuModeProductID(kQuillonDeckmateQ7ProductID), c.dfuMode}};
        startBus(options);
        auto q7 = plug("old-firmware");
        bv::waits::scoped_scale scale(0.02);
        auto const child = detachAsOtherUser();
        if (child.status == 126 || child.status == 127)
            GTEST_SKIP() << "the test program cannot be started as uid 65534: " << child.err;
        ASSERT_EQ(child.status, 0) << child.out << child.err;
        EXPECT_TRUE(contains(child.out, std::string("uid 65534 ") + c.result)) << child.out;
        if (c.node) {
            EXPECT_TRUE(contains(child.out, "error: privilege violation: ")) << child.out;
            EXPECT_TRUE(contains(child.out, c.node)) << child.out;
            EXPECT_TRUE(contains(child.out, "udev rule")) << child.out;
            EXPECT_TRUE(contains(child.out, LibusbBackend::kUdevRuleFile)) << child.out;
            EXPECT_TRUE(contains(child.err, c.node)) << "also on standard error: " << child.err;
        } else {
            EXPECT_TRUE(contains(child.out, "error: \n")) << child.out;
        }
    }
}

// udev applies the access rule to a node a moment after the node appears: a
// controller that has just come back (here in DFU mode, 300 ms before the
// rule reaches its node) is opened once access is granted.
TEST_F(KernelInterfaceTest, ANodeThatBecomesReadableLateIsOpenedOnceItIs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting the client as another user needs root";
    Sim::UMockdevBus::tOptions options;
    options.otherUsers = true;
    options.nodeMode = 0666;
    options.accessDelay = std::chrono::milliseconds(300);
    startBus(options);
    // Back in DFU mode 900 ms after the detach (45 s at this scale), readable
    // at 1.2 s; the client searches after its pause of 1 s.
    auto q7 = plug("old-firmware:reenumerationDelay=45000");
    bv::waits::scoped_scale scale(0.02);
    auto const child = detachAsOtherUser();
    if (child.status == 126 || child.status == 127)
        GTEST_SKIP() << "the test program cannot be started as uid 65534: " << child.err;
    ASSERT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_TRUE(contains(child.out, "uid 65534 connected: yes, detached: yes, reconnected: yes")) << child.out;
    EXPECT_TRUE(contains(child.out, "error: \n")) << child.out;
}

TEST_F(KernelInterfaceTest, DfuUtilListsAndDownloadsTheImage)
{
    startBus();
    // A transfer size that leaves a partial last block, where the numbering of
    // the final empty block differs between clients.
    auto q7 = plug("dfu-mode:transferSize=4000,pollTimeout=1,manifestPolls=0");
    auto const listed = runProgram({"dfu-util", "-l"});
    ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
    EXPECT_TRUE(contains(listed.out, "Found DFU: [2c7e:1a72] ver=0000, devnum=2, cfg=1, intf=0"))
        << listed.out;
    EXPECT_TRUE(contains(listed.out, "serial=\"Q7A1000042\"")) << listed.out;

    // The controller's firmware image as the build makes it for the updater.
    std::string const file = m_bus->rootDir() + "/QuillonDeckmateQ7.bin";
    auto const made = runProgram({QDQ7_FWIMAGE, "--output", file});
    ASSERT_EQ(made.status, 0) << made.err;
    std::ifstream in(file, std::ios::binary);
    Bytes const image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(image.size(), Sim::kQ7ImageSize);
    auto const download = runProgram({"dfu-util", "-d", "2c7e:1a72", "-a", "0", "-D", file});
    ASSERT_EQ(download.status, 0) << download.out << download.err;
    EXPECT_TRUE(contains(download.out, "Download done.")) << download.out;
    EXPECT_EQ(q7->receivedImage(), image);
    EXPECT_EQ(q7->state(), DFU::dfuIDLE);
    std::vector<Sim::tLoggedRequest> dnloads;
    for (auto const& r : Sim::dfuRequests(q7->requestLog()))
        if (r.setup.bRequest == DFU::kRequestDnload)
            dnloads.push_back(r);
    ASSERT_EQ(dnloads.size(), 100u) << "98 blocks of 4000 bytes, one of 1216 and the empty one";
    EXPECT_EQ(dnloads[98].setup.wValue, 98);
    EXPECT_EQ(dnloads[98].setup.wLength, 1216);
    EXPECT_EQ(dnloads[99].setup.wValue, 99) << "dfu-util numbers the final block on";
    EXPECT_EQ(dnloads[99].setup.wLength, 0);

    // Sent back to application mode by our client, the controller runs the new firmware.
    bv::waits::scoped_scale scale(0.02);
    useLibusb();
    DFUDevice device;
    ASSERT_TRUE(Testing::connectAsTheUpgradeLogic(device));
    ASSERT_EQ(device.mode(), eDFUModeDFU);
    ASSERT_TRUE(device.returnToAPPMode());
    device.disconnect();
    ASSERT_TRUE(m_bus->settle(std::chrono::seconds(5)));
    auto const after = runProgram({"dfu-util", "-l"});
    EXPECT_TRUE(contains(after.out, "Found Runtime: [2c7e:1a70] ver=0020")) << after.out << after.err;
}

TEST_F(KernelInterfaceTest, TheRunnerServesAnyProgram)
{
    // The runner makes its own test bed; this process has none.
    std::string const runner = BHL2_USB_MOCK_RUN;
    auto const listed =
        runProgram({runner, "--scenario", "xmos:serial=RUN1", "--report", "--", "dfu-util", "-l"});
    ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
    EXPECT_TRUE(contains(listed.out, "Found Runtime: [2c7e:1a70] ver=0010")) << listed.out;
    EXPECT_TRUE(contains(listed.out, "serial=\"RUN1\"")) << listed.out;
    EXPECT_TRUE(contains(listed.err, "usb-mock-run: controller RUN1 in application mode, firmware 0.1.0"))
        << listed.err;

    EXPECT_EQ(runProgram({runner, "--", "sh", "-c", "exit 3"}).status, 3) << "the command's exit status";
    auto const none = runProgram({runner, "--scenario", "none", "--", "dfu-util", "-l"});
    EXPECT_FALSE(contains(none.out, "Found")) << none.out;
    auto const bad = runProgram({runner, "--scenario", "no-such", "--", "true"});
    EXPECT_EQ(bad.status, 125);
    EXPECT_TRUE(contains(bad.err, "no-such")) << bad.err;
}
