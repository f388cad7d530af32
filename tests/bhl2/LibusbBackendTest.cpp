// The libusb binding as far as it goes without hardware (error mapping, the
// permission message, enumeration on a machine without the controller), the
// choice of backend at start, and the scenarios of the simulated controller.

#include "BHL2/DFUDevice.h"
#include "BHL2/Lib.h"
#include "BHL2/Linux/LibusbBackend.h"
#include "BHL2/Sim/Scenario.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdlib>

using namespace BV::BHL2;

// Each libusb error code maps to a library status and is turned back into its text. Invalid
// parameter, not found, other and the unknown -1234 all end as "general error".
TEST(Libusb, ErrorsMapOntoStatusTexts)
{
    struct
    {
        int error;
        char const* text;
    } const cases[] = {
        {LIBUSB_SUCCESS, "success"},
        {LIBUSB_ERROR_ACCESS, "privilege violation"},
        {LIBUSB_ERROR_NO_DEVICE, "no such device"},
        {LIBUSB_ERROR_BUSY, "Device Busy"},
        {LIBUSB_ERROR_TIMEOUT, "Transaction timed out"},
        {LIBUSB_ERROR_PIPE, "Pipe has stalled"},
        {LIBUSB_ERROR_OVERFLOW, "data overrun"},
        {LIBUSB_ERROR_IO, "General I/O error"},
        {LIBUSB_ERROR_NOT_SUPPORTED, "unsupported function"},
        {LIBUSB_ERROR_INTERRUPTED, "operation aborted"},
        {LIBUSB_ERROR_NO_MEM, "can't allocate memory"},
        {LIBUSB_ERROR_INVALID_PARAM, "general error"},
        {LIBUSB_ERROR_NOT_FOUND, "general error"},
        {LIBUSB_ERROR_OTHER, "general error"},
        {-1234, "general error"},
    };
    // The code is streamed on failure to show which row failed, since several rows share one text.
    for (auto const& c : cases)
        EXPECT_STREQ(USBDevice::statusAsString(LibusbBackend::statusFromLibusbError(c.error)), c.text)
            << c.error;
}

TEST(Libusb, PermissionMessageNamesTheNodeAndTheRule)
{
    // Bus and address are each padded to three digits: bus 1 and address 4 give 001/004, while 12
    // and 127 show that the padding only fills.
    EXPECT_EQ(LibusbBackend::deviceNode(1, 4), "/dev/bus/usb/001/004");
    EXPECT_EQ(LibusbBackend::deviceNode(12, 127), "/dev/bus/usb/012/127");
    // The message must name the node, the ids as lowercase hex vendor:product, and the udev rule
    // file. Only these parts are checked, so the wording around them may change.
    std::string const message = LibusbBackend::permissionMessage("/dev/bus/usb/003/017", 0x2c7e, 0x1a72);
    EXPECT_NE(message.find("/dev/bus/usb/003/017"), std::string::npos) << message;
    EXPECT_NE(message.find("2c7e:1a72"), std::string::npos) << message;
    EXPECT_NE(message.find("udev rule"), std::string::npos) << message;
    EXPECT_NE(message.find(LibusbBackend::kUdevRuleFile), std::string::npos) << message;
}

namespace {

// A backend whose device refuses to open for lack of rights, as libusb reports it.
class LockedDevice final : public USBDeviceInterface
{
public:
    // Gives fixed ids and a version with no transfer, so the device can be matched though it can
    // never be opened.
    bool cachedIdentity(std::uint16_t& v, std::uint16_t& p, std::uint16_t& version) const override
    {
        v = 0x2c7e;
        p = 0x1a70;
        version = 0x10;
        return true;
    }
    // Fills the message as a libusb access error would for the node at bus 3, address 17, and
    // returns the status mapped from LIBUSB_ERROR_ACCESS ("privilege violation").
    USBDevice::Status open(std::string& message) override
    {
        message = LibusbBackend::permissionMessage(LibusbBackend::deviceNode(3, 17), 0x2c7e, 0x1a70);
        return LibusbBackend::statusFromLibusbError(LIBUSB_ERROR_ACCESS);
    }
    // Every request fails with the same access status.
    USBDevice::Status deviceRequest(USBDevice::Request&) override
    {
        return LibusbBackend::statusFromLibusbError(LIBUSB_ERROR_ACCESS);
    }
};

class LockedBackend final : public USBBackend
{
public:
    char const* name() const noexcept override { return "locked"; }
    // Only service 0x0311 gives a device interface; any other service gets null.
    std::unique_ptr<USBDeviceInterface> deviceInterface(std::uint32_t service) override
    {
        return service == 0x0311 ? std::make_unique<LockedDevice>() : nullptr;
    }
    // Reports service 0x0311 as arrived during registration, whatever the match class, ids or
    // flag, and returns a watch that does nothing.
    std::unique_ptr<USBDeviceWatch> watch(eUSBMatchClass, std::uint16_t, std::uint16_t, USBDeviceSink& sink,
                                          bool) override
    {
        sink.onDeviceArrived(0x0311);
        return std::make_unique<USBDeviceWatch>();
    }
};

} // namespace

