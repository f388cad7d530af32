/*
 * Keeps the headless task queue as an ordered map keyed by due time and sequence number, plus one
 * optional periodic ticker. A mutex and a condition variable let other threads post or quit while
 * the loop waits. The clock is either real, counting nanoseconds since construction, or manual,
 * where time moves only when an item is taken or advance or run jumps it forward. takeNext picks
 * the earliest due item or tick, and runPending runs everything due at its start, then the idle
 * handler. run, runUntil and advance wrap runPending with waiting or time jumps.
 */
#include "UIA/HEADLESS/Binding.h"

#include <algorithm>

namespace BV::UIA::HEADLESS {

MainLoop::MainLoop(eClock clock) : m_clock(clock), m_start(Clock::now()) {}

std::chrono::nanoseconds MainLoop::now() const
{
    // Manual time is read under the lock because takeNext, advance and run write it.
    if (m_clock == kClockManual) {
        std::lock_guard lock(m_mutex);
        return m_manualNow;
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_start);
}

void MainLoop::post(Task task)
{
    // With a manual clock, now() locks the same mutex, so it is read before taking the lock.
    std::chrono::nanoseconds const due = now();
    std::lock_guard lock(m_mutex);
    // The sequence breaks ties, so tasks due at the same time run in posting order.
    std::uint64_t const sequence = m_sequence++;
    // Posted tasks carry token 0, which cancel ignores, so they cannot be cancelled.
    m_items.emplace(std::make_pair(due, sequence), tItem{due, sequence, 0, std::move(task)});
    m_wake.notify_all();
}

MainLoop::Token MainLoop::postAfter(std::chrono::nanoseconds delay, Task task)
{
    // Negative delays count as zero.
    std::chrono::nanoseconds const due = now() + std::max(delay, std::chrono::nanoseconds{0});
    std::lock_guard lock(m_mutex);
    std::uint64_t const sequence = m_sequence++;
    Token const token = m_nextToken++;
    m_items.emplace(std::make_pair(due, sequence), tItem{due, sequence, token, std::move(task)});
    m_wake.notify_all();
    return token;
}

void MainLoop::cancel(Token token)
{
    if (token == 0)
        return;
    // Because the lock is declared after it, the lock is released before the moved-out task and
    // its captures are destroyed.
    Task doomed; // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    // The map is ordered by time, not token, so the search is linear.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->second.token == token) {
            doomed = std::move(it->second.task);
            m_items.erase(it);
            break;
        }
    }
}

void MainLoop::quit()
{
    std::lock_guard lock(m_mutex);
    // quit only sets a flag; run checks it after the current runPending pass, so tasks due in that
    // pass still run.
    m_quit = true;
    m_wake.notify_all();
}

void MainLoop::setTicker(int periodMs, std::function<void()> tick)
{
    std::chrono::nanoseconds const current = now();
    std::lock_guard lock(m_mutex);
    // A negative period becomes 0, which disables the ticker and drops the callback. Example:
    // setTicker(16, f) at 100 ms makes the first tick due at 116 ms.
    m_tickerPeriod = std::max(periodMs, 0);
    m_tick = m_tickerPeriod ? std::move(tick) : nullptr;
    m_nextTick = current + std::chrono::milliseconds(m_tickerPeriod);
}

bool MainLoop::takeNext(std::chrono::nanoseconds limit, tItem& out, bool& isTick)
{
    std::lock_guard lock(m_mutex);
    bool const itemDue = !m_items.empty() && m_items.begin()->second.due <= limit;
    bool const tickDue = m_tickerPeriod > 0 && m_nextTick <= limit;
    if (!itemDue && !tickDue)
        return false;
    // An item due at the same time as a tick runs first.
    if (itemDue && (!tickDue || m_items.begin()->second.due <= m_nextTick)) {
        out = std::move(m_items.begin()->second);
        m_items.erase(m_items.begin());
        isTick = false;
    } else {
        isTick = true;
        out.due = m_nextTick;
        out.task = m_tick;
        // The manual clock advances by whole periods. With a 16 ms period from 0, advance(100ms)
        // runs ticks at 16, 32, 48, 64, 80 and 96.
        if (m_clock == kClockManual)
            m_nextTick += std::chrono::milliseconds(m_tickerPeriod);
        else // re-armed from now: a slow tick causes no burst of catch-up ticks
            m_nextTick = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_start) +
                         std::chrono::milliseconds(m_tickerPeriod);
    }
    // Manual time only moves forward, to the taken item's due time, so a running task sees now()
    // equal to its own due time.
    if (m_clock == kClockManual)
        m_manualNow = std::max(m_manualNow, out.due);
    return true;
}

