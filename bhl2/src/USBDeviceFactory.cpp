/*
 * Turns a USBDeviceFilter into a backend watch and reports matching devices through found and
 * removed callbacks. USBDeviceFactory::initWithDeviceFilter hands the filter to its OSImpl. OSImpl
 * picks the match class, decides whether vendor and product IDs are compared here or by the
 * platform, and registers itself as the sink of USBBackend::current()->watch. As the backend
 * reports arrivals and removals, OSImpl maps each service to whether it was reported, so a removal
 * is announced only for a device announced on arrival. HID identities are cached per service in a
 * locked map until that service is removed. runDiscoveryPass wraps a single pass that does not
 * keep watching.
 */
#include "BHL2/USBDeviceFactory.h"

#include "BHL2/USBBackend.h"
#include "BHL2/USBDeviceOSImpl.h"

#include <cstring>
#include <map>
#include <mutex>

namespace BV::BHL2 {

// Null texts become empty strings, and an empty className makes initWithDeviceFilter refuse the
// filter.
USBDeviceFilter::USBDeviceFilter(eUSBDeviceType type_, char const* guid_, char const* className_,
                                 std::uint16_t vendorID_, std::uint16_t productID_)
    : type(type_), guid(guid_ ? guid_ : ""), className(className_ ? className_ : ""), vendorID(vendorID_),
      productID(productID_)
{}

USBDeviceFilter::USBDeviceFilter(eUSBDeviceType type_, std::string guid_, char const* className_,
                                 std::uint16_t vendorID_, std::uint16_t productID_)
    : type(type_), guid(std::move(guid_)), className(className_ ? className_ : ""), vendorID(vendorID_),
      productID(productID_)
{}

namespace {

// The identity of HID devices, read once per device and kept until the device
// is reported removed.
std::mutex s_csHIDDeviceInfos;
// Keyed by service number; onDeviceRemoved drops the entry through forgetHIDDeviceInfo.
std::map<std::uint32_t, USBDeviceInfo> s_mapHIDDeviceInfos;

// HID identity: the ids from the cached device descriptor and, where the device
// can be opened, its strings.
bool getHIDDeviceInfo(std::uint32_t service, USBDeviceInfo& info)
{
    {
        std::lock_guard guard(s_csHIDDeviceInfos);
        auto it = s_mapHIDDeviceInfos.find(service);
        // A hit returns the cached copy without opening the device.
        if (it != s_mapHIDDeviceInfos.end()) {
            info = it->second;
            return true;
        }
    }
    auto device = USBDevice::OSImpl::getUSBDeviceInterfaceFor(service);
    if (!device)
        return false;
    USBDeviceInfo read;
    // If the read with strings fails, it starts again from an empty record and reads without
    // strings, so no half-read strings are kept; either way the record is cached and true is
    // returned.
    if (!USBDevice::OSImpl::getDeviceInfo(device.get(), read, true)) {
        read = USBDeviceInfo{};
        USBDevice::OSImpl::getDeviceInfo(device.get(), read, false);
    }
    info = read;
    // The lock is not held while the device is read, so two callers may read one service at once;
    // the later store wins.
    std::lock_guard guard(s_csHIDDeviceInfos);
    s_mapHIDDeviceInfos[service] = read;
    return true;
}

void forgetHIDDeviceInfo(std::uint32_t service)
{
    std::lock_guard guard(s_csHIDDeviceInfos);
    s_mapHIDDeviceInfos.erase(service);
}

} // namespace

// The platform-free half of a registration: the corrected filter, whether ids
// are compared here, the services seen, and the backend's registration.
class USBDeviceFactory::OSImpl final : public USBDeviceSink
{
public:
    explicit OSImpl(USBDeviceFactory& owner) : m_owner(owner) {}
    ~OSImpl() override { deInit(); }

    bool initWithDeviceFilter(USBDeviceFilter const& filter, bool keepWatching)
    {
        if (filter.className.empty())
            return false;
        m_filter = filter;
        // Any nonzero ID means IDs are compared on arrival, unless the platform match takes them
        // over below.
        m_checkIds = filter.vendorID != 0 || filter.productID != 0;
        eUSBMatchClass matchClass = eUSBMatchClass::eUSBMatchNothing;
        std::uint16_t platformVendor = 0;
        std::uint16_t platformProduct = 0;
        if (filter.className == kHIDDeviceClassName) {
            m_filter.type = USBDeviceTypeHID;
            matchClass = eUSBMatchClass::eUSBMatchHID;
        } else if (filter.className == kNorloDriverClassName) {
            // The maker's kernel driver does not exist here: such filters find nothing.
            m_filter.type = USBDeviceTypeNorlo;
        } else if (filter.className == kUSBDeviceClassName) {
            matchClass = eUSBMatchClass::eUSBMatchDevice;
            // With both IDs set, the backend matches them itself and the arrival check is switched
            // off. With only one set, for example the vendor alone, matching is by class and the
            // vendor is checked on arrival.
            if (filter.vendorID != 0 && filter.productID != 0) {
                platformVendor = filter.vendorID;
                platformProduct = filter.productID;
                m_checkIds = false;
            }
        } else {
            // Unknown class names watch with eUSBMatchNothing and compare no IDs.
            m_checkIds = false;
        }
        // Set before watch is called, so arrivals the backend delivers during that call are
        // accepted.
        m_registered = true;
        m_watch =
            USBBackend::current()->watch(matchClass, platformVendor, platformProduct, *this, keepWatching);
        // A null watch, as NoBackend returns, makes the init fail.
        return m_watch != nullptr;
    }

