/*
 * Wraps one USB device over a platform OSImpl that owns a recursive lock, the device interface and
 * the connection. connectHandle opens the service, records the handle, reads a fresh USBDeviceInfo
 * and then runs the postConnect hook. disconnect clears the handle and closes the OSImpl side.
 * controlTransfer sends a request through the interface and copies back only the transferred
 * length. Each public accessor takes the OSImpl's recursive lock, so calls made from postConnect,
 * which runs while that lock is held, can take it again. statusAsString maps a status code to text
 * through a sorted table.
 */
#include "BHL2/USBDevice.h"

#include "BHL2/USBDeviceOSImpl.h"

#include <algorithm>
#include <array>
#include <utility>

namespace BV::BHL2 {

namespace {

// One row of the status text table; each status value appears once.
struct tStatusText
{
    USBDevice::Status status;
    char const* text;
};

// Sorted by status for the binary search below.
constexpr tStatusText s_statusTexts[] = {
    {0x00000000, "success"},
    {0x0BADBABE, "device not connected"},
    {0xE0000001, "kIOReturnInvalid: should never be seen"},
    {0xE00002BC, "general error"},
    {0xE00002BD, "can't allocate memory"},
    {0xE00002BE, "resource shortage"},
    {0xE00002BF, "error during IPC"},
    {0xE00002C0, "no such device"},
    {0xE00002C1, "privilege violation"},
    {0xE00002C2, "invalid argument"},
    {0xE00002C3, "device read locked"},
    {0xE00002C4, "device write locked"},
    {0xE00002C5, "exclusive access and device already open"},
    {0xE00002C6, "sent/received messages"},
    {0xE00002C7, "unsupported function"},
    {0xE00002C8, "misc. VM failure"},
    {0xE00002C9, "internal error"},
    {0xE00002CA, "General I/O error"},
    {0xE00002CC, "can't acquire lock"},
    {0xE00002CD, "device not open"},
    {0xE00002CE, "read not supported"},
    {0xE00002CF, "write not supported"},
    {0xE00002D0, "alignment error"},
    {0xE00002D1, "Media Error"},
    {0xE00002D2, "device(s) still open"},
    {0xE00002D3, "rld failure"},
    {0xE00002D4, "DMA failure"},
    {0xE00002D5, "Device Busy"},
    {0xE00002D6, "I/O Timeout"},
    {0xE00002D7, "device offline"},
    {0xE00002D8, "not ready"},
    {0xE00002D9, "device not attached"},
    {0xE00002DA, "no DMA channels left"},
    {0xE00002DB, "no space for data"},
    {0xE00002DD, "port already exists"},
    {0xE00002DE, "can't wire down"},
    {0xE00002DF, "no interrupt attached"},
    {0xE00002E0, "no DMA frames enqueued"},
    {0xE00002E1, "oversized msg received on interrupt port"},
    {0xE00002E2, "not permitted"},
    {0xE00002E3, "no power to device"},
    {0xE00002E4, "media not present"},
    {0xE00002E5, "media not formatted"},
    {0xE00002E6, "no such mode"},
    {0xE00002E7, "data underrun"},
    {0xE00002E8, "data overrun"},
    {0xE00002E9, "the device is not working properly"},
    {0xE00002EA, "a completion routine is required"},
    {0xE00002EB, "operation aborted"},
    {0xE00002EC, "bus bandwidth would be exceeded"},
    {0xE00002ED, "device not responding"},
    {0xE00002EE, "isochronous I/O request for distant past"},
    {0xE00002EF, "isochronous I/O request for distant future"},
    {0xE00002F0, "data was not found"},
    {0xE0004001, "Pipe stall, bad CRC"},
    {0xE0004002, "Pipe stall, bitstuffing"},
    {0xE0004003, "Pipe stall, Bad data toggle"},
    {0xE0004006, "Pipe stall, PID CRC error"},
    {0xE0004007, "Pipe stall, Bad or wrong PID"},
    {0xE000400C, "Buffer Overrun (Host hardware failure on data out, PCI busy?)"},
    {0xE000400D, "Buffer Underrun (Host hardware failure on data out, PCI busy?)"},
    {0xE000400E, "Transaction not sent"},
    {0xE000400F, "Transaction not sent"},
    {0xE0004010, "LinkErr"},
    {0xE0004049, "The device is not a high speed device, so the EHCI driver returns an error"},
    {0xE000404A, "A synchronous USB request was made on the workloop thread (from a callback?)."},
    {0xE000404B, "Error to hub on high speed bus trying to do split transaction"},
    {0xE000404E, "Interface ref not recognized"},
    {0xE000404F, "Pipe has stalled"},
    {0xE0004050, "The transaction has been returned to the caller"},
    {0xE0004051, "Transaction timed out"},
    {0xE0004056, "Configuration Not found"},
    {0xE0004057, "Endpoint Not found"},
    {0xE000405D, "not enough power for selected configuration"},
    {0xE000405E, "not enough pipes in interface"},
    {0xE000405F, "no async port"},
    {0xE0004060, "Too many pipes"},
    {0xE0004061, "Pipe ref not recognized"},
    {0xFFFFFFFF, "(Minus One: -1)"},
};

// Requires strictly increasing values, so a duplicate fails as well as a misordered row; the
// static_assert checks this at compile time.
constexpr bool isSorted()
{
    for (std::size_t i = 1; i < std::size(s_statusTexts); ++i)
        if (s_statusTexts[i - 1].status >= s_statusTexts[i].status)
            return false;
    return true;
}
static_assert(isSorted(), "the status table must stay sorted");

} // namespace

// lock() dereferences m_pOSImpl, so it is created before any member function can run.
USBDevice::USBDevice() : m_pOSImpl(createOSImpl()) {}

USBDevice::~USBDevice()
{
    // After this m_pOSImpl is null, so lock() and every locking accessor must not be called any
    // more.
    destroyOSImpl(m_pOSImpl);
}

std::unique_ptr<USBDevice::OSImpl> USBDevice::createOSImpl()
{
    return std::make_unique<OSImpl>();
}

void USBDevice::destroyOSImpl(std::unique_ptr<OSImpl>& impl)
{
    impl.reset();
}

void USBDevice::disconnect()
{
    std::lock_guard guard(lock());
    // The cleared handle has service 0.
    m_handle.service = 0;
    m_bConnected = false;
    osImpl().disconnect();
}

USBDevice::Status USBDevice::controlTransfer(Request& request)
{
    std::lock_guard guard(lock());
    // A null interface means no open connection; the caller gets kStatusNotConnected and its
    // request is left untouched.
    USBDeviceInterface* device = osImpl().interface();
    if (!device)
        return kStatusNotConnected;
    // The platform works on a copy with wLenDone reset. The caller's request takes the new length
    // only on success, so a failed 64-byte read leaves the caller's wLenDone unchanged.
    Request platform = request;
    platform.wLenDone = 0;
    Status const status = device->deviceRequest(platform);
    if (status == kStatusSuccess)
        request.wLenDone = platform.wLenDone;
    return status;
}

char const* USBDevice::statusAsString(Status status) noexcept
{
    auto const* end = std::end(s_statusTexts);
    // lower_bound finds the first row not below status, and the equality test rejects a miss; a
    // value between two rows lands on the larger one and yields "unknown".
    auto const* it = std::lower_bound(std::begin(s_statusTexts), end, status,
                                      [](tStatusText const& entry, Status s) { return entry.status < s; });
    if (it != end && it->status == status)
        return it->text;
    return "unknown";
}

std::string USBDevice::lastConnectError() const
{
    std::lock_guard guard(lock());
    return osImpl().lastConnectError();
}

// Empty default hook, run under the lock after each successful connect.
void USBDevice::postConnect() {}

std::recursive_mutex& USBDevice::lock() const
{
    return m_pOSImpl->lock();
}

bool USBDevice::isConnected() const
{
    std::lock_guard guard(lock());
    return m_bConnected;
}

USBDeviceOSHandle USBDevice::handle() const
{
    std::lock_guard guard(lock());
    return m_handle;
}

USBDeviceInfo USBDevice::deviceInfo() const
{
    std::lock_guard guard(lock());
    return m_deviceInfo;
}

bool USBDevice::connectHandle(USBDeviceOSHandle const& handle)
{
    std::lock_guard guard(lock());
    // On failure the previous handle and device info stay; only the connected flag is cleared.
    if (!osImpl().connect(handle.service)) {
        m_bConnected = false;
        return false;
    }
    m_handle = handle;
    m_bConnected = true;
    // A fresh record, so that nothing of a previously connected device survives a
    // failed read.
    USBDeviceInfo info;
    osImpl().getDeviceInfo(info);
    m_deviceInfo = std::move(info);
    // Runs after m_bConnected is set and the info is stored, still under the lock.
    postConnect();
    return true;
}

} // namespace BV::BHL2
