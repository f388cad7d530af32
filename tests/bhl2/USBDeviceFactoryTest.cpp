// Discovery over the simulated bus: filters by class and ids, the order and
// timing of callbacks, watching registrations on the main loop, identity routes.

#include "SimTestSupport.h"

#include "BHL2/KnownIDs.h"
#include "BHL2/Sim/DescriptorDevice.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceFactory.h"

#include <glib.h>

#include <stdexcept>

using namespace BV::BHL2;
using Testing::SimBusTest;

namespace {

class DiscoveryTest : public SimBusTest
{
protected:
    // A device of these ids; with or without a HID interface.
    std::shared_ptr<Sim::Device> device(std::uint16_t vendorID, std::uint16_t productID, bool hid)
    {
        // Builds a device with one configuration and no interfaces, or with one nine-byte
        // interface block appended when hid is set; all other fields are fixed, so devices of the
        // same ids differ only in the service number the bus gives them.
        Sim::DescriptorDevice::tDescriptors d;
        d.device = Sim::DescriptorDevice::makeDeviceDescriptor(vendorID, productID, 1);
        d.configuration = {9, 2, 9, 0, 1, 1, 0, 0x80, 50};
        if (hid) {
            d.configuration.insert(d.configuration.end(), {9, 4, 0, 0, 1, 3, 0, 0, 0});
            // Appending nine bytes grows the configuration from 9 to 18 bytes, and byte 2 is
            // updated to match; left at 9, the appended interface would fall outside the declared
            // size.
            d.configuration[2] = 18;
        }
        // Tests read this text back as the serial number; it is the product id in decimal, so
        // 0x1A70 gives "S6768" and 0x5678 gives "S22136".
        d.strings = {{3, Sim::DescriptorDevice::makeString("S" + std::to_string(productID))}};
        return Sim::DescriptorDevice::create(d);
    }

    // Returns the service number the bus assigned; the device is kept in m_devices in plug order,
    // so tests can later unplug it by index.
    std::uint32_t plug(std::uint16_t vendorID, std::uint16_t productID, bool hid = false)
    {
        auto d = device(vendorID, productID, hid);
        m_devices.push_back(d);
        return m_bus->plug(d);
    }

    // One synchronous pass; the services found, in order.
    std::vector<std::uint32_t> pass(USBDeviceFilter const& filter, bool* result = nullptr)
    {
        std::vector<std::uint32_t> found;
        std::vector<USBDeviceFilter> filters;
        // Filters are gathered in a local vector and appended only after the pass, so
        // m_reportedFilters grows across passes until a test clears it.
        bool const ok = runDiscoveryPass(filter, [&](USBDeviceOSHandle const& h, USBDeviceFilter const& f) {
            found.push_back(h.service);
            filters.push_back(f);
        });
        // The pass result is optional; callers that care about success without any match pass a
        // flag.
        if (result)
            *result = ok;
        for (auto const& f : filters)
            m_reportedFilters.push_back(f);
        return found;
    }

    static void runMainLoop()
    {
        // Dispatches pending main-loop events without blocking and stops once an iteration
        // dispatches nothing; the bound of 100 keeps a source that keeps rescheduling itself from
        // hanging the test.
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }

    // Holds the plugged devices alive and in plug order, so m_devices[i] is the i-th device
    // plugged by plug().
    std::vector<std::shared_ptr<Sim::Device>> m_devices;
    std::vector<USBDeviceFilter> m_reportedFilters;
};

} // namespace

