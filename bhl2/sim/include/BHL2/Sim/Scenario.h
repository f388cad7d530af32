#pragma once
// Named set-ups of the simulated controller, for programs run against the
// simulated bus (BHL2_USB_BACKEND=sim, BHL2_SIM_SCENARIO=...) and for tests.
//
// A scenario text is a name, optionally followed by ':' and comma-separated
// key=value settings that change it, for example
//     "stall-at-block:block=3,transferSize=1024"
// Numbers may be decimal or 0x-hex; versions may also be written "0.2.0".

#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace BV::BHL2::Sim {

struct tScenario
{
    char const* name;
    char const* description;
};

// Every scenario name with a line that describes it. "old-firmware" is the
// default: one controller in application mode with firmware 0.1.0.
std::vector<tScenario> const& scenarios();

// The keys a scenario text may set, with a line that describes each.
std::vector<tScenario> const& scenarioKeys();

// Builds the configuration of a scenario text. `attach` becomes false for the
// scenario without a controller ("none"). False with a message for an unknown
// name, key or value.
bool parseScenario(std::string_view text, Q7Config& config, bool& attach, std::string& error);

// A bus with the controller of the scenario text plugged in (empty text: the
// default). Null with a message when the text cannot be understood. The
// controller, if any, is returned through `controller`.
std::shared_ptr<Bus> busForScenario(std::string_view text, std::shared_ptr<Q7Device>* controller,
                                    std::string& error);

} // namespace BV::BHL2::Sim
