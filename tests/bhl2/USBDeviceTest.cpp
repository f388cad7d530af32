// Status texts, descriptor walking, device information from devices that lie,
// the DFU interface search over malformed configurations, trace logging and the
// table of known devices.

#include "SimTestSupport.h"

#include "BHL2/DFUDevice.h"
#include "BHL2/KnownIDs.h"
#include "BHL2/Logging.h"
#include "BHL2/Sim/DescriptorDevice.h"
#include "BHL2/USBDescriptor.h"
#include "BHL2/USBDeviceDB.h"
#include "BHL2/USBDeviceOSImpl.h"

#include <sstream>

using namespace BV::BHL2;
using Sim::DescriptorDevice;
using Testing::SimBusTest;
using Bytes = std::vector<std::uint8_t>;

// Each row pairs a status code with the exact text statusAsString must return; several codes share
// one text, and codes without an entry, including ones next to known codes, fall back to
// "unknown".
TEST(USBStatus, TextsOfKnownAndUnknownCodes)
{
    struct
    {
        USBDevice::Status status;
        char const* text;
    } const cases[] = {
        {0, "success"},
        {0x0BADBABE, "device not connected"},
        {0xE00002C1, "privilege violation"},
        {0xE000404F, "Pipe has stalled"},
        {0xE0004051, "Transaction timed out"},
        {0xE000400E, "Transaction not sent"},
        {0xE000400F, "Transaction not sent"},
        {0xFFFFFFFF, "(Minus One: -1)"},
        {0xE00002CB, "unknown"},
        {0xE00002DC, "unknown"},
        {0x12345678, "unknown"},
    };
    // The code is streamed in hex on failure so the failing row can be identified.
    for (auto const& c : cases)
        EXPECT_STREQ(USBDevice::statusAsString(c.status), c.text) << std::hex << c.status;
}

// ---- USB::Descriptor::getNext

namespace {

// Outcome of one getNext call: where the returned descriptor sits in the block, what getNext left
// in the by-reference remaining count, and whatever it printed.
struct WalkResult
{
    std::ptrdiff_t offset; // of the returned descriptor, -1 for null
    std::uint32_t remaining;
    std::string printed;
};

// Casts the bytes at `at` to a descriptor header and calls getNext. Stdout is captured around that
// call only, so a diagnostic can be compared exactly. The returned pointer becomes an offset into
// the block, so tests compare positions instead of addresses.
WalkResult walk(Bytes const& block, std::size_t at, std::uint32_t remaining)
{
    ::testing::internal::CaptureStdout();
    auto const* current = reinterpret_cast<USB::DescriptorHeader const*>(block.data() + at);
    auto const* next = USB::Descriptor::getNext(current, remaining);
    std::string printed = ::testing::internal::GetCapturedStdout();
    // -1 cannot clash with a real offset, which is never negative.
    std::ptrdiff_t offset = next ? reinterpret_cast<std::uint8_t const*>(next) - block.data() : -1;
    return {offset, remaining, printed};
}

} // namespace

// Trace: the 12-byte block starts with a descriptor of length 9, so the next one is at offset 9
// and remaining becomes 12 - 9 = 3. From offset 9 the length 3 uses up the 3 remaining bytes, so
// nothing follows. A null current pointer yields null and leaves remaining untouched.
TEST(DescriptorWalk, NormalStepsAndEnd)
{
    Bytes const block{9, 2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0};
    auto step = walk(block, 0, 12);
    EXPECT_EQ(step.offset, 9);
    EXPECT_EQ(step.remaining, 3u);
    EXPECT_EQ(step.printed, "");
    // The last descriptor: normal end, silently, remaining 0.
    step = walk(block, 9, 3);
    EXPECT_EQ(step.offset, -1);
    EXPECT_EQ(step.remaining, 0u);
    EXPECT_EQ(step.printed, "");
    std::uint32_t remaining = 5;
    EXPECT_EQ(USB::Descriptor::getNext(nullptr, remaining), nullptr);
    EXPECT_EQ(remaining, 5u);
}

