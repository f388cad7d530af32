#pragma once
// The one time facility behind every fixed protocol and user-interface wait
// (the 2.5 s before a DFU-mode search, poll time-outs, manifestation periods,
// the final 5 s of a download, the 500 ms joins). The product always runs at
// scale 1; tests may shrink the waits (scale 0 makes them instantaneous) so
// that a fixed wait of the protocol does not make the suite slow.

#include <chrono>

namespace bv::waits {

using clock = std::chrono::steady_clock;

// Factor applied to every wait; 1.0 unless a test changed it.
double scale() noexcept;

// Sets the factor (tests only). Negative values count as 0.
void set_scale(double factor) noexcept;

// The given wait after scaling.
clock::duration scaled(clock::duration wait) noexcept;

// Sleeps for the scaled wait. An interruption point of boost.thread: a worker
// asked to stop leaves here with boost::thread_interrupted, also at scale 0.
void sleep_for(clock::duration wait);

// Sets the scale for the lifetime of the object and restores the old one.
class scoped_scale
{
public:
    explicit scoped_scale(double factor) noexcept : m_previous(scale()) { set_scale(factor); }
    ~scoped_scale() { set_scale(m_previous); }
    scoped_scale(scoped_scale const&) = delete;
    scoped_scale& operator=(scoped_scale const&) = delete;

private:
    double m_previous;
};

} // namespace bv::waits
