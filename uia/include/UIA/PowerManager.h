#pragma once
// System sleep and wake notifications.

#include <functional>

namespace BV::UIA {

class PowerManager
{
public:
    using Function = std::function<void()>;

    // Stores the callbacks process-wide and registers with the platform.
    PowerManager(Function onSleep, Function onWake);
    // Deregisters.
    ~PowerManager();
    PowerManager(PowerManager const&) = delete;
    PowerManager& operator=(PowerManager const&) = delete;

    // Delivered by the platform on the main thread.
    static void notifySleep();
    static void notifyWake();

private:
    bool m_registered = false;
};

extern PowerManager::Function g_onSystemSleep;
extern PowerManager::Function g_onSystemWake;
// Whether the system may sleep while the application runs; nothing changes it.
extern bool g_sleepModeEnabled;

} // namespace BV::UIA
