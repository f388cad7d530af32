#pragma once
// The fixed waits of the USB protocols (the pause before the DFU-mode search,
// poll time-outs, manifestation periods). They go through bv::waits, so tests
// can shrink them; an observer lets tests see which waits were asked for.

#include <chrono>
#include <functional>

namespace BV::BHL2::ProtocolWaits {

// Receives every wait as asked for, before scaling (tests only).
using Observer = std::function<void(std::chrono::milliseconds)>;

// Installs an observer for the process; an empty one removes it.
void setObserver(Observer observer);

// Tells the observer, then sleeps for the scaled wait (an interruption point).
void wait(std::chrono::milliseconds duration);

} // namespace BV::BHL2::ProtocolWaits
