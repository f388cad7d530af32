/*
 * Forwards system sleep and wake notices to two callbacks kept in globals. The constructor stores
 * them and, when a platform binding exists, registers the static notify functions with it. The
 * destructor unregisters and clears them. A second instance replaces the first one's callbacks.
 */
#include "UIA/PowerManager.h"

#include "UIA/PlatformBinding.h"

namespace BV::UIA {

PowerManager::Function g_onSystemSleep;
PowerManager::Function g_onSystemWake;
bool g_sleepModeEnabled = true;

PowerManager::PowerManager(Function onSleep, Function onWake)
{
    g_onSystemSleep = std::move(onSleep);
    g_onSystemWake = std::move(onWake);
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding()) {
        binding->watchPower(&PowerManager::notifySleep, &PowerManager::notifyWake);
        m_registered = true;
    }
}

PowerManager::~PowerManager()
{
    if (m_registered) {
        if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
            binding->unwatchPower();
    }
    g_onSystemSleep = nullptr;
    g_onSystemWake = nullptr;
}

void PowerManager::notifySleep()
{
    if (g_onSystemSleep)
        g_onSystemSleep();
}

void PowerManager::notifyWake()
{
    if (g_onSystemWake)
        g_onSystemWake();
}

} // namespace BV::UIA
