#pragma once
// The seam between the platform-free USB logic and a USB stack. A backend gives
// access to the attached devices (by service id), their cached identity, control
// transfers, and arrival/removal reports. Two backends exist: libusb (the
// default) and the simulated bus used by the tests; the process picks one at run
// time (BHL2::Lib::init reads BHL2_USB_BACKEND, tests install one in code).

#include "BHL2/USBDevice.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace BV::BHL2 {

// The platform's interface to one attached device.
class USBDeviceInterface
{
public:
    virtual ~USBDeviceInterface();

    // idVendor, idProduct and bcdDevice of the device descriptor as the host
    // cached it at enumeration; no bus traffic. False if the device is gone.
    virtual bool cachedIdentity(std::uint16_t& vendorID, std::uint16_t& productID,
                                std::uint16_t& version) const = 0;

    // Opens the device for control transfers (not for exclusive access). On
    // failure a status and, where the platform knows more, a message that says
    // what the user can do.
    virtual USBDevice::Status open(std::string& message) = 0;

    // A synchronous control transfer on the default pipe; opens the device first
    // if needed. On success wLenDone holds the bytes moved.
    virtual USBDevice::Status deviceRequest(USBDevice::Request& request) = 0;
};

// Classes of devices a registration can match.
enum class eUSBMatchClass
{
    eUSBMatchDevice,  // every USB device
    eUSBMatchHID,     // USB devices with a HID interface
    eUSBMatchNothing, // driver classes that do not exist on this platform
};

// Receives the services that a registration reports.
class USBDeviceSink
{
public:
    virtual ~USBDeviceSink();
    virtual void onDeviceArrived(std::uint32_t service) = 0;
    virtual void onDeviceRemoved(std::uint32_t service) = 0;
};

// A live registration; destroying it ends it (on the thread that made it).
class USBDeviceWatch
{
public:
    virtual ~USBDeviceWatch();
};

class USBBackend
{
public:
    virtual ~USBBackend();

    virtual char const* name() const noexcept = 0;

    // The interface of an attached device, not yet opened; null if no device
    // with that service id is attached.
    virtual std::unique_ptr<USBDeviceInterface> deviceInterface(std::uint32_t service) = 0;

    // Registers for the devices of a class (with exact ids when both are non-zero;
    // otherwise every device of the class). Before returning, reports every
    // matching device already attached to the sink. With keepWatching, later
    // arrivals and removals are reported on the caller's event loop (the one
    // that runs on the calling thread; each backend says how it attaches to it)
    // until the registration is destroyed. Null if the USB stack cannot be
    // reached.
    virtual std::unique_ptr<USBDeviceWatch> watch(eUSBMatchClass matchClass, std::uint16_t vendorID,
                                                  std::uint16_t productID, USBDeviceSink& sink,
                                                  bool keepWatching) = 0;

    // The backend in use. Before one was installed this is a backend that sees no
    // devices (and says so once on standard error).
    static std::shared_ptr<USBBackend> current();

    // Installs a backend for the process (null restores the empty one). Tests
    // install the simulated bus; programs call BHL2::Lib::init.
    static void setCurrent(std::shared_ptr<USBBackend> backend);
};

// Installs a backend for the lifetime of the object and restores the previous one.
class ScopedUSBBackend
{
public:
    explicit ScopedUSBBackend(std::shared_ptr<USBBackend> backend);
    ~ScopedUSBBackend();
    ScopedUSBBackend(ScopedUSBBackend const&) = delete;
    ScopedUSBBackend& operator=(ScopedUSBBackend const&) = delete;

private:
    std::shared_ptr<USBBackend> m_previous;
};

} // namespace BV::BHL2
