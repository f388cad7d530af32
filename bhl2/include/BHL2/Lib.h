#pragma once
// Start and stop of the USB library for a program: chooses the USB stack.
// BHL2_USB_BACKEND=sim selects the simulated bus (with one simulated controller
// described by BHL2_SIM_SCENARIO, see BHL2/Sim/Scenario.h); anything else, or
// nothing, selects libusb. Tests install a backend in code instead.

#include <string>

namespace BV::BHL2::Lib {

// True when the chosen backend is ready. False (with a message on standard
// error) for a sim scenario that cannot be understood, in which case no backend
// is installed; false also when libusb cannot reach the USB devices (no USB
// file system), in which case libusb is installed and finds nothing.
bool init();

// Removes the backend installed by init.
void deInit();

// The name of the installed backend ("libusb", "sim", "none").
std::string backendName();

} // namespace BV::BHL2::Lib
