/*
 * Tests EventTimerManager without a platform. A fake bridge records when the platform timer is
 * installed and removed, and each simulated tick calls the bridge's notifySubscribers as a
 * platform timer would. Receivers subscribe through EventTarget::setEventTimer and log each
 * event's interval, so the tests compare delivery order, rounding and counts. The cases cover
 * rounding, priority order, a platform timer that runs only while subscriptions exist, and timers
 * killed from inside their own or nested ticks.
 */
#include "UIA/EventTimerManager.h"
#include "UIA/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace BV::UIA;

namespace {

// Logs install with its period, and deinstall, instead of running a real timer.
struct FakeBridge : AbstractEventTimerManagerOsBridge
{
    std::vector<std::string>* log;
    explicit FakeBridge(std::vector<std::string>* l) : log(l) {}
    void install(int ms) override { log->push_back("install " + std::to_string(ms)); }
    void deinstall() override { log->push_back("deinstall"); }
};

struct Receiver : EventTarget
{
    std::string name;
    std::vector<std::string>* log;
    // Optional hook run inside the delivery, used to kill timers or to tick again while nested.
    std::function<void(TimerEventData*)> onTick;
    Receiver(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    bool onEvent(unsigned id, EventData* data) override
    {
        if (id != kEventTimer)
            return false;
        auto* t = static_cast<TimerEventData*>(data);
        log->push_back(name + ":" + std::to_string(t->interval));
        if (onTick)
            onTick(t);
        return true;
    }
};

struct EventTimers : ::testing::Test
{
    std::vector<std::string> bridgeLog;
    std::vector<std::string> log;
    // Built for each test, so every test starts with no subscriptions and an empty bridge log.
    EventTimerManager manager{std::make_unique<FakeBridge>(&bridgeLog)};

    // Simulates n firings of the platform timer, one master period each.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            manager.getBridge()->notifySubscribers();
    }
};

// An interval rounds to the nearest multiple of the 40 ms period, with one period as the minimum,
// and a tie rounds down: 60 gives 40, 61 gives 80, 100 gives 80, 101 gives 120. A 61 ms timer
// therefore gets 80 and fires on every second tick, twice in four ticks.
TEST_F(EventTimers, IntervalsAreRoundedToTheMasterPeriod)
{
    struct Case
    {
        int requested, expected;
    };
    for (Case c : {Case{0, 40}, {-5, 40}, {40, 40}, {60, 40}, {61, 80}, {100, 80}, {101, 120}, {130, 120}}) {
        EXPECT_EQ(manager.roundInterval(c.requested), c.expected) << c.requested;
    }
    Receiver r("r", &log);
    HEventTimer t = r.setEventTimer(61, 0);
    ticks(4);
    EXPECT_EQ(log, (std::vector<std::string>{"r:80", "r:80"}));
    r.killEventTimer(t);
}

// Priority 5 comes before -10, and the two timers at 5 keep their creation order.
TEST_F(EventTimers, HigherPrioritiesComeFirstEqualOnesInCreationOrder)
{
    Receiver a("first5", &log), b("minus10", &log), c("second5", &log);
    HEventTimer ta = a.setEventTimer(0, 5);
    HEventTimer tb = b.setEventTimer(0, -10);
    HEventTimer tc = c.setEventTimer(0, 5);
    ticks(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first5:40", "second5:40", "minus10:40"}));
    a.killEventTimer(ta);
    b.killEventTimer(tb);
    c.killEventTimer(tc);
}

// The first subscription installs the platform timer at the current period. Later subscriptions,
// and killing all but the last, change nothing; killing the last deinstalls it.
// setMasterTimerTimeout takes effect only while nothing is installed, and 0 is ignored.
TEST_F(EventTimers, PlatformTimerRunsOnlyWhileSubscriptionsExist)
{
    Receiver r("r", &log);
    HEventTimer t1 = r.setEventTimer(40, 0);
    HEventTimer t2 = r.setEventTimer(80, 0);
    EXPECT_EQ(bridgeLog, (std::vector<std::string>{"install 40"}));
    r.killEventTimer(t1);
    EXPECT_EQ(bridgeLog.size(), 1u);
    r.killEventTimer(t2);
    EXPECT_EQ(bridgeLog, (std::vector<std::string>{"install 40", "deinstall"}));
    // While idle the period may change; it is frozen while timers run.
    manager.setMasterTimerTimeout(25);
    HEventTimer t3 = r.setEventTimer(0, 0);
    EXPECT_EQ(bridgeLog.back(), "install 25");
    manager.setMasterTimerTimeout(40);
    EXPECT_EQ(manager.getMasterTimerTimeout(), 25u);
    r.killEventTimer(t3);
    manager.setMasterTimerTimeout(0);
    EXPECT_EQ(manager.getMasterTimerTimeout(), 25u);
}

// Killing a timer from its own handler keeps its record alive until the delivery returns, and the
// same tick still reaches b. After that, a gets no events and b gets one per tick.
TEST_F(EventTimers, KillingFromInsideTheOwnTickDefersTheFreeAndTheTickGoesOn)
{
    Receiver a("a", &log), b("b", &log);
    HEventTimer ta = a.setEventTimer(0, 1);
    HEventTimer tb = b.setEventTimer(0, 0);
    a.onTick = [&](TimerEventData* data) {
        EXPECT_EQ(data->timer, ta);
        a.killEventTimer(ta);
        // The record's handle stays readable until the handler returns.
        EXPECT_EQ(data->timer->target, &a);
    };
    ticks(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:40", "b:40", "b:40"}));
    EXPECT_TRUE(manager.hasSubscriptions());
    b.killEventTimer(tb);
    EXPECT_FALSE(manager.hasSubscriptions());
    EXPECT_EQ(bridgeLog.back(), "deinstall");
}

// Trace: the outer tick logs a:40, and the nested tick before the kill logs the second a:40. The
// nested tick after the kill and the second outer tick deliver nothing, and afterwards no
// subscription is left.
TEST_F(EventTimers, NestedTicksKeepAKilledTimerSilentAndFreeItOnce)
{
    // A handler that runs a nested main loop (a modal dialog) sees further
    // ticks inside its own delivery.
    Receiver a("a", &log);
    HEventTimer ta = a.setEventTimer(0, 0);
    int depth = 0;
    a.onTick = [&](TimerEventData*) {
        if (depth++ == 0) {
            ticks(1);
            a.killEventTimer(ta);
            ticks(1);
        }
    };
    ticks(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:40", "a:40"}));
    EXPECT_FALSE(manager.hasSubscriptions());
}

// Only the owner can kill a timer, so other's kill and a null handle are ignored. A target
// destroyed with a live timer stops that timer, and the next tick reaches only the owner. A second
// kill of the same handle has no effect.
TEST_F(EventTimers, ForeignAndStaleHandlesAreIgnoredAndDestroyedTargetsStopTheirTimers)
{
    Receiver owner("owner", &log), other("other", &log);
    HEventTimer t = owner.setEventTimer(0, 0);
    other.killEventTimer(t);
    other.killEventTimer(nullptr);
    ticks(1);
    EXPECT_EQ(log, (std::vector<std::string>{"owner:40"}));
    {
        Receiver temporary("temporary", &log);
        temporary.setEventTimer(0, 0);
    }
    ticks(1);
    EXPECT_EQ(log, (std::vector<std::string>{"owner:40", "owner:40"}));
    owner.killEventTimer(t);
    owner.killEventTimer(t); // already gone
    EXPECT_FALSE(manager.hasSubscriptions());
}

} // namespace