// Each rejection returns null and prints which length failed. When the current descriptor is bad,
// remaining keeps its input value (4, then 5). When the following one is bad, the message shows
// remaining after the step (5 - 2 = 3), but remaining itself comes back as 0.
TEST(DescriptorWalk, RejectsLengthsThatDoNotFit)
{
    // A descriptor of length 0.
    auto step = walk(Bytes{0, 4, 1, 1}, 0, 4);
    EXPECT_EQ(step.offset, -1);
    EXPECT_EQ(step.remaining, 4u);
    EXPECT_EQ(step.printed, "invalid descriptor size: pStart->bLength = 0, uRemainingSize = 4\n");
    // Longer than what remains.
    step = walk(Bytes{9, 4, 0, 0, 0}, 0, 5);
    EXPECT_EQ(step.offset, -1);
    EXPECT_EQ(step.remaining, 5u);
    EXPECT_EQ(step.printed, "invalid descriptor size: pStart->bLength = 9, uRemainingSize = 5\n");
    // The next one reaches past the end.
    step = walk(Bytes{2, 4, 9, 4, 0}, 0, 5);
    EXPECT_EQ(step.offset, -1);
    EXPECT_EQ(step.remaining, 0u);
    EXPECT_EQ(step.printed, "invalid descriptor size: pNext->bLength = 9, uRemainingSize = 3\n");
    // A following descriptor of length 0 is returned; the next call rejects it.
    Bytes const zero{2, 4, 0, 4};
    step = walk(zero, 0, 4);
    EXPECT_EQ(step.offset, 2);
    EXPECT_EQ(step.remaining, 2u);
    step = walk(zero, 2, 2);
    EXPECT_EQ(step.offset, -1);
    EXPECT_NE(step.printed.find("pStart->bLength = 0"), std::string::npos);
}

// ---- device information read from simulated devices

namespace {

// Builds a 27-byte configuration: a 9-byte header whose bytes 2-3 hold the total length 27, an
// interface descriptor at offset 9 with the number at offset 11 and the protocol at offset 16, and
// a functional descriptor at offset 18. In that descriptor, bytes 20-22 are later read back as
// attributes 0x0D and detach timeout 20. Bytes 23-24 hold transferSize low byte first, e.g. 1024
// gives 0x00, 0x04. The patched cases below rely on these offsets.
Bytes dfuConfiguration(std::uint8_t interfaceNumber, std::uint8_t protocol, std::uint16_t transferSize = 1024)
{
    Bytes c{9, 2, 27, 0, 1, 1, 0, 0x80, 50};
    c.insert(c.end(), {9, 4, interfaceNumber, 0, 0, 0xFE, 1, protocol, 0});
    c.insert(c.end(), {9, 0x21, 0x0D, 20, 0, static_cast<std::uint8_t>(transferSize & 0xFF),
                       static_cast<std::uint8_t>(transferSize >> 8), 0x10, 0x01});
    return c;
}

// Plugs a DescriptorDevice built from a descriptor set into the simulated bus. m_device keeps the
// device so tests can read its recorded requests and unplug it.
class LyingDeviceTest : public SimBusTest
{
protected:
    // Replaces m_device, so an earlier device must be unplugged first or it can no longer be
    // reached through m_device; the loops below unplug at the end of each pass.
    std::uint32_t plug(DescriptorDevice::tDescriptors descriptors)
    {
        m_device = DescriptorDevice::create(std::move(descriptors));
        return m_bus->plug(m_device);
    }

    // Vendor 0x1234, product 0x5670, version 0x0103, a DFU configuration on interface 0 with
    // protocol 2, and strings at indexes 1 to 3.
    static DescriptorDevice::tDescriptors standard()
    {
        DescriptorDevice::tDescriptors d;
        d.device = DescriptorDevice::makeDeviceDescriptor(0x1234, 0x5670, 0x0103);
        d.configuration = dfuConfiguration(0, 2);
        d.strings = {{1, DescriptorDevice::makeString("Maker")},
                     {2, DescriptorDevice::makeString("Thing")},
                     {3, DescriptorDevice::makeString("SN1")}};
        return d;
    }

    // withStrings false asks getDeviceInfo to skip the string reads.
    bool readInfo(std::uint32_t service, USBDeviceInfo& info, bool withStrings = true)
    {
        auto device = USBDevice::OSImpl::getUSBDeviceInterfaceFor(service);
        return USBDevice::OSImpl::getDeviceInfo(device.get(), info, withStrings);
    }

    std::shared_ptr<DescriptorDevice> m_device;
};

} // namespace

