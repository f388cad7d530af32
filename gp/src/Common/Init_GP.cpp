// Start and stop of the foundation library, and the application's name.
#include "GP/Application.h"
#include "GP/Assertion.h"
#include "GP/DebugTrace.h"
#include "GP/GetTextLoader.h"
#include "GP/Lib.h"

#include "OS_GP.h"

#include <cstring>

namespace BV::GP {

// A fixed buffer; setName truncates longer names to 255 characters.
char Application::s_pAppName[256] = "Brevadyne";
FileTypeMacMagic Application::s_appSignature = 0;

bool Lib::s_bInitialized = false;
bool Lib::s_bInitializeDeviceNotifications = true;
std::function<bool()> Lib::s_startDeviceNotifications;
std::function<void()> Lib::s_stopDeviceNotifications;

namespace {

// The services started with the library. The updater uses none of them; on
// this platform they keep no state beyond the root-rights record.
bool s_bRunningAsRoot = false;
// Records whether the start hook succeeded, so the stop hook runs only after a successful start.
bool s_bDeviceNotificationsRunning = false;

void startSystemInfo() {}
void stopSystemInfo() {}
void startFileTypeRegistry() {}
void stopFileTypeRegistry() {}
void startVolumeList() {}
void stopVolumeList() {}
void stopSettingsRegistry() {}

bool startDeviceNotifications()
{
    // With no start hook installed, device notifications count as running.
    bool const ok = Lib::s_startDeviceNotifications ? Lib::s_startDeviceNotifications() : true;
    s_bDeviceNotificationsRunning = ok;
    return ok;
}

void stopDeviceNotifications()
{
    if (s_bDeviceNotificationsRunning && Lib::s_stopDeviceNotifications)
        Lib::s_stopDeviceNotifications();
    s_bDeviceNotificationsRunning = false;
}

// Every step can run even when its service never started: each stop is empty or checks its running
// flag, so a failed init can call this at any point.
void stopServices()
{
    stopSettingsRegistry();
    stopFileTypeRegistry();
    stopVolumeList();
    stopDeviceNotifications();
    s_bRunningAsRoot = false;
    stopSystemInfo();
    // Assertions stay silent while the library is stopped; init turns them back on.
    Assertion::setSilent(true);
    DebugTrace::clearGroupFilter();
    Lib::s_bInitialized = false;
}

} // namespace

void Application::setName(char const* name)
{
    // A null name keeps the current one.
    if (!name)
        return;
    std::strncpy(s_pAppName, name, sizeof s_pAppName - 1);
    s_pAppName[sizeof s_pAppName - 1] = '\0';
}

bool Lib::init(FileTypeMacMagic signature, char const* name)
{
    // A second init without deInit is reported through Assertion::DoFail; init then carries on.
    if (s_bInitialized)
        Assertion::DoFail("gp/src/Common/Init_GP", 55, nullptr);
    Application::setSignature(signature);
    if (name)
        Application::setName(name);
    Assertion::setSilent(false);
    try {
        startSystemInfo();
        startFileTypeRegistry();
        // When the hook is enabled and fails, everything started so far is stopped and init
        // returns false.
        if (s_bInitializeDeviceNotifications && !startDeviceNotifications()) {
            stopServices();
            return false;
        }
        startVolumeList();
    } catch (...) {
        // Whatever a service throws, the library is left stopped.
        stopServices();
        return false;
    }
    // The root check runs only after every service has started; a failed init leaves the flag
    // false.
    s_bRunningAsRoot = DETAIL::runsAsRoot();
    s_bInitialized = true;
    return true;
}

void Lib::deInit()
{
    stopServices();
}

void Lib::initLocale(char const* locale)
{
    GetTextLoader::initLocale(locale);
}

bool Lib::isRunningAsRoot() noexcept
{
    return s_bRunningAsRoot;
}

} // namespace BV::GP