// Discovery must still report the device, while connect fails and passes the permission text to
// both standard error and lastConnectError.
TEST(Libusb, APermissionProblemReachesTheUser)
{
    ScopedUSBBackend locked(std::make_shared<LockedBackend>());
    DFUDevice device;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int found = 0;
    EXPECT_TRUE(
        runDiscoveryPass(USBDeviceDB::QuillonDeckmateQ7DFU, [&](USBDeviceOSHandle const& h, auto const&) {
            ++found;
            EXPECT_FALSE(device.connect(h));
        }));
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, 1) << "enumeration works without the right to open";
    EXPECT_FALSE(device.isConnected());
    // Standard output gets only the generic creation failure with its status code; the node itself
    // appears on standard error.
    EXPECT_EQ(out, "Couldn't create a USB device interface (e00002c1)\n");
    EXPECT_NE(err.find("/dev/bus/usb/003/017"), std::string::npos) << err;
    // rfind from position 0 checks that the error begins with the status text followed by the
    // permission message.
    EXPECT_EQ(device.lastConnectError().rfind("privilege violation: No permission", 0), 0u)
        << device.lastConnectError();
    EXPECT_NE(device.lastConnectError().find("udev rule"), std::string::npos);
    EXPECT_NE(device.lastConnectError().find("/dev/bus/usb/003/017"), std::string::npos);
}

// Uses the real libusb backend, so which branch runs depends on the machine. Either way, nothing
// is found for an impossible vendor and an unknown handle does not connect.
TEST(Libusb, EnumerationWithoutTheController)
{
    auto backend = LibusbBackend::create();
    ScopedUSBBackend install(backend);
    int found = 0;
    auto count = [&](USBDeviceOSHandle const&, USBDeviceFilter const&) { ++found; };
    // No such vendor: nothing is ever reported.
    USBDeviceFilter const nobody(USBDeviceTypeUSB, "", "IOUSBDevice", 0xFFFE, 0xFFF0);
    bool const registered = runDiscoveryPass(nobody, count);
    // With libusb running, registering a filter that matches nothing and initialising a factory
    // over the full device list must both succeed.
    if (backend->isAvailable()) {
        EXPECT_TRUE(registered);
        USBDeviceFactory factory;
        factory.setCallbacks(count, count);
        EXPECT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, false));
        factory.deInit();
    } else {
        // No USB file system here (a container): registrations fail, as when the
        // platform's registry cannot be reached.
        EXPECT_FALSE(registered);
        // Without a USB file system no service can be turned into a device interface.
        EXPECT_EQ(backend->deviceInterface(0x0101), nullptr);
    }
    EXPECT_EQ(found, 0);
    DFUDevice device;
    EXPECT_FALSE(device.connect(USBDeviceOSHandle{0xFF7F}));
    EXPECT_FALSE(device.isConnected());
}

