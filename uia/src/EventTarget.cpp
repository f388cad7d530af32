/*
 * Base receiver of events. sendEvent forwards to the virtual onEvent, whose default handles
 * nothing, and observer events always answer false. Timers are subscribed through the
 * EventTimerManager singleton. The destructor unsubscribes all of this target's timers, so while a
 * manager exists none of them fires at a destroyed target.
 */
#include "UIA/EventTarget.h"

#include "UIA/EventTimerManager.h"

namespace BV::UIA {

EventTarget::~EventTarget()
{
    if (auto* manager = EventTimerManager::getSingleton())
        manager->unsubscribeAll(this);
}

bool EventTarget::sendEvent(unsigned id, EventData* data)
{
    return onEvent(id, data);
}

bool EventTarget::sendObserverEvent(unsigned id, EventData* data)
{
    onObserverEvent(id, data);
    return false;
}

bool EventTarget::onEvent(unsigned, EventData*)
{
    return false;
}

void EventTarget::onObserverEvent(unsigned, EventData*) {}

HEventTimer EventTarget::setEventTimer(int intervalMs, int priority)
{
    auto* manager = EventTimerManager::getSingleton();
    // Answers a null handle when no manager exists.
    return manager ? manager->subscribe(this, intervalMs, priority) : nullptr;
}

void EventTarget::killEventTimer(HEventTimer timer)
{
    if (auto* manager = EventTimerManager::getSingleton())
        manager->unsubscribe(this, timer);
}

} // namespace BV::UIA
