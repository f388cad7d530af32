#pragma once
// The master event timer: one platform timer with a fixed period (40 ms by
// default) serves every event timer; each subscription fires at a multiple
// of the period.

#include "UIA/EventTarget.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace BV::UIA {

class EventTimerManager;

// The platform's periodic callback. install() starts ticks every given number
// of milliseconds on the main loop, deinstall() stops them; each tick calls
// notifySubscribers().
class AbstractEventTimerManagerOsBridge
{
public:
    virtual ~AbstractEventTimerManagerOsBridge();
    virtual void install(int milliseconds) = 0;
    virtual void deinstall() = 0;

    // One tick: forwards to the manager.
    void notifySubscribers();

private:
    friend class EventTimerManager;
    EventTimerManager* m_manager = nullptr;
};

namespace DETAIL {

struct EventTimerSubscription
{
    EventTimerSubscription* previous = nullptr;
    EventTimerSubscription* next = nullptr;
    std::int32_t interval = 0;
    std::int32_t remaining = 0;
    std::int32_t priority = 0;
    EventTarget* target = nullptr;
    std::int32_t busy = 0; // depth of notifications in progress for it
    bool killed = false;
};

} // namespace DETAIL

class EventTimerManager
{
public:
    // Takes the platform bridge; without one the ticks come only from calls
    // of notifySubscribers(). The newest manager becomes the singleton.
    explicit EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge);
    ~EventTimerManager();
    EventTimerManager(EventTimerManager const&) = delete;
    EventTimerManager& operator=(EventTimerManager const&) = delete;

    // The manager constructed last and not yet destroyed, or null.
    static EventTimerManager* getSingleton() noexcept;

    // Ignored when ms is 0 or any subscription exists.
    void setMasterTimerTimeout(unsigned ms);
    unsigned getMasterTimerTimeout() const noexcept { return static_cast<unsigned>(m_timeout); }

    // One tick of the master timer.
    void notifySubscribers();

    HEventTimer subscribe(EventTarget* target, int intervalMs, int priority);
    void unsubscribe(EventTarget* target, HEventTimer timer);
    // Stops every subscription of a target (used when the target goes away).
    void unsubscribeAll(EventTarget* target);

    // The interval a request of intervalMs gets with the current period.
    int roundInterval(int intervalMs) const noexcept;
    bool hasSubscriptions() const noexcept { return m_head != nullptr; }
    std::chrono::system_clock::time_point getLastTickTime() const noexcept { return m_lastTick; }
    AbstractEventTimerManagerOsBridge* getBridge() const noexcept { return m_bridge.get(); }

private:
    void stop(DETAIL::EventTimerSubscription* s);
    void unlinkAndFree(DETAIL::EventTimerSubscription* s);
    void release(DETAIL::EventTimerSubscription* s);

    std::unique_ptr<AbstractEventTimerManagerOsBridge> m_bridge;
    std::int32_t m_timeout = 40;
    std::chrono::system_clock::time_point m_lastTick;
    DETAIL::EventTimerSubscription* m_head = nullptr;
    DETAIL::EventTimerSubscription* m_tail = nullptr;
    bool m_installed = false;
};

} // namespace BV::UIA
