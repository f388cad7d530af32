#pragma once
// The headless binding's main loop (see Binding.h).

#include "UIA/PlatformBinding.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace BV::UIA::HEADLESS {

class MainLoop : public DETAIL::MainLoop
{
public:
    using Clock = std::chrono::steady_clock;
    enum eClock
    {
        kClockManual, // time moves only through advance()
        kClockReal,
    };

    explicit MainLoop(eClock clock = kClockManual);

    void post(Task task) override;
    Token postAfter(std::chrono::nanoseconds delay, Task task) override;
    void cancel(Token token) override;
    void quit() override;

    // The master timer: a tick every period (0 stops it), re-armed before
    // each tick runs.
    void setTicker(int periodMs, std::function<void()> tick);

    // Time since the loop was made (manual: the sum of the advances).
    std::chrono::nanoseconds now() const;
    // Runs everything due now (tasks posted from any thread, delayed tasks
    // and ticks that fell due), then the idle work (painting); answers the
    // number of tasks and ticks run.
    int runPending();
    // Manual clock: moves time forward, running each task and tick at its
    // moment, in order. Real clock: runs the loop for that long.
    void advance(std::chrono::nanoseconds duration);
    // Runs until the predicate holds (checked after each step), waiting in
    // real time for tasks from other threads; false on timeout.
    bool runUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout);
    // Runs until quit(). Manual clock: time jumps to the next due item; ends
    // also when nothing is left that could ever run.
    void run();
    bool isQuitRequested() const noexcept { return m_quit; }
    int getTickCount() const noexcept { return m_ticks; }

    // Work run after tasks (the binding paints invalid windows here).
    void setIdleHandler(std::function<void()> idle) { m_idle = std::move(idle); }

private:
    struct tItem
    {
        std::chrono::nanoseconds due;
        std::uint64_t sequence;
        Token token;
        Task task;
    };
    bool takeNext(std::chrono::nanoseconds limit, tItem& out, bool& isTick);
    void runItem(tItem& item, bool isTick);

    eClock m_clock;
    Clock::time_point m_start;
    std::chrono::nanoseconds m_manualNow{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::multimap<std::pair<std::chrono::nanoseconds, std::uint64_t>, tItem> m_items;
    std::uint64_t m_sequence = 0;
    Token m_nextToken = 1;
    int m_tickerPeriod = 0;
    std::chrono::nanoseconds m_nextTick{0};
    std::function<void()> m_tick;
    std::function<void()> m_idle;
    bool m_quit = false;
    int m_ticks = 0;
};

} // namespace BV::UIA::HEADLESS