// The identity must come from what the OS layer already holds, with no control request recorded.
// product stays empty because strings were skipped.
TEST_F(LyingDeviceTest, ReadsIdentityAndStrings)
{
    auto const service = plug(standard());
    USBDeviceInfo info;
    ASSERT_TRUE(readInfo(service, info, false));
    EXPECT_EQ(info.vendorID, 0x1234);
    EXPECT_EQ(info.productID, 0x5670);
    EXPECT_EQ(info.versionNumber, 0x0103);
    EXPECT_EQ(info.product, "");
    EXPECT_TRUE(m_device->requests().empty()) << "identity must come without bus traffic";

    // Four requests: the first is for the device descriptor with a 256-byte buffer. The last reads
    // string 3 with wIndex 0 and a 512-byte buffer.
    ASSERT_TRUE(readInfo(service, info));
    EXPECT_EQ(info.manufacturer, "Maker");
    EXPECT_EQ(info.product, "Thing");
    EXPECT_EQ(info.serialNumber, "SN1");
    auto const requests = m_device->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].wValue, 0x0100);
    EXPECT_EQ(requests[0].wLength, 256);
    EXPECT_EQ(requests[3].wValue, 0x0303);
    EXPECT_EQ(requests[3].wIndex, 0);
    EXPECT_EQ(requests[3].wLength, 512);
}

// deviceReply overrides what the device answers on the bus, while d.device still supplies the
// identity. A first byte of 17 makes the read fail, yet the IDs were filled before that check.
TEST_F(LyingDeviceTest, ShortDeviceDescriptorFailsAfterTheIds)
{
    auto d = standard();
    d.deviceReply = d.device;
    (*d.deviceReply)[0] = 17;
    USBDeviceInfo info;
    EXPECT_FALSE(readInfo(plug(d), info));
    EXPECT_EQ(info.vendorID, 0x1234);
    EXPECT_EQ(info.productID, 0x5670);
    EXPECT_EQ(info.versionNumber, 0x0103);

    // A reply that is cut short, whatever its bLength says.
    d.deviceReply->resize(10);
    (*d.deviceReply)[0] = 18;
    m_bus->unplug(m_device);
    EXPECT_FALSE(readInfo(plug(d), info));
}

// Each case replaces only the product string, index 2. readInfo must succeed every time and the
// serial must be unaffected.
TEST_F(LyingDeviceTest, OddStringDescriptors)
{
    struct
    {
        char const* what;
        Bytes reply;
        bool present;
        std::string expected;
    } const cases[] = {
        {"bLength 3", {3, 3, 'A'}, true, ""},
        {"bLength 7: two code units", {7, 3, 'A', 0, 'B', 0, 'C'}, true, "AB"},
        {"bLength past the reply", {40, 3, 'A', 0}, true, "A"},
        {"wrong type", {6, 4, 'A', 0, 'B', 0}, true, ""},
        {"bLength 1", {1, 3}, true, ""},
        {"empty reply", {}, true, ""},
        {"stalled", {}, false, ""},
        {"lone surrogates are skipped", {10, 3, 0x00, 0xD8, 'x', 0, 0x00, 0xDC, 'y', 0}, true, "xy"},
        {"a surrogate pair", {6, 3, 0x3C, 0xD8, 0xB5, 0xDF}, true, "\xF0\x9F\x8E\xB5"},
        {"latin", {4, 3, 0xE9, 0x00}, true, "\xC3\xA9"},
    };
    // Trace for "bLength 7": 7 - 2 = 5 payload bytes hold two whole 2-byte units, so "AB" is
    // produced and the odd trailing byte is dropped. For "bLength past the reply", only the one
    // unit actually received is used. A reply of the wrong type, or a stalled request, yields an
    // empty string and no failure.
    for (auto const& c : cases) {
        auto d = standard();
        if (c.present)
            d.strings[2] = c.reply;
        else
            d.strings.erase(2);
        USBDeviceInfo info;
        // A leftover value shows whether an empty or failed string read clears the field; every
        // case expects it to be overwritten.
        info.product = "stale";
        EXPECT_TRUE(readInfo(plug(d), info)) << c.what;
        EXPECT_EQ(info.product, c.expected) << c.what;
        EXPECT_EQ(info.serialNumber, "SN1") << c.what;
        m_bus->unplug(m_device);
    }
}

