#pragma once
// Discovery: finds attached devices that match a filter and hands each to a
// callback, once (a synchronous pass) or for as long as a registration lasts.

#include "BHL2/USBDevice.h"
#include "BHL2/USBDeviceFilter.h"

#include <functional>
#include <memory>

namespace BV::BHL2 {

class USBDeviceFactory
{
public:
    using Callback = std::function<void(USBDeviceOSHandle const&, USBDeviceFilter const&)>;

    class OSImpl;

    USBDeviceFactory();
    virtual ~USBDeviceFactory();
    USBDeviceFactory(USBDeviceFactory const&) = delete;
    USBDeviceFactory& operator=(USBDeviceFactory const&) = delete;

    void setCallbacks(Callback found, Callback removed);

    // Registers the filter; the found-callback runs for every matching device
    // already attached before this returns. Without keepWatching the
    // registration ends at once (a synchronous pass). The result says whether
    // the registration could be made, not whether anything was found.
    bool initWithDeviceFilter(USBDeviceFilter const& filter, bool keepWatching);

    // Ends the registration; on the thread that made it.
    void deInit();

    bool isActive() const noexcept { return m_bActive; }

    // Reads the identity of a found device by the filter's type.
    static bool getDeviceInfoForOSHandleWithFilter(USBDeviceOSHandle const& handle,
                                                   USBDeviceFilter const& filter, USBDeviceInfo& info,
                                                   bool withStrings);

private:
    friend class OSImpl;

    std::unique_ptr<OSImpl> m_pOSImpl;
    bool m_bActive = false;
    Callback m_found;
    Callback m_removed;
};

// A synchronous pass: every attached device that matches the filter, in the
// platform's order, is handed to `found` before this returns. The result is
// that of initWithDeviceFilter.
bool runDiscoveryPass(USBDeviceFilter const& filter, USBDeviceFactory::Callback found);

} // namespace BV::BHL2
