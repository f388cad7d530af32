#pragma once
// Shared by the libusb files of the backend: the context and the device interface.

#include "BHL2/Linux/LibusbBackend.h"

#include <libusb.h>

#include <memory>
#include <set>

namespace BV::BHL2 {

struct LibusbBackend::tImpl
{
    libusb_context* context = nullptr;
    int initError = 0;
};

// The service id of a device.
std::uint32_t libusbServiceOf(libusb_device* device) noexcept;

// Whether the device's active (else first) configuration has a HID interface;
// read from the descriptors the kernel cached.
bool libusbHasHIDInterface(libusb_device* device) noexcept;

class LibusbDeviceInterface final : public USBDeviceInterface
{
public:
    // Takes a reference on the device; the backend stays alive with it.
    LibusbDeviceInterface(std::shared_ptr<LibusbBackend> backend, libusb_device* device);
    ~LibusbDeviceInterface() override;

    bool cachedIdentity(std::uint16_t& vendorID, std::uint16_t& productID,
                        std::uint16_t& version) const override;
    USBDevice::Status open(std::string& message) override;
    USBDevice::Status deviceRequest(USBDevice::Request& request) override;

private:
    std::shared_ptr<LibusbBackend> m_backend;
    libusb_device* m_device;
    libusb_device_handle* m_handle = nullptr;
    std::set<int> m_claimed;
};

} // namespace BV::BHL2