void MainLoop::runItem(tItem& item, bool isTick)
{
    if (isTick)
        ++m_ticks;
    // A tick with an empty callback still counts in m_ticks.
    if (isTick && !item.task)
        return;
    item.task();
}

int MainLoop::runPending()
{
    int n = 0;
    // The limit is fixed at entry. With a real clock, tasks posted during the pass are due after
    // it and wait for the next pass. With a manual clock, time stays at the limit, so they run in
    // this pass.
    std::chrono::nanoseconds const limit = now();
    tItem item;
    bool isTick = false;
    while (takeNext(limit, item, isTick)) {
        runItem(item, isTick);
        // Releases the task's captures at once rather than when the next item overwrites it.
        item.task = nullptr;
        ++n;
    }
    // The idle handler runs once per pass, even when nothing ran.
    if (m_idle)
        m_idle();
    return n;
}

void MainLoop::advance(std::chrono::nanoseconds duration)
{
    // With a real clock the loop simply runs for the duration; the extra millisecond lets the
    // predicate, not the timeout, end it.
    if (m_clock == kClockReal) {
        auto const deadline = Clock::now() + duration;
        runUntil([&] { return Clock::now() >= deadline; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(duration) +
                     std::chrono::milliseconds(1));
        return;
    }
    // Runs each item and tick due up to the target in time order, with the idle handler after
    // each, then sets time to the target and runs a final pass. Example: at 0 with a 10 ms ticker,
    // advance(25ms) ticks at 10 and 20 and leaves now() at 25 ms.
    std::chrono::nanoseconds const target = now() + std::max(duration, std::chrono::nanoseconds{0});
    tItem item;
    bool isTick = false;
    while (takeNext(target, item, isTick)) {
        runItem(item, isTick);
        item.task = nullptr;
        if (m_idle)
            m_idle();
    }
    {
        std::lock_guard lock(m_mutex);
        m_manualNow = std::max(m_manualNow, target);
    }
    runPending();
}

bool MainLoop::runUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        runPending();
        if (predicate())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::unique_lock lock(m_mutex);
        // Waits at most 5 ms, so a predicate that depends on other threads is polled. With a real
        // clock it also wakes when the first item falls due.
        auto wakeAt = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
        if (m_clock == kClockReal && !m_items.empty())
            wakeAt = std::min(wakeAt, m_start + m_items.begin()->second.due);
        // post, postAfter and quit notify m_wake, which ends the wait early.
        m_wake.wait_until(lock, wakeAt);
    }
}

void MainLoop::run()
{
    for (;;) {
        runPending();
        std::unique_lock lock(m_mutex);
        if (m_quit)
            return;
        bool const hasItem = !m_items.empty();
        bool const hasTick = m_tickerPeriod > 0;
        if (m_clock == kClockManual) {
            if (!hasItem && !hasTick)
                return; // nothing could ever run again
            std::chrono::nanoseconds next = hasItem ? m_items.begin()->second.due : m_nextTick;
            if (hasTick)
                next = std::min(next, m_nextTick);
            // A manual clock never waits: time jumps to the earliest item or tick and the loop
            // runs again.
            m_manualNow = std::max(m_manualNow, next);
            continue;
        }
        // A real clock sleeps at most one second, or less when an item or tick falls due sooner.
        auto wakeAt = Clock::now() + std::chrono::seconds(1);
        if (hasItem)
            wakeAt = std::min(wakeAt, m_start + m_items.begin()->second.due);
        if (hasTick)
            wakeAt = std::min(wakeAt, m_start + m_nextTick);
        m_wake.wait_until(lock, wakeAt);
    }
}

} // namespace BV::UIA::HEADLESS
