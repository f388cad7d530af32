/*
 * Connects to one USB service through the current backend's device interface and reads its
 * identity and descriptors with standard GET_DESCRIPTOR control requests. connect opens the
 * interface and records a readable error on failure. On success it resets the cached
 * configuration, and disconnect resets it the same way. getConfigurationDescriptor fills that
 * cache at most once per connection, so callers get the same vector or null until the next
 * connect. The static getDeviceInfo and getDescriptorString work on any interface, and the member
 * getDeviceInfo passes them the connected one.
 */
#include "BHL2/USBDeviceOSImpl.h"

#include "BHL2/Logging.h"
#include "GP/StringUtil.h"

#include <algorithm>
#include <atomic>

namespace BV::BHL2 {

namespace {

// Standard USB request code and descriptor types: the type sits in the high byte of wValue and the
// index in the low byte, so getDescriptorString selects string 2 with kStringDescriptor | 2, which
// is 0x0302.
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint16_t kDeviceDescriptor = 0x0100;
constexpr std::uint16_t kConfigurationDescriptor = 0x0200;
constexpr std::uint16_t kStringDescriptor = 0x0300;

// GET_DESCRIPTOR (standard, to the device, device to host) into the buffer.
USBDevice::Request getDescriptorRequest(std::uint16_t value, void* buffer, std::uint16_t length)
{
    USBDevice::Request request;
    request.bmRequestType = 0x80;
    request.bRequest = kGetDescriptor;
    request.wValue = value;
    request.wIndex = 0;
    request.wLength = length;
    request.pData = buffer;
    return request;
}

} // namespace

USBDevice::OSImpl::~OSImpl() = default;

bool USBDevice::OSImpl::connect(std::uint32_t service)
{
    // Cleared first so a failed attempt never reports the text of an earlier one; a null interface
    // returns false with the error left empty.
    m_lastConnectError.clear();
    auto device = getUSBDeviceInterfaceFor(service);
    if (!device)
        return false;
    std::string message;
    // open fills message with the backend's own explanation, which recordOpenFailure appends to
    // the status text.
    USBDevice::Status const status = device->open(message);
    if (status != kStatusSuccess) {
        Logging::message("Couldn't create a USB device interface (%08x)\n", status);
        recordOpenFailure(status, message);
        return false;
    }
    // Replaces whatever an earlier connect left (the service reference is the
    // interface itself).
    m_interface = std::move(device);
    m_service = service;
    m_configuration.clear();
    m_configurationRead = false;
    m_configurationValid = false;
    return true;
}

namespace {
// One process-wide switch for every OSImpl; it guards no other data, so relaxed loads and stores
// are enough.
std::atomic<bool> s_bEchoConnectErrors{true};
}

void USBDevice::setEchoConnectErrors(bool echo) noexcept
{
    s_bEchoConnectErrors.store(echo, std::memory_order_relaxed);
}

// Builds the status text followed by ": " and the backend message when there is one; only the echo
// of that message to the log depends on the switch.
void USBDevice::OSImpl::recordOpenFailure(USBDevice::Status status, std::string const& message)
{
    if (!message.empty() && s_bEchoConnectErrors.load(std::memory_order_relaxed))
        Logging::warning("%s\n", message.c_str());
    m_lastConnectError = statusAsString(status);
    if (!message.empty())
        m_lastConnectError += ": " + message;
}

// Resets the same state connect sets, so a later connect re-reads the configuration descriptor
// from the new device.
void USBDevice::OSImpl::disconnect()
{
    m_service = 0;
    m_interface.reset();
    m_configuration.clear();
    m_configurationRead = false;
    m_configurationValid = false;
}

bool USBDevice::OSImpl::getDeviceInfo(USBDeviceInfo& info) const
{
    return getDeviceInfo(m_interface.get(), info, true);
}

// Both overloads report that no driver version is available.
bool USBDevice::OSImpl::getDriverVersion(std::string&) const
{
    return false;
}

bool USBDevice::OSImpl::getDriverVersion(unsigned&) const
{
    return false;
}

// Service 0 stands for no device and yields null; connect then opens what the backend returns.
std::unique_ptr<USBDeviceInterface> USBDevice::OSImpl::getUSBDeviceInterfaceFor(std::uint32_t service)
{
    if (service == 0)
        return nullptr;
    return USBBackend::current()->deviceInterface(service);
}

bool USBDevice::OSImpl::getDeviceInfo(USBDeviceInterface* device, USBDeviceInfo& info, bool withStrings)
{
    if (!device)
        return false;
    device->cachedIdentity(info.vendorID, info.productID, info.versionNumber);
    // Without strings only the backend's cached vendor, product and version are filled, and no
    // request reaches the device.
    if (!withStrings)
        return true;

    std::uint8_t descriptor[256] = {};
    USBDevice::Request request = getDescriptorRequest(kDeviceDescriptor, descriptor, sizeof descriptor);
    USBDevice::Status const status = device->deviceRequest(request);
    if (status != kStatusSuccess) {
        Logging::message("getDeviceDescriptor() failed with status 0x%x (%s)\n", status, statusAsString(status));
        return false;
    }
    // A reply shorter than the device descriptor counts as one whose bLength is
    // too small: nothing past what arrived is read.
    if (request.wLenDone < 18 || descriptor[0] < 18)
        return false;

    std::string* const targets[] = {&info.manufacturer, &info.product, &info.serialNumber};
    for (int i = 0; i < 3; ++i) {
        // Bytes 14 to 16 of a device descriptor are the string indexes of manufacturer, product
        // and serial number; index 0 means the device has none, so the field is cleared.
        std::uint8_t const index = descriptor[14 + i];
        std::u16string text;
        if (index == 0 || !getDescriptorString(device, index, text))
            targets[i]->clear();
        else
            *targets[i] = GP::StringUtil::fromUTF_filter(text);
    }
    return true;
}

bool USBDevice::OSImpl::getDescriptorString(USBDeviceInterface* device, std::uint8_t index,
                                            std::u16string& text)
{
    if (!device)
        return false;
    std::uint8_t buffer[512] = {};
    USBDevice::Request request =
        getDescriptorRequest(static_cast<std::uint16_t>(kStringDescriptor | index), buffer, sizeof buffer);
    if (device->deviceRequest(request) != kStatusSuccess)
        return false;
    // Only bytes that arrived count; bLength cannot make us read further.
    std::uint32_t const received = std::min<std::uint32_t>(request.wLenDone, sizeof buffer);
    // A string descriptor is bLength, type 3, then UTF-16LE units: the reply {6, 3, 'A', 0, 'B',
    // 0} gives u"AB", and with bLength 5 the odd trailing byte is dropped by the i + 1 < length
    // test.
    if (received < 2 || buffer[1] != 3 || buffer[0] < 2)
        return false;
    text.clear();
    std::uint32_t const length = std::min<std::uint32_t>(buffer[0], received);
    for (std::uint32_t i = 2; i + 1 < length; i += 2)
        text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
    return true;
}

std::vector<std::uint8_t> const* USBDevice::OSImpl::getConfigurationDescriptor()
{
    if (!m_interface)
        return nullptr;
    if (!m_configurationRead) {
        // Set before any request, so a device that fails is asked only once per connection and
        // later calls return null until the next connect.
        m_configurationRead = true;
        // The 9-byte header first, for wTotalLength; then the whole block.
        std::uint8_t header[9] = {};
        USBDevice::Request request = getDescriptorRequest(kConfigurationDescriptor, header, sizeof header);
        if (m_interface->deviceRequest(request) != kStatusSuccess || request.wLenDone < 4 || header[1] != 2)
            return nullptr;
        // wTotalLength is little-endian in bytes 2 and 3: 0x20, 0x00 gives a 32-byte second
        // request.
        std::uint16_t const total = static_cast<std::uint16_t>(header[2] | (header[3] << 8));
        if (total < 4)
            return nullptr;
        m_configuration.assign(total, 0);
        request = getDescriptorRequest(kConfigurationDescriptor, m_configuration.data(), total);
        if (m_interface->deviceRequest(request) != kStatusSuccess || request.wLenDone < 4 ||
            m_configuration[1] != 2) {
            m_configuration.clear();
            return nullptr;
        }
        // A device that sent less than it announced: keep what arrived.
        m_configuration.resize(std::min<std::size_t>(request.wLenDone, total));
        m_configurationValid = true;
    }
    return m_configurationValid ? &m_configuration : nullptr;
}

} // namespace BV::BHL2
