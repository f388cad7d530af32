#pragma once
// The update as the updater runs it (find the controller, read its version,
// switch it to DFU mode, download, send it back, find it again), against the
// simulated controller of every named scenario, with the results each must give.
// The same table holds for every way the controller can be reached - the
// in-process simulated bus, and the emulated kernel USB interface driven
// through libusb - so that both give the same results.

#include "BHL2/DFUDevice.h"
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace BV::BHL2::Testing {

// An image of the shape the simulated controller accepts (for other ids than
// the controller's, one it refuses).
std::vector<std::uint8_t> q7Image(std::uint16_t vendorID = kQuillonVendorID,
                                  std::uint16_t productID = kQuillonDeckmateQ7ProductID);

// Where a scenario's controller is attached. The USB backend that reaches it
// must be installed while the transport exists.
class ControllerTransport
{
public:
    virtual ~ControllerTransport();
    virtual void plug(std::shared_ptr<Sim::Q7Device> const& controller) = 0;
    virtual void unplug(std::shared_ptr<Sim::Q7Device> const& controller) = 0;
    // The scale of protocol waits the transport runs the sequence at.
    virtual double timeScale() const = 0;
    // Called before each protocol wait of the client.
    virtual void beforeWait() {}
};

// The in-process simulated bus (installed as the backend by the caller).
class SimBusTransport final : public ControllerTransport
{
public:
    explicit SimBusTransport(std::shared_ptr<Sim::Bus> bus) : m_bus(std::move(bus)) {}
    void plug(std::shared_ptr<Sim::Q7Device> const& controller) override { m_bus->plug(controller); }
    void unplug(std::shared_ptr<Sim::Q7Device> const& controller) override { m_bus->unplug(controller); }
    double timeScale() const override { return 0.0; }

private:
    std::shared_ptr<Sim::Bus> m_bus;
};

// What the sequence found out.
struct tOutcome
{
    bool found = false; // connected by the upgrade logic's two searches
    eDFUMode mode = eDFUModeNone;
    std::uint16_t version = 0; // bcdDevice
    std::string serial;
    bool offered = false;      // the installed version is below 0.2.0
    bool inUpdateMode = false; // connected in DFU mode with a transfer size
    bool downloaded = false;   // writeImage succeeded
    std::uint8_t bStatus = 0;  // what writeImage left in the status record
    bool foundAfter = false;   // found again by the searches afterwards
    eDFUMode modeAfter = eDFUModeNone;
    std::uint16_t versionAfter = 0;

    friend bool operator==(tOutcome const&, tOutcome const&) = default;
};

std::ostream& operator<<(std::ostream& out, tOutcome const& outcome);

// One run: its outcome, the DFU class and vendor requests the controller saw,
// and the protocol waits the client asked for (before scaling).
struct tRun
{
    tOutcome outcome;
    std::vector<std::string> wire;
    std::vector<long long> waits;
};

struct tScenarioCase
{
    char const* scenario; // a scenario text (BHL2/Sim/Scenario.h)
    tOutcome expected;
    unsigned unplugAfterWaits = 0; // pulls the controller out at that protocol wait (0: never)
};

// Connects the device as the upgrade logic does: the controller's filter, then
// the same with the DFU-mode product id.
bool connectAsTheUpgradeLogic(DFUDevice& device);

// Switches a connected device into DFU mode as the upgrade logic does: true at
// once in DFU mode, else detach, find it again and have a transfer size.
bool resetAsTheUpgradeLogic(DFUDevice& device);

// Every named scenario with its expected outcome.
std::vector<tScenarioCase> const& scenarioTable();

// Runs the sequence against the controller of a scenario on a transport. The
// protocol-wait observer is the sequence's own while it runs.
tRun runUpgrade(ControllerTransport& transport, tScenarioCase const& scenario);

} // namespace BV::BHL2::Testing
