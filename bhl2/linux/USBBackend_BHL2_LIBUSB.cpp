/*
 * Runs the libusb backend's lifetime and lookups: create() starts a private libusb context, and a
 * failed start leaves the backend in place but unavailable. deviceInterface() turns a service id
 * back into a device by scanning libusb's current device list. The status and message helpers turn
 * libusb's results into the library's codes and into the text a user reads when udev has not
 * granted access.
 */
#include "LibusbInternal_BHL2_LIBUSB.h"

#include <cstdio>

namespace BV::BHL2 {

LibusbBackend::LibusbBackend() : m(std::make_unique<tImpl>()) {}

std::shared_ptr<LibusbBackend> LibusbBackend::create()
{
    // Built with new rather than make_shared because the constructor is private; the shared owner
    // is what shared_from_this() in deviceInterface() relies on.
    std::shared_ptr<LibusbBackend> backend(new LibusbBackend());
    int const result = libusb_init(&backend->m->context);
    if (result != LIBUSB_SUCCESS) {
        // A failed start leaves a null context, which makes isAvailable() false, makes
        // deviceInterface() return null and makes the destructor skip libusb_exit.
        backend->m->context = nullptr;
        backend->m->initError = result;
    }
    return backend;
}

LibusbBackend::~LibusbBackend()
{
    if (m->context)
        libusb_exit(m->context);
}

bool LibusbBackend::isAvailable() const noexcept
{
    return m->context != nullptr;
}

USBDevice::Status LibusbBackend::statusFromLibusbError(int error) noexcept
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return USBDevice::kStatusSuccess;
    case LIBUSB_ERROR_ACCESS:
        return USBDevice::kStatusNotPrivileged;
    case LIBUSB_ERROR_NO_DEVICE:
        return USBDevice::kStatusNoDevice;
    case LIBUSB_ERROR_BUSY:
        return USBDevice::kStatusBusy;
    case LIBUSB_ERROR_TIMEOUT:
        return USBDevice::kStatusTimeout;
    case LIBUSB_ERROR_PIPE:
        return USBDevice::kStatusPipeStalled;
    case LIBUSB_ERROR_OVERFLOW:
        return USBDevice::kStatusOverrun;
    case LIBUSB_ERROR_IO:
        return USBDevice::kStatusIOError;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return USBDevice::kStatusUnsupported;
    case LIBUSB_ERROR_INTERRUPTED:
        return USBDevice::kStatusAborted;
    case LIBUSB_ERROR_NO_MEM:
        return USBDevice::kStatusNoMemory;
    // Any other code, an invalid parameter for example, becomes the general error.
    default:
        return USBDevice::kStatusGeneralError;
    }
}

std::string LibusbBackend::deviceNode(std::uint8_t busNumber, std::uint8_t address)
{
    char node[32];
    // Bus 1, address 4 gives "/dev/bus/usb/001/004": 20 characters, well inside the buffer.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", unsigned(busNumber), unsigned(address));
    return node;
}

std::string LibusbBackend::permissionMessage(std::string const& deviceNode, std::uint16_t vendorID,
                                             std::uint16_t productID)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", unsigned(vendorID), unsigned(productID));
    return "No permission to open the USB device " + std::string(ids) + " at " + deviceNode +
           ". A udev rule must grant you access to it: install " + kUdevRuleFile +
           " (shipped with this program) into /etc/udev/rules.d/, run \"udevadm control --reload\" and plug "
           "the device in again.";
}

std::unique_ptr<USBDeviceInterface> LibusbBackend::deviceInterface(std::uint32_t service)
{
    if (!m->context || service == 0)
        return nullptr;
    libusb_device** list = nullptr;
    ssize_t const count = libusb_get_device_list(m->context, &list);
    if (count < 0)
        return nullptr;
    std::unique_ptr<USBDeviceInterface> found;
    for (ssize_t i = 0; i < count && !found; ++i)
        if (libusbServiceOf(list[i]) == service)
            found = std::make_unique<LibusbDeviceInterface>(shared_from_this(), list[i]);
    // Freeing with unref drops the list's own references; the found device survives because the
    // interface's constructor took its own, and the shared_from_this() it holds keeps the context
    // alive as long as the interface.
    libusb_free_device_list(list, 1);
    return found;
}

} // namespace BV::BHL2
