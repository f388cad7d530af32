/*
 * Turns the progress wheel one step every second timer tick while enabled, publishing the step as
 * an attribute S0, S1 and so on up to kStepCount minus one, then wrapping to S0.
 */
#include "Updater/SpinningProgressWheel.h"

#include "GP/Format.h"
#include "Updater/WizardAttributes.h"

namespace BV {

void SpinningProgressWheel::onTimer()
{
    if (!m_enabled)
        return;
    ++m_counter;
    if (m_counter % 2 != 0)
        return;
    m_step = (m_step + 1) % kStepCount;
    setAttribute(WizardAttributes::get().step, GP::DETAIL::BasicFormat("S%u", static_cast<unsigned>(m_step)));
}

void SpinningProgressWheel::start()
{
    m_enabled = true;
    m_counter = 0;
    m_step = 0;
}

} // namespace BV