    void deInit()
    {
        // Resetting the watch ends the backend registration. The map is cleared and m_registered
        // reset, so later removals of those services are not reported.
        m_watch.reset();
        m_registered = false;
        m_devices.clear();
    }

    void onDeviceArrived(std::uint32_t service) override
    {
        if (!m_registered)
            return;
        // Recorded as seen but unreported until it passes the ID check, so a rejected device's
        // removal stays silent.
        m_devices[service] = false;
        if (m_checkIds) {
            USBDeviceInfo info;
            // Types ordered after USBDeviceTypeBVUSB have no identity reader, so with IDs to check
            // they are never reported.
            if (m_filter.type > USBDeviceTypeBVUSB)
                return;
            readIdentity(service, info);
            // Zero in the filter is a wildcard; for example, vendor set and product 0 lets any
            // product of that vendor through.
            if ((m_filter.vendorID != 0 && m_filter.vendorID != info.vendorID) ||
                (m_filter.productID != 0 && m_filter.productID != info.productID))
                return;
        }
        m_devices[service] = true;
        if (m_owner.m_found) {
            // A copy: the callback may end this registration.
            USBDeviceFilter const filter = m_filter;
            auto const found = m_owner.m_found;
            found(USBDeviceOSHandle{service}, filter);
        }
    }

    void onDeviceRemoved(std::uint32_t service) override
    {
        if (m_registered) {
            auto it = m_devices.find(service);
            if (it != m_devices.end()) {
                bool const reported = it->second;
                m_devices.erase(it);
                if (reported && m_owner.m_removed) {
                    USBDeviceFilter const filter = m_filter;
                    auto const removed = m_owner.m_removed;
                    removed(USBDeviceOSHandle{service}, filter);
                }
            }
        }
        // The HID cache entry is dropped even when this registration is inactive or never saw the
        // service.
        forgetHIDDeviceInfo(service);
    }

private:
    void readIdentity(std::uint32_t service, USBDeviceInfo& info)
    {
        switch (m_filter.type) {
        case USBDeviceTypeUSB:
        case USBDeviceTypeBVUSB:
            // USB types read the IDs without strings.
            USBDevice::OSImpl::getDeviceInfo(USBDevice::OSImpl::getUSBDeviceInterfaceFor(service).get(), info,
                                             false);
            break;
        case USBDeviceTypeHID:
            getHIDDeviceInfo(service, info);
            break;
        default:
            break;
        }
    }

    USBDeviceFactory& m_owner;
    USBDeviceFilter m_filter;
    bool m_checkIds = false;
    bool m_registered = false;
    std::unique_ptr<USBDeviceWatch> m_watch;
    std::map<std::uint32_t, bool> m_devices;
};

// OSImpl keeps a reference back to this factory to reach its callbacks.
USBDeviceFactory::USBDeviceFactory() : m_pOSImpl(std::make_unique<OSImpl>(*this)) {}

USBDeviceFactory::~USBDeviceFactory()
{
    // Reset in the body, so OSImpl::deInit runs while the factory's callbacks still exist.
    m_pOSImpl.reset();
}

void USBDeviceFactory::setCallbacks(Callback found, Callback removed)
{
    m_found = std::move(found);
    m_removed = std::move(removed);
}

bool USBDeviceFactory::initWithDeviceFilter(USBDeviceFilter const& filter, bool keepWatching)
{
    if (filter.className.empty())
        return false;
    // A re-init tears down the previous watch first, so one factory holds at most one
    // registration.
    if (m_bActive) {
        m_bActive = false;
        m_pOSImpl->deInit();
    }
    m_bActive = m_pOSImpl->initWithDeviceFilter(filter, keepWatching);
    // Without keepWatching, only arrivals delivered during the watch call reach the callbacks. The
    // registration is then torn down at once, but the init result is still returned.
    if (!keepWatching)
        m_pOSImpl->deInit();
    return m_bActive;
}

void USBDeviceFactory::deInit()
{
    m_bActive = false;
    m_pOSImpl->deInit();
}

bool USBDeviceFactory::getDeviceInfoForOSHandleWithFilter(USBDeviceOSHandle const& handle,
                                                          USBDeviceFilter const& filter, USBDeviceInfo& info,
                                                          bool withStrings)
{
    // The reader is chosen by filter.type, not by className.
    switch (filter.type) {
    case USBDeviceTypeUSB:
    case USBDeviceTypeBVUSB: {
        auto device = USBDevice::OSImpl::getUSBDeviceInterfaceFor(handle.service);
        if (!device)
            return false;
        return USBDevice::OSImpl::getDeviceInfo(device.get(), info, withStrings);
    }
    case USBDeviceTypeHID:
        // HID ignores withStrings: it returns the cached record, or strings when the device can be
        // opened.
        return getHIDDeviceInfo(handle.service, info);
    default:
        // Type 1 needs the maker's kernel driver, which this platform does not have.
        return false;
    }
}

// Only found is set, so removals are never reported. The result says whether the watch was
// created, not whether any device was found.
bool runDiscoveryPass(USBDeviceFilter const& filter, USBDeviceFactory::Callback found)
{
    USBDeviceFactory factory;
    factory.setCallbacks(std::move(found), {});
    bool const result = factory.initWithDeviceFilter(filter, false);
    factory.deInit();
    return result;
}

} // namespace BV::BHL2
