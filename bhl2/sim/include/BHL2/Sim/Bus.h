#pragma once
// The simulated USB bus: a backend that tests (and BHL2_USB_BACKEND=sim) use in
// place of the real USB stack. Devices are plugged in and out; every
// attachment gets a fresh service id, as on real hardware a re-enumerated
// device is a new device.

#include "BHL2/Sim/Device.h"
#include "BHL2/USBBackend.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace BV::BHL2::Sim {

class Bus final : public USBBackend, public std::enable_shared_from_this<Bus>
{
public:
    Bus();
    ~Bus() override;

    static std::shared_ptr<Bus> create() { return std::make_shared<Bus>(); }

    // Plugs a device in now; returns its service id.
    std::uint32_t plug(std::shared_ptr<Device> device);

    // Unplugs a device (wherever it is: attached or about to come back).
    void unplug(std::shared_ptr<Device> const& device);

    // The service id under which a device is attached now, 0 if it is not.
    std::uint32_t serviceOf(std::shared_ptr<Device> const& device);

    // Applies the arrivals that are due (they are also applied by every other
    // operation of the bus).
    void pump();

    // USBBackend
    char const* name() const noexcept override { return "sim"; }
    std::unique_ptr<USBDeviceInterface> deviceInterface(std::uint32_t service) override;
    std::unique_ptr<USBDeviceWatch> watch(eUSBMatchClass matchClass, std::uint16_t vendorID,
                                          std::uint16_t productID, USBDeviceSink& sink,
                                          bool keepWatching) override;

    struct tPort;
    struct tWatcher;
    void endWatch(tWatcher& watcher);

private:
    friend struct tPort;
    void portLeft(tPort& port);
    void portReturns(std::shared_ptr<tPort> const& port, std::chrono::milliseconds delay);
    void attach(std::shared_ptr<tPort> const& port);
    void notify(bool arrived, std::uint32_t service, bool hasHID, std::uint16_t vendorID,
                std::uint16_t productID);

    std::mutex m_lock;
    std::uint32_t m_nextService = 0x1000;
    std::vector<std::shared_ptr<tPort>> m_ports;
    std::vector<std::weak_ptr<tWatcher>> m_watchers;
};

} // namespace BV::BHL2::Sim
