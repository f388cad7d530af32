/*
 * Holds the process-wide USB backend that device lookups and watches go through. current returns
 * the installed backend or, if none is installed, a shared NoBackend that finds no devices and
 * warns once. setCurrent replaces the installed backend. ScopedUSBBackend installs one for its
 * lifetime and puts the previous one back when destroyed. One mutex guards every access to the
 * slot.
 */
#include "BHL2/USBBackend.h"
#include "BHL2/Logging.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

namespace BV::BHL2 {

USBDeviceInterface::~USBDeviceInterface() = default;
USBDeviceSink::~USBDeviceSink() = default;
USBDeviceWatch::~USBDeviceWatch() = default;
USBBackend::~USBBackend() = default;

namespace {

// What runs before a program chose a USB stack: no devices, and one line that
// says why.
class NoBackend final : public USBBackend
{
public:
    char const* name() const noexcept override { return "none"; }

    std::unique_ptr<USBDeviceInterface> deviceInterface(std::uint32_t) override
    {
        complain();
        return nullptr;
    }

    std::unique_ptr<USBDeviceWatch> watch(eUSBMatchClass, std::uint16_t, std::uint16_t, USBDeviceSink&,
                                          bool) override
    {
        complain();
        return nullptr;
    }

private:
    void complain()
    {
        // exchange returns the old flag, so only the first call, across all threads, prints the
        // warning.
        if (!m_told.exchange(true))
            BHL2::Logging::warning("BHL2: no USB backend selected (BHL2::Lib::init was not called); "
                                 "no USB devices are visible\n");
    }

    std::atomic<bool> m_told{false};
};

std::mutex s_backendLock;

std::shared_ptr<USBBackend>& installed()
{
    // Function-local statics are built on first use, so callers in other files never see them
    // before construction.
    static std::shared_ptr<USBBackend> s_backend;
    return s_backend;
}

std::shared_ptr<USBBackend> const& noBackend()
{
    static std::shared_ptr<USBBackend> const s_none = std::make_shared<NoBackend>();
    return s_none;
}

} // namespace

std::shared_ptr<USBBackend> USBBackend::current()
{
    std::lock_guard guard(s_backendLock);
    auto const& backend = installed();
    // Returns a shared_ptr by value, so the caller keeps the backend alive even if setCurrent
    // replaces it meanwhile.
    return backend ? backend : noBackend();
}

void USBBackend::setCurrent(std::shared_ptr<USBBackend> backend)
{
    std::lock_guard guard(s_backendLock);
    installed() = std::move(backend);
}

ScopedUSBBackend::ScopedUSBBackend(std::shared_ptr<USBBackend> backend)
{
    std::lock_guard guard(s_backendLock);
    // Scopes must nest: the destructor restores whatever was installed at construction,
    // overwriting any setCurrent made in between.
    m_previous = std::exchange(installed(), std::move(backend));
}

ScopedUSBBackend::~ScopedUSBBackend()
{
    std::lock_guard guard(s_backendLock);
    installed() = std::move(m_previous);
}

} // namespace BV::BHL2
