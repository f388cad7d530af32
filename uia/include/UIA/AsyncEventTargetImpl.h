#pragma once
// An asynchronous event channel: events posted to a numbered destination
// from any thread are delivered on the main thread to the registered target.

#include <map>
#include <mutex>

namespace BV::UIA {

class EventTarget;

class AsyncEventTargetImpl
{
public:
    // A fresh registry; with skipPlatform true no main-thread channel is
    // opened (dispatchEvent still works on the calling thread).
    static bool init(bool skipPlatform);
    static void deInit();

    static void registerTarget(unsigned dest, EventTarget* target);
    static void unregisterTarget(unsigned dest);
    // Any thread: delivers the event to the destination on the main thread,
    // after the events posted before it.
    static void post(unsigned code, unsigned dest);
    // Delivers now, under the registry's lock, with a zero-filled record;
    // false when the destination is unknown or did not handle it.
    static bool dispatchEvent(unsigned code, unsigned dest);

private:
    static std::recursive_mutex s_mutex;
    static std::map<unsigned, EventTarget*>* s_handleReg;
    static bool s_platformChannel;
};

} // namespace BV::UIA