// The last three arguments are the string indexes for the device descriptor. A serial index of 0
// gives an empty serial without failing the read or the other strings.
TEST_F(LyingDeviceTest, SerialIndexZeroGivesAnEmptySerial)
{
    auto d = standard();
    d.device = DescriptorDevice::makeDeviceDescriptor(0x1234, 0x5670, 1, 1, 2, 0);
    USBDeviceInfo info;
    EXPECT_TRUE(readInfo(plug(d), info));
    EXPECT_EQ(info.serialNumber, "");
    EXPECT_EQ(info.product, "Thing");
}

TEST_F(LyingDeviceTest, DFUInterfaceFromWellAndBadlyFormedConfigurations)
{
    Bytes const good = dfuConfiguration(0, 2);
    // Writes the configuration's total length into bytes 2-3, low byte first.
    auto withTotal = [](Bytes c, std::uint16_t total) {
        c[2] = static_cast<std::uint8_t>(total & 0xFF);
        c[3] = static_cast<std::uint8_t>(total >> 8);
        return c;
    };
    // A copy of the good configuration with one byte changed, using the offsets given at
    // dfuConfiguration.
    auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes c = good;
        c[at] = value;
        return c;
    };
    Bytes runtimeOnInterface3 = dfuConfiguration(3, 0);
    // Interface 0 here is a non-DFU interface followed by its own 9-byte descriptor of type 0x21.
    // The interface and functional descriptor taken from offset 9 on of dfuConfiguration(1, 1)
    // follow it. The search must not take the first 0x21 descriptor; it must find interface 1. The
    // total is then fixed to the real 45 bytes.
    Bytes hidBetween{9, 2, 0, 0, 2, 1,    0,    0x80, 50, 9, 4,    0,  0, 1,
                     3, 0, 0, 0, 9, 0x21, 0x11, 1,    0,  1, 0x22, 32, 0};
    Bytes const tail = dfuConfiguration(1, 1);
    hidBetween.insert(hidBetween.end(), tail.begin() + 9, tail.end());
    hidBetween = withTotal(hidBetween, static_cast<std::uint16_t>(hidBetween.size()));
    // A DFU interface followed by another interface, then the functional
    // descriptor: the descriptor directly after the interface is not it.
    Bytes notDirectlyAfter{9,    2, 0, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 0,
                           0xFE, 1, 2, 0, 9, 4, 1, 0,    0,  3, 0, 0, 0};
    notDirectlyAfter.insert(notDirectlyAfter.end(), {9, 0x21, 0x0D, 20, 0, 0, 4, 0x10, 0x01});
    notDirectlyAfter = withTotal(notDirectlyAfter, static_cast<std::uint16_t>(notDirectlyAfter.size()));

    // The mode depends on more than the protocol: protocol 0 gives DFU mode on interface 0 but APP
    // mode on interface 3. A wTotalLength larger than what arrives still connects, using the bytes
    // received. A configuration cut at 22 bytes leaves the functional descriptor at offset 18 only
    // 4 bytes and fails.
    struct
    {
        char const* what;
        Bytes configuration;
        bool connects;
        eDFUMode mode;
        std::uint16_t interface;
        std::uint16_t transferSize;
    } const cases[] = {
        {"DFU mode", good, true, eDFUModeDFU, 0, 1024},
        {"runtime", dfuConfiguration(1, 1, 64), true, eDFUModeAPP, 1, 64},
        {"protocol 0 on interface 0", dfuConfiguration(0, 0), true, eDFUModeDFU, 0, 1024},
        {"protocol 0 on interface 3", runtimeOnInterface3, true, eDFUModeAPP, 3, 1024},
        {"HID interface first", hidBetween, true, eDFUModeAPP, 1, 1024},
        {"functional descriptor not directly after", notDirectlyAfter, false, eDFUModeNone, 0, 0},
        {"protocol 3 is not DFU", patched(16, 3), false, eDFUModeNone, 0, 0},
        {"functional descriptor of length 6", patched(18, 6), false, eDFUModeNone, 0, 0},
        {"interface of length 8", patched(9, 8), false, eDFUModeNone, 0, 0},
        {"zero-length descriptor", patched(9, 0), false, eDFUModeNone, 0, 0},
        {"length past the end", patched(18, 200), false, eDFUModeNone, 0, 0},
        {"wTotalLength past what arrives", withTotal(good, 4000), true, eDFUModeDFU, 0, 1024},
        {"truncated configuration", withTotal(Bytes(good.begin(), good.begin() + 22), 27), false,
         eDFUModeNone, 0, 0},
        {"wTotalLength 0", withTotal(good, 0), false, eDFUModeNone, 0, 0},
        {"configuration of length 0", patched(0, 0), false, eDFUModeNone, 0, 0},
        {"only a header", Bytes{9, 2, 9, 0, 0, 1, 0, 0x80, 50}, false, eDFUModeNone, 0, 0},
        {"not a configuration", patched(1, 4), false, eDFUModeNone, 0, 0},
        {"three bytes", Bytes{9, 2, 3}, false, eDFUModeNone, 0, 0},
    };
    // The same DFUDevice first connects to a standard device so that its mode and transfer size
    // are non-zero. A failing connect must then reset them to eDFUModeNone and 0. Even when
    // connect returns false, the device stays open and its information is read.
    for (auto const& c : cases) {
        auto d = standard();
        d.configuration = c.configuration;
        DFUDevice device;
        // Leftovers of an earlier device must not survive the connect.
        ASSERT_TRUE(device.connect(USBDeviceOSHandle{plug(standard())})) << c.what;
        // Without non-zero leftovers, the reset checked below would prove nothing.
        ASSERT_NE(device.transferSize(), 0) << c.what;
        m_bus->unplug(m_device);
        ::testing::internal::CaptureStdout();
        bool const connected = device.connect(USBDeviceOSHandle{plug(d)});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(connected, c.connects) << c.what;
        EXPECT_TRUE(device.isConnected()) << c.what;
        EXPECT_EQ(device.mode(), c.mode) << c.what;
        EXPECT_EQ(device.transferSize(), c.transferSize) << c.what;
        if (c.connects) {
            EXPECT_EQ(device.interfaceNumber(), c.interface) << c.what;
            EXPECT_EQ(device.attributes(), 0x0D) << c.what;
            EXPECT_EQ(device.detachTimeOut(), 20) << c.what;
        }
        EXPECT_EQ(device.deviceInfo().serialNumber, "SN1") << c.what;
        device.disconnect();
        m_bus->unplug(m_device);
    }
}

