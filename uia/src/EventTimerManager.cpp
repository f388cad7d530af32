/*
 * Drives many interval timers from one OS master tick. Subscriptions sit in a doubly linked list
 * ordered by descending priority. The OS bridge is installed with the master timeout when the list
 * gains its first entry and removed when the list empties. Each tick calls notifySubscribers,
 * which counts every subscription down and sends kEventTimer when one is due. A subscription
 * stopped during its own delivery is marked killed and freed when that delivery unwinds, which
 * keeps the walk valid through nested ticks. The most recently constructed manager is the
 * singleton.
 */
#include "UIA/EventTimerManager.h"

#include "UIA/Events.h"

namespace BV::UIA {

namespace {
EventTimerManager* gEventTimerManagerSingleton = nullptr;
}

AbstractEventTimerManagerOsBridge::~AbstractEventTimerManagerOsBridge() = default;

void AbstractEventTimerManagerOsBridge::notifySubscribers()
{
    // Ticks arriving after the manager's destructor cleared m_manager are dropped.
    if (m_manager)
        m_manager->notifySubscribers();
}

EventTimerManager::EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge)
    : m_bridge(std::move(bridge))
{
    if (m_bridge)
        m_bridge->m_manager = this;
    gEventTimerManagerSingleton = this;
}

EventTimerManager::~EventTimerManager()
{
    // The bridge is removed before the nodes are freed, so no tick walks freed subscriptions.
    if (m_head && m_bridge && m_installed)
        m_bridge->deinstall();
    m_installed = false;
    if (gEventTimerManagerSingleton == this)
        gEventTimerManagerSingleton = nullptr;
    while (m_head) {
        auto* s = m_head;
        m_head = s->next;
        delete s;
    }
    m_tail = nullptr;
    if (m_bridge)
        m_bridge->m_manager = nullptr;
}

EventTimerManager* EventTimerManager::getSingleton() noexcept
{
    return gEventTimerManagerSingleton;
}

void EventTimerManager::setMasterTimerTimeout(unsigned ms)
{
    // The timeout changes only while no subscription exists, because existing counts were rounded
    // to the old timeout. Zero is refused since roundInterval divides by it, and so is anything
    // above INT_MAX.
    if (ms == 0 || m_head || ms > 0x7FFFFFFFu)
        return;
    m_timeout = static_cast<std::int32_t>(ms);
}

// Rounds to the nearest multiple of the timeout, with ties going down and never below one timeout.
// With m = 10: 4 gives 10, 24 gives 20, 25 gives 20 and 26 gives 30.
int EventTimerManager::roundInterval(int intervalMs) const noexcept
{
    int const m = m_timeout;
    if (intervalMs <= m)
        return m;
    int const base = intervalMs - intervalMs % m;
    // Compared in 64 bits: base + m may pass INT_MAX for huge requests.
    if (static_cast<long long>(base) + m / 2 < intervalMs && static_cast<long long>(base) + m <= 0x7FFFFFFF)
        return base + m;
    return base;
}

HEventTimer EventTimerManager::subscribe(EventTarget* target, int intervalMs, int priority)
{
    // The returned handle is this node's address, and the manager owns the node.
    auto* s = new DETAIL::EventTimerSubscription;
    s->interval = roundInterval(intervalMs);
    s->remaining = s->interval;
    s->priority = priority;
    s->target = target;

    bool const wasEmpty = m_head == nullptr;
    // Before the first subscription of lower priority: highest priority
    // first, equal priorities in the order of creation.
    DETAIL::EventTimerSubscription* before = m_head;
    // Using >= steps past equal priorities, so the new entry follows them.
    while (before && before->priority >= priority)
        before = before->next;
    if (before) {
        s->next = before;
        s->previous = before->previous;
        if (before->previous)
            before->previous->next = s;
        else
            m_head = s;
        before->previous = s;
    } else {
        s->previous = m_tail;
        if (m_tail)
            m_tail->next = s;
        else
            m_head = s;
        m_tail = s;
    }
    // The first subscription installs the master timer.
    if (wasEmpty && m_bridge && !m_installed) {
        m_installed = true;
        m_bridge->install(m_timeout);
    }
    return s;
}

void EventTimerManager::release(DETAIL::EventTimerSubscription* s)
{
    unlinkAndFree(s);
    // Removing the last subscription uninstalls the master timer.
    if (!m_head && m_bridge && m_installed) {
        m_installed = false;
        m_bridge->deinstall();
    }
}

void EventTimerManager::unlinkAndFree(DETAIL::EventTimerSubscription* s)
{
    if (s->previous)
        s->previous->next = s->next;
    else
        m_head = s->next;
    if (s->next)
        s->next->previous = s->previous;
    else
        m_tail = s->previous;
    delete s;
}

void EventTimerManager::unsubscribe(EventTarget* target, HEventTimer timer)
{
    if (!timer)
        return;
    // Only handles that are in the list are touched: a stale handle of a
    // timer that is already gone must not be dereferenced.
    DETAIL::EventTimerSubscription* s = m_head;
    while (s && s != timer)
        s = s->next;
    // The target must also match, so one target cannot stop another target's timer through its
    // handle.
    if (s && s->target == target)
        stop(s);
}

void EventTimerManager::unsubscribeAll(EventTarget* target)
{
    for (DETAIL::EventTimerSubscription* s = m_head; s;) {
        // next is read before stop, which may free s.
        auto* next = s->next;
        if (s->target == target)
            stop(s);
        s = next;
    }
}

void EventTimerManager::stop(DETAIL::EventTimerSubscription* s)
{
    // A killed node is already waiting for notifySubscribers to release it.
    if (s->killed)
        return;
    // A subscription being notified is released when its notification ends.
    if (s->busy <= 0)
        release(s);
    else
        s->killed = true;
}

void EventTimerManager::notifySubscribers()
{
    m_lastTick = std::chrono::system_clock::now();
    int const m = m_timeout;
    DETAIL::EventTimerSubscription* s = m_head;
    while (s) {
        // busy counts deliveries in progress for this node. It keeps the node alive while its
        // target's handler runs, even if that handler spins a nested loop that ticks again.
        s->busy += 1;
        s->remaining -= m;
        if (s->remaining <= 0) {
            // Example with m = 10 and interval 30: remaining going from 4 to -6 gives 12 > 10, so
            // remaining becomes 24 and no event is sent. Going from 6 to -4 gives 8, so the event
            // fires and remaining resets to 30.
            if (-2 * static_cast<long long>(s->remaining) > m) {
                // Late by more than half a tick: catch up without an event.
                s->remaining = s->interval + s->remaining;
                // A catch-up that lands exactly on 0 would count as late again on the next tick,
                // so a full interval is used instead.
                if (s->remaining == 0)
                    s->remaining = s->interval;
            } else {
                s->remaining = s->interval;
                // A timer stopped by an outer delivery (a nested main loop)
                // does not fire again.
                if (!s->killed && s->target) {
                    TimerEventData data;
                    data.timer = s;
                    data.interval = s->interval;
                    s->target->sendEvent(kEventTimer, &data);
                }
            }
        }
        s->busy -= 1;
        // next is read after delivery because the handler may have changed the list. s itself
        // survives because busy was held.
        auto* next = s->next;
        // The release happens only when the outermost delivery of a killed node ends.
        if (s->killed && s->busy == 0)
            release(s);
        s = next;
    }
}

} // namespace BV::UIA
