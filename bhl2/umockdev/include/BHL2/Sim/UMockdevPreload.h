#pragma once
// umockdev's preload library, which redirects a program's view of sysfs and
// /dev (and the ioctls on emulated device nodes) into the test bed that
// UMOCKDEV_DIR names. A program must be started with it (LD_PRELOAD); the test
// bed itself (UMockdevBus) may live in that program or in another one.

#include <string>
#include <vector>

namespace BV::BHL2::Sim::UMockdevPreload {

// The preload library as the dynamic loader finds it.
inline constexpr char const* kLibrary = "libumockdev-preload.so.0";

// Whether the preload library is loaded into this process.
bool isActive();

// Puts the preload library into this process's environment, so that programs
// started from now on run under it. Programs built with AddressSanitizer then
// accept a library loaded in front of the sanitizer's runtime.
void exportToEnvironment();

// Starts the running program again under the preload library, with the same
// arguments, unless it already runs under it. Returns only if that is not
// possible (false, with the reason) or not needed (true).
bool restartUnderPreload(char** argv, std::string& error);

} // namespace BV::BHL2::Sim::UMockdevPreload
