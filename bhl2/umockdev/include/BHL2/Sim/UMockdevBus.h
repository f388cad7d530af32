#pragma once
// Simulated USB devices (Sim::Device) served at the kernel's USB interface
// through a umockdev test bed. Every attached device gets what the Linux kernel
// would show of it: a sysfs directory with its attributes and the "descriptors"
// file that libusb reads, and a device node under /dev/bus/usb whose usbdevfs
// requests (claiming interfaces, control URBs and their reaping, resets) this
// class answers from the device model. Programs started under umockdev's preload
// library (UMockdevPreload.h) - the libusb half of this library, dfu-util, any
// libusb program - then find and drive the devices as they would real hardware.
//
// A device that leaves the bus (Sim::DeviceLink::deviceLeft) loses its sysfs
// directory and node after a "remove" uevent; when it comes back (after its
// delay, scaled by bv::waits) it is added again, with its then current
// descriptors, at the next free address, announced by an "add" uevent - as a
// re-enumerated device is on real hardware.
//
// umockdev names its test bed to programs through the process environment
// (UMOCKDEV_DIR): one bus per process at a time.

#include "BHL2/Sim/Device.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace BV::BHL2::Sim {

class UMockdevBus final
{
public:
    struct tOptions
    {
        // Access mode of the device nodes. Without a udev rule a real node is
        // 0664 and owned by root: others may not open it for writing.
        unsigned nodeMode = 0664;
        // Modes for the devices of some product ids, as a udev rule that names
        // only these ids would give them.
        std::map<std::uint16_t, unsigned> nodeModeByProduct;
        // Lets programs of other users reach the test bed (its directories and
        // the sockets behind the device nodes); the node modes still apply.
        bool otherUsers = false;
        // How long after its "add" event a node keeps mode 0600 before it gets
        // its mode, as when udev applies the access rule a little late (real
        // time, not scaled).
        std::chrono::milliseconds accessDelay{0};
    };

    // The bus number every device is attached to.
    static constexpr std::uint8_t kBusNumber = 1;

    // A new, empty test bed. Null with a message when umockdev cannot set one up.
    static std::unique_ptr<UMockdevBus> create(tOptions options, std::string& error);
    static std::unique_ptr<UMockdevBus> create(std::string& error) { return create(tOptions{}, error); }

    ~UMockdevBus();
    UMockdevBus(UMockdevBus const&) = delete;
    UMockdevBus& operator=(UMockdevBus const&) = delete;

    // Plugs a device in now. Its service id as libusb names it: (bus << 8) | address.
    std::uint32_t plug(std::shared_ptr<Device> device);

    // Unplugs a device, wherever it is (attached or about to come back).
    void unplug(std::shared_ptr<Device> const& device);

    // The service id under which a device is attached now, 0 if it is not.
    std::uint32_t serviceOf(std::shared_ptr<Device> const& device) const;

    // The device node of an attached device ("/dev/bus/usb/001/002"), empty if
    // the device is not attached.
    std::string deviceNode(std::shared_ptr<Device> const& device) const;

    // Waits until no device is about to come back (every re-enumeration has
    // finished), at most `timeout`. False if one is still pending.
    bool settle(std::chrono::milliseconds timeout);

    // The test bed's directory (what UMOCKDEV_DIR names).
    std::string rootDir() const;

    struct tCore;

private:
    explicit UMockdevBus(std::shared_ptr<tCore> core);
    std::shared_ptr<tCore> m;
};

} // namespace BV::BHL2::Sim
