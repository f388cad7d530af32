#pragma once
// The USB stack of Linux through libusb-1.0: the product's default backend.
// A service id is (bus number << 8) | device address, which names one attached
// device for as long as it stays attached (a re-enumerated device gets a new
// address). Identity comes from the descriptors the kernel cached; strings and
// control transfers need the device node opened.

#include "BHL2/USBBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace BV::BHL2 {

class LibusbBackend final : public USBBackend, public std::enable_shared_from_this<LibusbBackend>
{
public:
    // A backend with its own libusb context. When libusb cannot be started (no
    // USB file system, for example) the backend sees no devices and every
    // registration fails.
    static std::shared_ptr<LibusbBackend> create();

    ~LibusbBackend() override;

    // Whether libusb could be started.
    bool isAvailable() const noexcept;

    char const* name() const noexcept override { return "libusb"; }
    std::unique_ptr<USBDeviceInterface> deviceInterface(std::uint32_t service) override;
    std::unique_ptr<USBDeviceWatch> watch(eUSBMatchClass matchClass, std::uint16_t vendorID,
                                          std::uint16_t productID, USBDeviceSink& sink,
                                          bool keepWatching) override;

    // libusb's error codes as the library's status codes.
    static USBDevice::Status statusFromLibusbError(int error) noexcept;

    // What a user reads when a device node cannot be opened for lack of rights.
    static std::string permissionMessage(std::string const& deviceNode, std::uint16_t vendorID,
                                         std::uint16_t productID);

    // The device node of a bus number and address ("/dev/bus/usb/001/004").
    static std::string deviceNode(std::uint8_t busNumber, std::uint8_t address);

    // The name of the udev rule file shipped with the program.
    static constexpr char const* kUdevRuleFile = "70-quillon-deckmate.rules";

    struct tImpl;

private:
    LibusbBackend();
    std::unique_ptr<tImpl> m;
};

} // namespace BV::BHL2