TEST_F(DiscoveryTest, FiltersByIdsAndClass)
{
    auto const q7 = plug(kQuillonVendorID, kQuillonDeckmateQ7ProductID, true);
    auto const q7dfu = plug(kQuillonVendorID, dfuModeProductID(kQuillonDeckmateQ7ProductID));
    auto const other = plug(0x1111, kQuillonDeckmateQ7ProductID, true);
    auto const keyboard = plug(0x1111, 0x2222, true);

    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(pass(USBDeviceDB::QuillonDeckmateQ7DFU), V{q7});
    EXPECT_EQ(pass(USBDeviceDB::BVUSBDevices), (V{q7, q7dfu})) << "vendor only: compared by discovery";
    EXPECT_EQ(pass(USBDeviceDB::USBDevices), (V{q7, q7dfu, other, keyboard}));
    EXPECT_EQ(pass(USBDeviceDB::HIDDevices), (V{q7, other, keyboard}));
    EXPECT_EQ(pass(USBDeviceDB::BVHIDDevices), V{q7});
    EXPECT_EQ(pass(USBDeviceFilter(USBDeviceTypeUSB, "", "IOUSBDevice", 0, kQuillonDeckmateQ7ProductID)),
              (V{q7, other}))
        << "product only";

    // The HID class makes a type 0 filter a HID filter.
    m_reportedFilters.clear();
    // Vendor 0x1111 matches the two devices plugged with it, and each report carries a HID type
    // while keeping the caller's guid "x".
    EXPECT_EQ(pass(USBDeviceFilter(USBDeviceTypeUSB, "x", "IOHIDDevice", 0x1111, 0)), (V{other, keyboard}));
    ASSERT_EQ(m_reportedFilters.size(), 2u);
    EXPECT_EQ(m_reportedFilters[0].type, USBDeviceTypeHID);
    EXPECT_EQ(m_reportedFilters[0].guid, "x");

    // Classes that do not exist here find nothing, but the registration works.
    bool ok = false;
    // An unknown class yields no services, yet the pass still reports success through ok.
    EXPECT_EQ(pass(USBDeviceFilter(USBDeviceTypeNorlo, "{}", "de_norlo_driver_BVUSBAudioDevice", 0, 0), &ok),
              V{});
    EXPECT_TRUE(ok);
    EXPECT_EQ(pass(USBDeviceFilter(USBDeviceTypeUSB, "", "SomeDriverClass", kQuillonVendorID, 0), &ok), V{});
    EXPECT_TRUE(ok);
    // Nothing matching: success without a callback.
    EXPECT_EQ(pass(USBDeviceFilter(USBDeviceTypeUSB, "", "IOUSBDevice", 0x9999, 1), &ok), V{});
    EXPECT_TRUE(ok);
}

TEST_F(DiscoveryTest, CallbacksRunBeforeTheCallReturnsAndMayConnect)
{
    auto const first = plug(kQuillonVendorID, 0x1A70);
    auto const second = plug(kQuillonVendorID, 0x1A70);
    USBDeviceFactory factory;
    std::vector<std::uint32_t> found;
    factory.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const& f) {
            found.push_back(h.service);
            EXPECT_EQ(f, USBDeviceDB::QuillonDeckmateQ7DFU);
            USBDeviceInfo info;
            EXPECT_TRUE(USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(h, f, info, true));
            EXPECT_EQ(info.serialNumber, "S6768");
        },
        {});
    // With false the factory makes one synchronous pass; both matching devices are reported before
    // the call returns, in plug order.
    EXPECT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::QuillonDeckmateQ7DFU, false));
    EXPECT_EQ(found, (std::vector<std::uint32_t>{first, second}));
    // The flag stays set after a one-shot pass and is cleared only by deInit.
    EXPECT_TRUE(factory.isActive()) << "a pass leaves the flag set";
    factory.deInit();
    EXPECT_FALSE(factory.isActive());
}

TEST_F(DiscoveryTest, EmptyClassNameLeavesTheRegistrationAlone)
{
    USBDeviceFactory factory;
    int removed = 0;
    factory.setCallbacks({}, [&](USBDeviceOSHandle const&, USBDeviceFilter const&) { ++removed; });
    ASSERT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::USBDevices, true));
    // Plugged after watching started, so the arrival is queued for the main loop; no arrival
    // callback was set, so nothing observes it.
    auto const service = plug(1, 2);
    runMainLoop();
    // A second init with a null class name fails without replacing the first registration, which
    // the later removal report proves.
    EXPECT_FALSE(factory.initWithDeviceFilter(USBDeviceFilter(USBDeviceTypeUSB, "", nullptr, 0, 0), true));
    EXPECT_TRUE(factory.isActive());
    m_bus->unplug(m_devices.back());
    runMainLoop();
    EXPECT_EQ(removed, 1) << "the registration kept watching";
    (void)service;
}

