#pragma once
// The event protocol shared by every object that receives events: a numbered
// event with a plain record, answered true when the receiver handled it.

namespace BV::UIA {

// The empty base of every event record. The sender owns the record for the
// duration of the call and may read back fields the receiver changed.
struct EventData
{};

namespace DETAIL {
struct EventTimerSubscription;
}

// A running event timer (the subscription's address); null means none.
using HEventTimer = DETAIL::EventTimerSubscription*;

class EventTarget
{
public:
    EventTarget() = default;
    EventTarget(EventTarget const&) = default;
    EventTarget& operator=(EventTarget const&) = default;
    // Stops the event timers that still deliver to this object, so that no
    // tick ever reaches a destroyed receiver.
    virtual ~EventTarget();

    // Calls onEvent and answers its result.
    virtual bool sendEvent(unsigned id, EventData* data);
    // Calls onObserverEvent; answers false.
    virtual bool sendObserverEvent(unsigned id, EventData* data);
    // Not handled by default.
    virtual bool onEvent(unsigned id, EventData* data);
    virtual void onObserverEvent(unsigned id, EventData* data);

    // Starts a timer of the master event timer that sends kEventTimer to this
    // object every interval (rounded to the master period); higher priorities
    // are served first within a tick. Null when no timer manager exists.
    HEventTimer setEventTimer(int intervalMs, int priority);
    // Stops a timer of this object; null and foreign handles are ignored.
    void killEventTimer(HEventTimer timer);
};

} // namespace BV::UIA