// The request carries a wLenDone of 77 as a marker. An unconnected object returns
// kStatusNotConnected without touching it. The standard device stalls the class request and the
// marker stays. A descriptor read of up to 64 bytes succeeds and reports the 18 bytes received.
TEST_F(LyingDeviceTest, TransfersOnAnAbsentDevice)
{
    DFUDevice device;
    std::uint8_t byte = 0;
    USBDevice::Request request{0xA1, 5, 0, 0, 1, &byte, 77};
    EXPECT_EQ(device.controlTransfer(request), USBDevice::kStatusNotConnected);
    EXPECT_EQ(request.wLenDone, 77u);
    EXPECT_STREQ(USBDevice::statusAsString(device.controlTransfer(request)), "device not connected");

    auto const service = plug(standard());
    ASSERT_TRUE(device.connect(USBDeviceOSHandle{service}));
    EXPECT_EQ(device.handle().service, service);
    // A device that stalls: the byte count stays; a short success overwrites it.
    EXPECT_EQ(device.controlTransfer(request), USBDevice::kStatusPipeStalled);
    EXPECT_EQ(request.wLenDone, 77u);
    std::uint8_t buffer[64];
    USBDevice::Request descriptor{0x80, 6, 0x0100, 0, 64, buffer, 77};
    EXPECT_EQ(device.controlTransfer(descriptor), USBDevice::kStatusSuccess);
    EXPECT_EQ(descriptor.wLenDone, 18u);

    // Unplugged under the connected object.
    m_bus->unplug(m_device);
    EXPECT_EQ(device.controlTransfer(descriptor), USBDevice::kStatusNoDevice);
    EXPECT_TRUE(device.isConnected());
    device.disconnect();
    device.disconnect();
    EXPECT_FALSE(device.isConnected());
    EXPECT_EQ(device.handle().service, 0u);
    EXPECT_EQ(device.deviceInfo().serialNumber, "SN1") << "the information outlives the connection";
    EXPECT_EQ(device.controlTransfer(descriptor), USBDevice::kStatusNotConnected);
    // Connecting to a service that is gone fails.
    EXPECT_FALSE(device.connect(USBDeviceOSHandle{service}));
    EXPECT_FALSE(device.isConnected());
}

// ---- trace logging

