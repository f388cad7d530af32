#pragma once
// Start and stop of the foundation library.

#include "GP/Application.h"

#include <functional>

namespace BV::GP {

class Lib
{
public:
    static bool s_bInitialized;
    static bool s_bInitializeDeviceNotifications;

    // Starts the library: system information, the file-type registry, device
    // notifications (when s_bInitializeDeviceNotifications is set) and the
    // volume list. A second init without deInit is an assertion failure.
    // false (and everything stopped again) when a service fails.
    static bool init(FileTypeMacMagic signature, char const* name = nullptr);
    static void deInit();
    // Chooses the catalog language (GetTextLoader::initLocale).
    static void initLocale(char const* locale);
    // Whether the process runs with root rights (real and effective user 0).
    static bool isRunningAsRoot() noexcept;

    // The platform's device notification service; the default does nothing
    // and succeeds. A binding (or a test) may replace it before init.
    static std::function<bool()> s_startDeviceNotifications;
    static std::function<void()> s_stopDeviceNotifications;
};

} // namespace BV::GP
