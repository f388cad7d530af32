// The progress wheel: one step every second tick while it spins, twelve
// steps a turn, nothing while stopped, and a restart begins the cycle again.

#include "Updater/SpinningProgressWheel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BV {
namespace {

// The "step" attribute after each tick; "" while it has none.
std::vector<std::string> stepsOver(SpinningProgressWheel& wheel, int ticks)
{
    std::vector<std::string> steps;
    for (int i = 0; i < ticks; ++i) {
        wheel.onTimer();
        std::string const* step = wheel.getAttribute(bv::symbol("step"));
        steps.push_back(step ? *step : "");
    }
    return steps;
}

TEST(SpinningProgressWheel, AdvancesOneStepEverySecondTickAndWrapsAfterTwelve)
{
    SpinningProgressWheel wheel;
    wheel.start();
    std::vector<std::string> expected;
    for (int tick = 1; tick <= 26; ++tick)
        expected.push_back(tick == 1 ? "" : "S" + std::to_string((tick / 2) % 12));
    EXPECT_EQ(stepsOver(wheel, 26), expected);
    EXPECT_EQ(expected[23], "S0") << "the 24th tick completes the turn";
    EXPECT_EQ(wheel.getCounter(), 26);
    EXPECT_EQ(wheel.getStep(), 1);
}

TEST(SpinningProgressWheel, AStoppedWheelIgnoresTicks)
{
    SpinningProgressWheel fresh;
    EXPECT_EQ(stepsOver(fresh, 4), std::vector<std::string>(4, "")) << "a new wheel is not enabled";

    SpinningProgressWheel wheel;
    wheel.start();
    stepsOver(wheel, 6);
    wheel.stop();
    EXPECT_EQ(stepsOver(wheel, 4), std::vector<std::string>(4, "S3"));
    EXPECT_EQ(wheel.getCounter(), 6);
}

TEST(SpinningProgressWheel, ARestartBeginsTheCycleAgain)
{
    SpinningProgressWheel wheel;
    wheel.start();
    stepsOver(wheel, 9);
    wheel.stop();
    wheel.start();
    EXPECT_EQ(wheel.getCounter(), 0);
    EXPECT_EQ(wheel.getStep(), 0);
    EXPECT_EQ(stepsOver(wheel, 4), (std::vector<std::string>{"S4", "S1", "S1", "S2"}))
        << "the attribute keeps the old step until the first advance";
}

} // namespace
} // namespace BV
