/*
 * Delivers asynchronous events to EventTargets by a numeric destination. Targets register under a
 * number, and post queues a closure on the platform main loop. When the closure runs,
 * dispatchEvent looks up the destination and sends the code with an empty EventData. All static
 * state is guarded by one recursive mutex. Before init and after deInit, registering and
 * dispatching do nothing. Posting does nothing when init was told to skip the platform.
 */
#include "UIA/AsyncEventTargetImpl.h"

#include "UIA/EventTarget.h"
#include "UIA/PlatformBinding.h"

namespace BV::UIA {

std::recursive_mutex AsyncEventTargetImpl::s_mutex;
std::map<unsigned, EventTarget*>* AsyncEventTargetImpl::s_handleReg = nullptr;
bool AsyncEventTargetImpl::s_platformChannel = false;

bool AsyncEventTargetImpl::init(bool skipPlatform)
{
    std::lock_guard lock(s_mutex);
    // Calling init again discards every earlier registration.
    delete s_handleReg;
    s_handleReg = new std::map<unsigned, EventTarget*>;
    s_platformChannel = !skipPlatform;
    return true;
}

void AsyncEventTargetImpl::deInit()
{
    std::lock_guard lock(s_mutex);
    delete s_handleReg;
    s_handleReg = nullptr;
    s_platformChannel = false;
}

void AsyncEventTargetImpl::registerTarget(unsigned dest, EventTarget* target)
{
    std::lock_guard lock(s_mutex);
    if (s_handleReg)
        (*s_handleReg)[dest] = target;
}

void AsyncEventTargetImpl::unregisterTarget(unsigned dest)
{
    std::lock_guard lock(s_mutex);
    if (s_handleReg)
        s_handleReg->erase(dest);
}

void AsyncEventTargetImpl::post(unsigned code, unsigned dest)
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    {
        std::lock_guard lock(s_mutex);
        // The lock covers only the flag check; the post itself happens outside it.
        if (!s_platformChannel || !binding)
            return;
    }
    // Only the numbers are captured, and the target is looked up at dispatch time. A target
    // unregistered in between receives nothing.
    binding->getMainLoop().post([code, dest] { dispatchEvent(code, dest); });
}

bool AsyncEventTargetImpl::dispatchEvent(unsigned code, unsigned dest)
{
    // The mutex is recursive because the target's handler runs under the lock and may register,
    // unregister or dispatch on the same thread.
    std::lock_guard lock(s_mutex);
    if (!s_handleReg)
        return false;
    auto it = s_handleReg->find(dest);
    if (it == s_handleReg->end() || !it->second)
        return false;
    EventData record{};
    return it->second->sendEvent(code, &record);
}

} // namespace BV::UIA
