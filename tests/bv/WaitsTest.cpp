/*
 * Checks the wait scaling of bv::waits. scaled() multiplies a duration by the current scale. A
 * scoped_scale sets the scale until it goes out of scope, and then the previous value returns.
 * sleep_for stays an interruption point for boost threads at each scale tried, zero included.
 */
#include "bv/waits.h"

#include <atomic>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(Waits, ScaleShrinksWaitsAndIsRestored)
{
    EXPECT_EQ(bv::waits::scale(), 1.0);
    EXPECT_EQ(bv::waits::scaled(2500ms), bv::waits::clock::duration(2500ms));
    {
        bv::waits::scoped_scale fast(0.01);
        // 2500 ms at 0.01 is 25 ms; the cast makes the comparison in milliseconds whatever the
        // clock's own tick is.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(bv::waits::scaled(2500ms)), 25ms);
        bv::waits::scoped_scale none(-3.0);
        EXPECT_EQ(bv::waits::scaled(5s), bv::waits::clock::duration::zero());
    }
    EXPECT_EQ(bv::waits::scale(), 1.0);
}

TEST(Waits, SleepIsAnInterruptionPointEvenAtScaleZero)
{
    for (double factor : {0.0, 1.0}) {
        bv::waits::scoped_scale s(factor);
        std::atomic<bool> interrupted{false};
        boost::thread worker([&] {
            // Sleeps until interrupted; the real-time bound only keeps a broken
            // interruption point from hanging the suite.
            auto const giveUp = std::chrono::steady_clock::now() + 30s;
            try {
                while (std::chrono::steady_clock::now() < giveUp)
                    bv::waits::sleep_for(1ms);
            } catch (boost::thread_interrupted const&) {
                interrupted = true;
            }
        });
        worker.interrupt();
        worker.join();
        EXPECT_TRUE(interrupted) << "scale " << factor;
    }
}
