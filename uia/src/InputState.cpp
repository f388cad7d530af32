/*
 * Process-wide input queries: an atomic modal-key-input flag, plus modifier state and cursor moves
 * that go to the platform binding when one exists.
 */
#include "UIA/InputState.h"

#include "UIA/PlatformBinding.h"

#include <atomic>

namespace BV::UIA {

namespace {
std::atomic<bool> s_modalKeyInput{false};
}

bool InputState::getModalKeyInput() noexcept
{
    return s_modalKeyInput.load();
}

void InputState::setModalKeyInput(bool modal) noexcept
{
    s_modalKeyInput.store(modal);
}

std::uint32_t InputState::getSyncModifierKeys()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    // Without a binding, no modifiers are reported as held.
    return binding ? binding->getSyncModifierKeys() : 0;
}

void Cursor::setCursorPos(GP::Point const& position)
{
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
        binding->setCursorPos(position);
}

} // namespace BV::UIA
