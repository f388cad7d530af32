#include "LibusbInternal_BHL2_LIBUSB.h"

#include "bv/waits.h"

#include <chrono>

namespace BV::BHL2 {

namespace {

// Per control transfer; a device that never answers must not block for ever.
constexpr unsigned kTransferTimeoutMs = 5000;
// How long, and in which steps, an open refused for want of access is tried
// again.
constexpr std::chrono::milliseconds kAccessRetryTime{1000};
constexpr std::chrono::milliseconds kAccessRetryStep{100};

} // namespace

std::uint32_t libusbServiceOf(libusb_device* device) noexcept
{
    return (std::uint32_t(libusb_get_bus_number(device)) << 8) | libusb_get_device_address(device);
}

bool libusbHasHIDInterface(libusb_device* device) noexcept
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return false;
    bool hid = false;
    for (int i = 0; i < config->bNumInterfaces && !hid; ++i)
        for (int a = 0; a < config->interface[i].num_altsetting && !hid; ++a)
            hid = config->interface[i].altsetting[a].bInterfaceClass == LIBUSB_CLASS_HID;
    libusb_free_config_descriptor(config);
    return hid;
}

LibusbDeviceInterface::LibusbDeviceInterface(std::shared_ptr<LibusbBackend> backend, libusb_device* device)
    : m_backend(std::move(backend)), m_device(libusb_ref_device(device))
{}

LibusbDeviceInterface::~LibusbDeviceInterface()
{
    if (m_handle) {
        for (int interface : m_claimed)
            libusb_release_interface(m_handle, interface);
        libusb_close(m_handle);
    }
    libusb_unref_device(m_device);
}

bool LibusbDeviceInterface::cachedIdentity(std::uint16_t& vendorID, std::uint16_t& productID,
                                           std::uint16_t& version) const
{
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(m_device, &descriptor) != LIBUSB_SUCCESS)
        return false;
    vendorID = descriptor.idVendor;
    productID = descriptor.idProduct;
    version = descriptor.bcdDevice;
    return true;
}

USBDevice::Status LibusbDeviceInterface::open(std::string& message)
{
    if (m_handle)
        return USBDevice::kStatusSuccess;
    int result = libusb_open(m_device, &m_handle);
    // udev grants access to a node (its uaccess rule) a moment after the node
    // appears: a device that has just come back may refuse us at first.
    for (auto waited = std::chrono::milliseconds::zero();
         result == LIBUSB_ERROR_ACCESS && waited < kAccessRetryTime; waited += kAccessRetryStep) {
        bv::waits::sleep_for(kAccessRetryStep);
        result = libusb_open(m_device, &m_handle);
    }
    if (result == LIBUSB_SUCCESS)
        return USBDevice::kStatusSuccess;
    m_handle = nullptr;
    if (result == LIBUSB_ERROR_ACCESS) {
        std::uint16_t vendorID = 0, productID = 0, version = 0;
        cachedIdentity(vendorID, productID, version);
        message = LibusbBackend::permissionMessage(
            LibusbBackend::deviceNode(libusb_get_bus_number(m_device), libusb_get_device_address(m_device)),
            vendorID, productID);
    }
    return LibusbBackend::statusFromLibusbError(result);
}

USBDevice::Status LibusbDeviceInterface::deviceRequest(USBDevice::Request& request)
{
    if (!m_handle) {
        std::string message;
        if (USBDevice::Status const status = open(message); status != USBDevice::kStatusSuccess)
            return status;
    }
    // Requests to an interface go through usbfs only for a claimed interface;
    // claiming is not exclusive of the default pipe and is done once. A claim
    // that fails (a kernel driver holds the interface) is left to the kernel.
    if ((request.bmRequestType & 0x1F) == LIBUSB_RECIPIENT_INTERFACE) {
        int const interface = request.wIndex & 0xFF;
        if (!m_claimed.count(interface) && libusb_claim_interface(m_handle, interface) == LIBUSB_SUCCESS)
            m_claimed.insert(interface);
    }
    int const result = libusb_control_transfer(
        m_handle, request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
        static_cast<unsigned char*>(request.pData), request.wLength, kTransferTimeoutMs);
    if (result < 0)
        return LibusbBackend::statusFromLibusbError(result);
    request.wLenDone = static_cast<std::uint32_t>(result);
    return USBDevice::kStatusSuccess;
}

} // namespace BV::BHL2
