/*
 * Stores the scale in one atomic that each wait reads with relaxed ordering, so a change affects
 * only waits that start afterwards.
 */
#include "bv/waits.h"

#include <atomic>
#include <boost/thread/thread.hpp>

namespace bv::waits {

namespace {
std::atomic<double> s_scale{1.0};
}

double scale() noexcept
{
    return s_scale.load(std::memory_order_relaxed);
}

void set_scale(double factor) noexcept
{
    s_scale.store(factor > 0.0 ? factor : 0.0, std::memory_order_relaxed);
}

clock::duration scaled(clock::duration wait) noexcept
{
    double const factor = scale();
    // At scale 1 the wait is returned as given, with no round trip through double.
    if (factor == 1.0)
        return wait;
    return std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double, clock::period>(static_cast<double>(wait.count()) * factor));
}

void sleep_for(clock::duration wait)
{
    auto const actual = scaled(wait);
    // Even at scale 0 the interruption point is honoured, so stopping a worker still works.
    if (actual <= clock::duration::zero()) {
        boost::this_thread::interruption_point();
        return;
    }
    // The wait reaches boost's clock through its nanosecond count.
    auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(actual).count();
    boost::this_thread::sleep_for(boost::chrono::nanoseconds(ns));
}

} // namespace bv::waits