TEST_F(DiscoveryTest, WatchingReportsArrivalsAndRemovalsOnTheMainLoop)
{
    auto const present = plug(kQuillonVendorID, 0x1A70);
    std::vector<std::pair<char, std::uint32_t>> events;
    USBDeviceFactory factory;
    factory.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { events.emplace_back('+', h.service); },
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { events.emplace_back('-', h.service); });
    ASSERT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, true));
    // The device present before init is reported synchronously during init.
    ASSERT_EQ(events.size(), 1u);

    auto const skipped = plug(0x1111, 0x1A70); // fails the vendor check
    auto const arrived = plug(kQuillonVendorID, 0x1A72);
    EXPECT_EQ(events.size(), 1u) << "later reports wait for the main loop";
    runMainLoop();
    // m_devices[1] is the vendor-filtered device, so its removal produces no event; unplugging
    // m_devices[0] reports the removal of present.
    m_bus->unplug(m_devices[1]);
    m_bus->unplug(m_devices[0]);
    runMainLoop();
    using E = std::vector<std::pair<char, std::uint32_t>>;
    EXPECT_EQ(events, (E{{'+', present}, {'+', arrived}, {'-', present}}));
    (void)skipped;

    // After deInit nothing more is reported, even for events already queued.
    m_bus->unplug(m_devices[2]);
    factory.deInit();
    runMainLoop();
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(DiscoveryTest, ACallbackThatThrowsDoesNotUnwindThroughTheMainLoop)
{
    USBDeviceFactory factory;
    std::vector<std::uint32_t> found;
    factory.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) {
            found.push_back(h.service);
            // Only the first report throws; the loop must swallow it, print the message to stderr
            // and still deliver the second arrival.
            if (found.size() == 1)
                throw std::runtime_error("out of room");
        },
        {});
    ASSERT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::USBDevices, true));
    auto const first = plug(1, 2);
    auto const second = plug(1, 3);
    ::testing::internal::CaptureStderr();
    runMainLoop();
    std::string const said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(found, (std::vector<std::uint32_t>{first, second})) << "the next report still comes";
    EXPECT_NE(said.find("out of room"), std::string::npos) << said;
    factory.deInit();
}

TEST_F(DiscoveryTest, ADeviceComingBackIsANewService)
{
    auto q7 = Sim::Q7Device::create();
    // Plugged before watching starts, so the first report comes from the initial pass inside
    // initWithDeviceFilter.
    auto const before = m_bus->plug(q7);
    std::vector<std::uint32_t> found;
    USBDeviceFactory factory;
    factory.setCallbacks(
        [&](USBDeviceOSHandle const& h, USBDeviceFilter const&) { found.push_back(h.service); }, {});
    ASSERT_TRUE(factory.initWithDeviceFilter(USBDeviceDB::BVUSBDevices, true));
    // Re-enumeration through the device itself (DFU_DETACH), due at once at scale 0.
    std::uint8_t none = 0;
    auto iface = m_bus->deviceInterface(before);
    ASSERT_TRUE(iface);
    USBDevice::Request detach{0x21, 0, 20, 1, 0, &none, 0};
    EXPECT_EQ(iface->deviceRequest(detach), USBDevice::kStatusSuccess);
    // After the detach, the old service no longer answers, which shows the device left the bus.
    EXPECT_EQ(iface->deviceRequest(detach), USBDevice::kStatusNoDevice) << "gone from the bus";
    runMainLoop();
    // The second report is the device re-enumerating: a new service number that the bus now maps
    // to the same device object, now in DFU mode.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[1], before);
    EXPECT_EQ(m_bus->serviceOf(q7), found[1]);
    EXPECT_TRUE(q7->inDFUMode());
}

TEST_F(DiscoveryTest, IdentityRoutesByFilterType)
{
    auto const service = plug(0x1234, 0x5678, true);
    USBDeviceInfo info;
    USBDeviceOSHandle const handle{service};
    EXPECT_TRUE(
        USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(handle, USBDeviceDB::USBDevices, info, false));
    EXPECT_EQ(info.productID, 0x5678);
    EXPECT_EQ(info.serialNumber, "");
    info = {};
    EXPECT_TRUE(
        USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(handle, USBDeviceDB::HIDDevices, info, false));
    EXPECT_EQ(info.serialNumber, "S22136") << "HID identity always has the strings";
    // Norlo and an out-of-range type 7 both fail even with strings requested, so identity lookup
    // only routes the USB and HID types.
    for (auto type : {USBDeviceTypeNorlo, static_cast<eUSBDeviceType>(7)})
        EXPECT_FALSE(USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(
            handle, USBDeviceFilter(type, "", "IOUSBDevice", 0, 0), info, true));
    // Service 0 is not a plugged device, so the lookup fails.
    EXPECT_FALSE(USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(USBDeviceOSHandle{0},
                                                                      USBDeviceDB::USBDevices, info, true));
}

TEST(DiscoveryWithoutBackend, FindsNothing)
{
    // Clears the backend for this scope only; the pass then fails, calls no callback and reports
    // "no USB backend" on stderr.
    ScopedUSBBackend none(nullptr);
    ::testing::internal::CaptureStderr();
    int found = 0;
    EXPECT_FALSE(runDiscoveryPass(USBDeviceDB::USBDevices, [&](auto const&, auto const&) { ++found; }));
    EXPECT_EQ(found, 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no USB backend"), std::string::npos);
}