namespace {

// Logging keeps global state. The constructor saves the four destination streams and redirects
// each non-null one to m_stream; null entries stay null. The destructor restores them, sets the
// report level back to 2 and clears the allowed categories, so no test sees another's settings.
class LoggingTest : public ::testing::Test
{
protected:
    LoggingTest()
    {
        std::copy(std::begin(Logging::destinationStream), std::end(Logging::destinationStream), m_saved);
        for (auto*& stream : Logging::destinationStream)
            if (stream)
                stream = &m_stream;
    }
    ~LoggingTest() override
    {
        std::copy(std::begin(m_saved), std::end(m_saved), Logging::destinationStream);
        Logging::__reportLevelAsUInt = 2;
        Logging::allowedCategories.clear();
    }

    // entries() yields level and text pairs in the order they were logged.
    Testing::SystemLog m_systemLog;
    std::ostringstream m_stream;
    // The size must match destinationStream, because both copies run over its full length.
    std::ostream* m_saved[4];
};

} // namespace

// At the initial level, the category trace and the diagnostic message produce nothing, and nothing
// reaches the stream. Only error and critical messages are logged, in call order.
TEST_F(LoggingTest, InitialStateSendsErrorsToTheSystemLogOnly)
{
    Logging::traceCategory("DFUDevice", "%s: DFU_ABORT failed with status 0x%x (%s)\n", "DFUDevice", 1u, "x");
    Logging::traceError("%s: Unsupported wTransferSize (%d)\n", "DFUDevice", 8192);
    Logging::detail::__trace__msg(Logging::eLevelCritical, "critical %d\n", 3);
    Logging::detail::__trace__msg(Logging::eLevelDiagnostic, "dropped\n");
    EXPECT_EQ(m_stream.str(), "");
    ASSERT_EQ(m_systemLog.entries().size(), 2u);
    EXPECT_EQ(m_systemLog.entries()[0],
              std::make_pair(int(Logging::eLevelError), std::string("DFUDevice: Unsupported wTransferSize (8192)\n")));
    EXPECT_EQ(m_systemLog.entries()[1], std::make_pair(int(Logging::eLevelCritical), std::string("critical 3\n")));
}

// At level 1 a category trace reaches the stream only once its category is allowed. Category
// matching is case-sensitive, and null never matches. At level 0, critical goes to the stream
// instead of the system log. At level 3, even an error produces nothing.
TEST_F(LoggingTest, LowerLevelsAndCategoriesGoToTheStream)
{
    Logging::__reportLevelAsUInt = 1;
    Logging::traceCategory("DFUDevice", "%s: one\n", "DFUDevice");
    EXPECT_EQ(m_stream.str(), "") << "category not allowed yet";
    Logging::allowedCategories.insert("DFUDevice");
    EXPECT_FALSE(Logging::isAllowedCategory("dfudevice"));
    EXPECT_FALSE(Logging::isAllowedCategory(nullptr));
    EXPECT_TRUE(Logging::isAllowedCategory("DFUDevice"));
    Logging::traceCategory("DFUDevice", "%s: two\n", "DFUDevice");
    EXPECT_EQ(m_stream.str(), "DFUDevice: two\n");

    Logging::__reportLevelAsUInt = 0;
    Logging::detail::__trace__msg(Logging::eLevelCritical, "three\n");
    EXPECT_EQ(m_stream.str(), "DFUDevice: two\nthree\n");
    EXPECT_TRUE(m_systemLog.entries().empty());

    Logging::__reportLevelAsUInt = 3;
    Logging::traceError("not produced\n");
    EXPECT_TRUE(m_systemLog.entries().empty());
}

// The system log keeps the full 3000-character message. The stream gets only the first 1023
// characters.
TEST_F(LoggingTest, LongMessagesAreCutAtTheStreamsBuffer)
{
    // The system log formats the message itself: nothing is cut there.
    std::string const longError(3000, 'e');
    Logging::traceError("%s: %s\n", "DFUDevice", longError.c_str());
    ASSERT_EQ(m_systemLog.entries().size(), 1u);
    EXPECT_EQ(m_systemLog.entries()[0].second, "DFUDevice: " + longError + "\n");

    Logging::__reportLevelAsUInt = 0;
    std::string const long_(3000, 'x');
    Logging::detail::__trace__msg(Logging::eLevelError, "%s", long_.c_str());
    EXPECT_EQ(m_stream.str(), std::string(1023, 'x'));
}

// ---- the table of known devices

