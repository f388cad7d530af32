/*
 * Keeps the process-wide platform binding in an atomic pointer, set and read by two free
 * functions, and forwards terminate requests to the application delegate.
 */
#include "UIA/PlatformBinding.h"

#include "UIA/ApplicationDelegate.h"

#include <atomic>

namespace BV::UIA::DETAIL {

namespace {
std::atomic<PlatformBinding*> g_platformBinding{nullptr};
}

PlatformBinding::~PlatformBinding() = default;

void PlatformBinding::requestTerminate()
{
    // Deferred to the main loop; if no delegate is current when the task runs, nothing happens.
    getMainLoop().post([] {
        if (auto* delegate = ApplicationDelegate::getCurrent())
            delegate->onTerminateRequest();
    });
}

PlatformBinding* getPlatformBinding() noexcept
{
    return g_platformBinding.load();
}

void setPlatformBinding(PlatformBinding* binding) noexcept
{
    g_platformBinding.store(binding);
}

} // namespace BV::UIA::DETAIL
