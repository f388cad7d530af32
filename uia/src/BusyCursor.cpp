/*
 * Shows the standard busy cursor for the lifetime of an instance. Construction sets it on the
 * platform binding and remembers the cursor shown before. Destruction restores that cursor, so
 * nested instances unwind like a stack when destroyed in reverse order.
 */
#include "UIA/BusyCursor.h"

#include "UIA/CursorManager.h"
#include "UIA/PlatformBinding.h"

namespace BV::UIA {

namespace {
// The busy cursor the windows show now; null when none.
void* s_shown = nullptr;
} // namespace

BusyCursor::BusyCursor()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    void* cursor = CursorManager::getStdCursor(CursorManager::kStdCursorBusy);
    // With no binding or no busy cursor, nothing is shown and m_shown stays false, so the
    // destructor does nothing.
    if (!binding || !cursor)
        return;
    m_previous = s_shown;
    m_shown = true;
    s_shown = cursor;
    binding->setBusyCursor(cursor);
}

BusyCursor::~BusyCursor()
{
    if (!m_shown)
        return;
    s_shown = m_previous;
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
        binding->setBusyCursor(m_previous);
}

} // namespace BV::UIA