namespace {

// Sets or clears the two variables that select the backend and the simulated scenario for
// Lib::init. On destruction it clears both and calls Lib::deInit, so each block of the test starts
// from an uninitialised library.
class Environment
{
public:
    Environment(char const* backend, char const* scenario)
    {
        set("BHL2_USB_BACKEND", backend);
        set("BHL2_SIM_SCENARIO", scenario);
    }
    ~Environment()
    {
        unsetenv("BHL2_USB_BACKEND");
        unsetenv("BHL2_SIM_SCENARIO");
        Lib::deInit();
    }

private:
    // A null value unsets the variable, so a block can test the default used when it is absent.
    static void set(char const* name, char const* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

// Counts the devices that one discovery pass over the library's whole device list reports on the
// current backend.
int controllersFound()
{
    int found = 0;
    runDiscoveryPass(USBDeviceDB::BVUSBDevices, [&](auto const&, auto const&) { ++found; });
    return found;
}

} // namespace

TEST(Backends, ChosenByTheEnvironment)
{
    {
        Environment env("sim", nullptr);
        EXPECT_TRUE(Lib::init());
        EXPECT_EQ(Lib::backendName(), "sim");
        // With no scenario given, the simulated bus holds one controller.
        EXPECT_EQ(controllersFound(), 1);
    }
    {
        // A scenario text is a name, optionally followed by a colon and settings; here the serial
        // setting reaches the device info read for the handle.
        Environment env("sim", "dfu-mode:serial=ABC");
        EXPECT_TRUE(Lib::init());
        int dfu = 0;
        USBDeviceFilter filter = USBDeviceDB::QuillonDeckmateQ7DFU;
        // The DFU filter narrowed to product id 0x1A72, under which the dfu-mode controller is
        // found exactly once.
        filter.productID = 0x1A72;
        runDiscoveryPass(filter, [&](USBDeviceOSHandle const& h, USBDeviceFilter const& f) {
            USBDeviceInfo info;
            EXPECT_TRUE(USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(h, f, info, true));
            EXPECT_EQ(info.serialNumber, "ABC");
            ++dfu;
        });
        EXPECT_EQ(dfu, 1);
    }
    {
        Environment env("sim", "none");
        EXPECT_TRUE(Lib::init());
        EXPECT_EQ(controllersFound(), 0);
    }
    {
        // An unknown scenario makes init fail, names the scenario on standard error and leaves the
        // backend as "none".
        Environment env("sim", "no-such-scenario");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Lib::init());
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("no-such-scenario"), std::string::npos);
        EXPECT_EQ(Lib::backendName(), "none");
    }
    {
        // With neither variable set, libusb is the default; init's result is not checked because
        // it depends on the machine.
        Environment env(nullptr, nullptr);
        Lib::init();
        EXPECT_EQ(Lib::backendName(), "libusb");
    }
    {
        // An unknown backend name is reported on standard error, and libusb is used instead.
        Environment env("usbip", nullptr);
        ::testing::internal::CaptureStderr();
        Lib::init();
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("usbip"), std::string::npos);
        EXPECT_EQ(Lib::backendName(), "libusb");
    }
}

// The same config is reused across parses, so each block checks only the fields its own text sets.
TEST(Scenarios, TextsAndTheirSettings)
{
    Sim::Q7Config config;
    bool attach = false;
    std::string error;
    // The empty text gives the defaults, with attach set to true.
    ASSERT_TRUE(Sim::parseScenario("", config, attach, error));
    EXPECT_TRUE(attach);
    EXPECT_EQ(config.version, 0x0010);
    EXPECT_TRUE(config.willDetach);

    // Settings take hex sizes (0x400 is 1024), dotted versions (0.1.5 becomes 0x0015) and 0 for
    // false.
    ASSERT_TRUE(Sim::parseScenario("stall-at-block:block=3,transferSize=0x400,version=0.1.5,tolerant=0",
                                   config, attach, error))
        << error;
    EXPECT_EQ(config.faults.stallAtBlock, 3u);
    EXPECT_FALSE(config.faults.errorAtBlock.has_value());
    EXPECT_EQ(config.transferSize, 1024);
    EXPECT_EQ(config.version, 0x0015);
    EXPECT_FALSE(config.manifestationTolerant);

    ASSERT_TRUE(Sim::parseScenario("xmos-non-tolerant", config, attach, error));
    EXPECT_FALSE(config.willDetach);
    EXPECT_FALSE(config.manifestationTolerant);

    // Each bad text must fail, and its error must quote the offending part: an unknown name, an
    // unknown key, a size of 70000, a two-part version, a key with no value and a value that is
    // not a boolean.
    struct
    {
        char const* text;
        char const* mentioned;
    } const bad[] = {
        {"nonsense", "nonsense"},
        {"old-firmware:colour=red", "colour=red"},
        {"old-firmware:transferSize=70000", "transferSize=70000"},
        {"old-firmware:version=1.2", "version=1.2"},
        {"old-firmware:busyPolls", "busyPolls"},
        {"old-firmware:tolerant=maybe", "tolerant=maybe"},
    };
    for (auto const& b : bad) {
        // Cleared so that find sees only this parse's message.
        error.clear();
        EXPECT_FALSE(Sim::parseScenario(b.text, config, attach, error)) << b.text;
        EXPECT_NE(error.find(b.mentioned), std::string::npos) << error;
    }
    // Every scenario the simulator lists must also parse, so the list and the parser stay in step.
    for (auto const& s : Sim::scenarios())
        EXPECT_TRUE(Sim::parseScenario(s.name, config, attach, error)) << s.name;
}