TEST(KnownDevices, GenericRowsAndTheTargetRow)
{
    // The first four rows are generic: product ID 0, no layout, and 0xFF in the first attribute
    // and in the flags.
    auto const& rows = USBDeviceDB::devices;
    ASSERT_GE(rows.size(), 5u);
    char const* const generic[][2] = {{"USB Devices", "USB"},
                                      {"HID Devices", "HID"},
                                      {"BV USB Devices", "BVUSB"},
                                      {"BV HID Devices", "BVHID"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rows[i].names.at(0), generic[i][0]);
        EXPECT_STREQ(rows[i].names.at(1), generic[i][1]);
        EXPECT_EQ(rows[i].productID, 0);
        EXPECT_EQ(rows[i].layout, nullptr);
        EXPECT_EQ(rows[i].attributes[0], 0xFF);
        EXPECT_EQ(rows[i].attributeFlags, 0xFF);
    }
    EXPECT_EQ(rows[2].filters.at(0), &USBDeviceDB::BVUSBDevices);
    EXPECT_EQ(USBDeviceDB::BVUSBDevices.vendorID, kQuillonVendorID);
    EXPECT_EQ(USBDeviceDB::HIDDevices.className, "IOHIDDevice");

    // The target row is found by product ID. Its filters list the DFU filter before the HID one.
    auto q7 = std::find_if(rows.begin(), rows.end(),
                           [](auto const& r) { return r.productID == kQuillonDeckmateQ7ProductID; });
    ASSERT_NE(q7, rows.end());
    EXPECT_STREQ(q7->names.at(0), "Quillon Deckmate Q7");
    EXPECT_STREQ(q7->names.at(1), "dq7");
    EXPECT_STREQ(q7->names.at(2), "DQ7");
    ASSERT_EQ(q7->filters.size(), 2u);
    EXPECT_EQ(q7->filters[0], &USBDeviceDB::QuillonDeckmateQ7DFU);
    EXPECT_EQ(q7->filters[1], &USBDeviceDB::QuillonDeckmateQ7);
    EXPECT_EQ(USBDeviceDB::QuillonDeckmateQ7DFU.type, USBDeviceTypeBVUSB);
    EXPECT_EQ(USBDeviceDB::QuillonDeckmateQ7DFU.guid, "bvdfu-guid");
    EXPECT_EQ(USBDeviceDB::QuillonDeckmateQ7DFU.className, "IOUSBDevice");
    EXPECT_EQ(USBDeviceDB::QuillonDeckmateQ7.type, USBDeviceTypeHID);
    EXPECT_EQ(USBDeviceDB::QuillonDeckmateQ7.productID, kQuillonDeckmateQ7ProductID);
    // The low four bits are zero; the Lookups test maps products that differ only in those bits.
    EXPECT_EQ(kQuillonDeckmateQ7ProductID & 0xF, 0);

    // A copy shares the filters and texts.
    USBDeviceDB::Entry const copy = *q7;
    EXPECT_EQ(copy.filters[0], &USBDeviceDB::QuillonDeckmateQ7DFU);
    EXPECT_EQ(copy.names[0], q7->names[0]);
}

// Lookup works with or without a vendor, but a wrong vendor, an unknown product or 0 gives
// nullptr. 0x1A70 and 0x1A7F differ only in the low four bits and both map to DFU ID 0x1A72; the
// reverse mapping gives 0x1A70.
TEST(KnownDevices, Lookups)
{
    EXPECT_EQ(USBDeviceDB::findBVUSBFilter(kQuillonDeckmateQ7ProductID, kQuillonVendorID),
              &USBDeviceDB::QuillonDeckmateQ7DFU);
    EXPECT_EQ(USBDeviceDB::findBVUSBFilter(kQuillonDeckmateQ7ProductID), &USBDeviceDB::QuillonDeckmateQ7DFU);
    EXPECT_EQ(USBDeviceDB::findBVUSBFilter(kQuillonDeckmateQ7ProductID, 0x1234), nullptr);
    EXPECT_EQ(USBDeviceDB::findBVUSBFilter(0x4242), nullptr);
    EXPECT_EQ(USBDeviceDB::findBVUSBFilter(0), nullptr);
    EXPECT_EQ(dfuModeProductID(0x1A70), 0x1A72);
    EXPECT_EQ(dfuModeProductID(0x1A7F), 0x1A72);
    EXPECT_EQ(appModeProductID(0x1A72), 0x1A70);
}
