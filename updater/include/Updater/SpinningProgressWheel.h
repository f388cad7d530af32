#pragma once
// The updater's progress indicator: a bar whose stylesheet shows one of twelve
// pictures chosen by its "step" attribute ("S0" to "S11"). While enabled,
// every second tick advances the step, so that one turn takes 24 ticks.

#include "BWL/Layout/Bar.h"

#include <cstdint>

namespace BV {

class SpinningProgressWheel : public BWL::Bar
{
public:
    static constexpr std::int32_t kStepCount = 12;

    // Called once per toolkit tick by the owner while the wheel spins; a
    // disabled wheel ignores it.
    void onTimer() override;

    // Starts (counter and step back to 0) or stops the wheel; the "step"
    // attribute is left as it is until the next advance.
    void start();
    void stop() noexcept { m_enabled = false; }

    bool isSpinning() const noexcept { return m_enabled; }
    std::int32_t getCounter() const noexcept { return m_counter; }
    std::int32_t getStep() const noexcept { return m_step; }

private:
    bool m_enabled = false;
    std::int32_t m_counter = 0;
    std::int32_t m_step = 0;
};

} // namespace BV
