/*
 * Simulates a USB bus: plug() gives each device a port and a service id from a rising counter, and
 * the device tells its port when it leaves or will return after a delay. A return only becomes
 * pending; pump(), run by serviceOf(), deviceInterface(), watch() and timers posted to watching
 * contexts, attaches due ports under a new service. Arrivals and removals are posted as one-shot
 * GLib sources to each matching watcher's main context. SimDeviceInterface forwards control
 * transfers only while its port still holds the service it was made for.
 */
#include "BHL2/Sim/Bus.h"
#include "BHL2/Logging.h"

#include "bv/waits.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <utility>

namespace BV::BHL2::Sim {

namespace {

using Clock = std::chrono::steady_clock;

// Whether a configuration descriptor has an interface of the HID class.
bool hasHIDInterface(std::vector<std::uint8_t> const& configuration)
{
    auto const interfaces = interfaceDescriptors(configuration);
    // In the USB standard, byte 5 of an interface descriptor is bInterfaceClass and 3 is the HID
    // class.
    return std::any_of(interfaces.begin(), interfaces.end(), [](auto const& d) { return d[5] == 3; });
}

bool matches(eUSBMatchClass matchClass, std::uint16_t vendorID, std::uint16_t productID, bool hasHID,
             std::uint16_t deviceVendor, std::uint16_t deviceProduct)
{
    if (matchClass == eUSBMatchClass::eUSBMatchNothing)
        return false;
    if (matchClass == eUSBMatchClass::eUSBMatchHID && !hasHID)
        return false;
    // Ids filter only when both are non-zero: vendor 0x1234 with product 0 matches every device.
    if (vendorID != 0 && productID != 0 && (vendorID != deviceVendor || productID != deviceProduct))
        return false;
    return true;
}

} // namespace

// Ties one plugged device to the bus; it keeps the identity read at the last attach, so a removal
// can still be matched against watchers after the device has gone.
struct Bus::tPort final : DeviceLink, std::enable_shared_from_this<tPort>
{
    std::weak_ptr<Bus> bus;
    std::shared_ptr<Device> device;
    // Guarded by the bus lock.
    std::uint32_t service = 0; // 0 while not attached
    bool pending = false;      // will come back at `due`
    Clock::time_point due;
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    std::uint16_t version = 0;
    bool hasHID = false;

    void deviceLeft() override
    {
        if (auto b = bus.lock())
            b->portLeft(*this);
    }

    void deviceReturns(std::chrono::milliseconds delay) override
    {
        if (auto b = bus.lock())
            b->portReturns(shared_from_this(), delay);
    }
};

// A watching registration: reports go to the sink on the main context that was
// the registering thread's default.
struct Bus::tWatcher
{
    GMainContext* context = nullptr;
    USBDeviceSink* sink = nullptr;
    eUSBMatchClass matchClass = eUSBMatchClass::eUSBMatchNothing;
    std::uint16_t vendorID = 0;
    std::uint16_t productID = 0;
    // Atomic because posted reports read it on the context's thread while notify() and
    // portReturns() read it under the bus lock on other threads.
    std::atomic<bool> alive{true};

    // Ends the registration; the bus lock is held or the bus is gone.
    void end()
    {
        alive = false;
        if (context)
            g_main_context_unref(std::exchange(context, nullptr));
    }
};

namespace {

// Runs a function once on a main context.
void postTo(GMainContext* context, std::function<void()> function, Clock::duration delay = {})
{
    // The function stays on the heap until the source's destroy notify deletes it, whether the
    // source ran or was destroyed unrun.
    auto* heap = new std::function<void()>(std::move(function));
    // Rounded up: a 1.2 ms delay waits 2 ms; zero or less uses an idle source that runs on the
    // context's next iteration.
    auto const ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    GSource* source = ms > 0 ? g_timeout_source_new(static_cast<guint>(ms)) : g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            // The reports run the program's callbacks; nothing they throw may
            // unwind through the main loop's C code.
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (std::exception const& e) {
                BHL2::Logging::warning("BHL2: a USB device callback failed: %s\n", e.what());
            } catch (...) {
                BHL2::Logging::warning("BHL2: a USB device callback failed\n");
            }
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

// The handle a watch() caller holds; destroying it ends the watcher. Its watcher is null when
// keepWatching was false, and then the destructor does nothing.
class Registration final : public USBDeviceWatch
{
public:
    Registration(std::weak_ptr<Bus> bus, std::shared_ptr<Bus::tWatcher> watcher)
        : m_bus(std::move(bus)), m_watcher(std::move(watcher))
    {}
    ~Registration() override
    {
        if (!m_watcher)
            return;
        // While the bus lives, ending goes through endWatch() so it happens under the bus lock.
        if (auto bus = m_bus.lock())
            bus->endWatch(*m_watcher);
        else
            m_watcher->end();
    }

private:
    std::weak_ptr<Bus> m_bus;
    std::shared_ptr<Bus::tWatcher> m_watcher;
};

// Identity is captured when the interface is made, so cachedIdentity() keeps answering after the
// device has left.
class SimDeviceInterface final : public USBDeviceInterface
{
public:
    SimDeviceInterface(std::shared_ptr<Bus> bus, std::shared_ptr<Bus::tPort> port, std::uint32_t service,
                       std::uint16_t vendorID, std::uint16_t productID, std::uint16_t version)
        : m_bus(std::move(bus)), m_port(std::move(port)), m_service(service), m_vendorID(vendorID),
          m_productID(productID), m_version(version)
    {}

    bool cachedIdentity(std::uint16_t& vendorID, std::uint16_t& productID,
                        std::uint16_t& version) const override
    {
        vendorID = m_vendorID;
        productID = m_productID;
        version = m_version;
        return true;
    }

    USBDevice::Status open(std::string&) override
    {
        return stillAttached() ? USBDevice::kStatusSuccess : USBDevice::kStatusNoDevice;
    }

    USBDevice::Status deviceRequest(USBDevice::Request& request) override
    {
        if (!stillAttached())
            return USBDevice::kStatusNoDevice;
        tSetup const setup{request.bmRequestType, request.bRequest, request.wValue, request.wIndex,
                           request.wLength};
        // One zeroed buffer of wLength bytes serves both directions: OUT data is copied in before
        // the call, IN data is copied out after it.
        std::vector<std::uint8_t> buffer(request.wLength, 0);
        if (!setup.isIn() && request.wLength != 0 && request.pData)
            std::memcpy(buffer.data(), request.pData, request.wLength);
        tReply const reply = m_port->device->control(setup, buffer);
        switch (reply.result) {
        case eReply::eReplyOK: {
            // The reported length is clamped to the request: a reply of 18 bytes to a request with
            // wLength 8 copies and reports 8.
            std::uint32_t const done = std::min<std::uint32_t>(reply.length, request.wLength);
            if (setup.isIn() && done != 0 && request.pData)
                std::memcpy(request.pData, buffer.data(), done);
            request.wLenDone = done;
            return USBDevice::kStatusSuccess;
        }
        case eReply::eReplyStall:
            return USBDevice::kStatusPipeStalled;
        case eReply::eReplyTimeout:
            return USBDevice::kStatusTimeout;
        case eReply::eReplyGone:
            break;
        }
        return USBDevice::kStatusNoDevice;
    }

private:
    // serviceOf() pumps due returns first; a device that left as service 3 and came back as 4
    // fails this check, so an interface made for 3 reports no device.
    bool stillAttached() const { return m_bus->serviceOf(m_port->device) == m_service; }

    std::shared_ptr<Bus> m_bus;
    std::shared_ptr<Bus::tPort> m_port;
    std::uint32_t m_service;
    std::uint16_t m_vendorID;
    std::uint16_t m_productID;
    std::uint16_t m_version;
};

} // namespace

Bus::Bus() = default;

Bus::~Bus()
{
    for (auto const& port : m_ports)
        port->device->setLink({});
}

std::uint32_t Bus::plug(std::shared_ptr<Device> device)
{
    auto port = std::make_shared<tPort>();
    port->bus = weak_from_this();
    port->device = device;
    {
        std::lock_guard guard(m_lock);
        // Listed before the device is linked and attached, because attach() does nothing for a
        // port that is not in the list.
        m_ports.push_back(port);
    }
    device->setLink(port);
    attach(port);
    std::lock_guard guard(m_lock);
    return port->service;
}

void Bus::unplug(std::shared_ptr<Device> const& device)
{
    std::shared_ptr<tPort> port;
    {
        std::lock_guard guard(m_lock);
        auto it =
            std::find_if(m_ports.begin(), m_ports.end(), [&](auto const& p) { return p->device == device; });
        if (it == m_ports.end())
            return;
        port = *it;
        // Taken out of the list first, so a pump() or attach() running meanwhile cannot attach the
        // port again.
        m_ports.erase(it);
    }
    device->setLink({});
    std::uint32_t service = 0;
    {
        std::lock_guard guard(m_lock);
        // Exchanging to 0 reports a removal only for a port that was attached, and drops any
        // pending return with it.
        service = std::exchange(port->service, 0);
        port->pending = false;
    }
    if (service != 0)
        notify(false, service, port->hasHID, port->vendorID, port->productID);
}

std::uint32_t Bus::serviceOf(std::shared_ptr<Device> const& device)
{
    pump();
    std::lock_guard guard(m_lock);
    for (auto const& port : m_ports)
        if (port->device == device)
            return port->service;
    return 0;
}

void Bus::pump()
{
    std::vector<std::shared_ptr<tPort>> due;
    {
        std::lock_guard guard(m_lock);
        auto const now = Clock::now();
        for (auto const& port : m_ports)
            if (port->pending && port->due <= now) {
                port->pending = false;
                due.push_back(port);
            }
    }
    for (auto const& port : due)
        attach(port);
}

void Bus::attach(std::shared_ptr<tPort> const& port)
{
    // The descriptors are read without the bus lock: the device may be busy
    // inside a transfer that tells the bus something.
    auto const device = port->device->deviceDescriptor();
    bool const hid = hasHIDInterface(port->device->configurationDescriptor());
    std::uint32_t service = 0;
    {
        std::lock_guard guard(m_lock);
        // A port unplugged meanwhile, or one another caller already attached, is left alone, so
        // each attach reports at most one arrival.
        if (std::find(m_ports.begin(), m_ports.end(), port) == m_ports.end() || port->service != 0)
            return;
        // In the USB standard, offsets 8, 10 and 12 of the device descriptor hold idVendor,
        // idProduct and bcdDevice.
        port->vendorID = descriptorWord(device, 8);
        port->productID = descriptorWord(device, 10);
        port->version = descriptorWord(device, 12);
        port->hasHID = hid;
        // Every attach takes the next counter value, so a returning device gets a new service, not
        // the one it had.
        port->service = service = ++m_nextService;
    }
    notify(true, service, hid, port->vendorID, port->productID);
}

void Bus::portLeft(tPort& port)
{
    std::uint32_t service = 0;
    {
        std::lock_guard guard(m_lock);
        service = std::exchange(port.service, 0);
        port.pending = false;
    }
    if (service != 0)
        notify(false, service, port.hasHID, port.vendorID, port.productID);
}

void Bus::portReturns(std::shared_ptr<tPort> const& port, std::chrono::milliseconds delay)
{
    auto const wait = bv::waits::scaled(delay);
    std::vector<GMainContext*> contexts;
    {
        std::lock_guard guard(m_lock);
        port->pending = true;
        port->due = Clock::now() + wait;
        // Context references are taken under the lock, so a registration that ends meanwhile
        // cannot free a context before the timer is posted to it.
        for (auto const& weak : m_watchers)
            if (auto watcher = weak.lock(); watcher && watcher->alive && watcher->context)
                contexts.push_back(g_main_context_ref(watcher->context));
    }
    // Watchers learn of the arrival when it is due, without anyone asking the bus.
    for (GMainContext* context : contexts) {
        // Without these timers a watcher would see the return only when something next called
        // pump(); the timer holds just a weak bus.
        postTo(
            context,
            [bus = weak_from_this()] {
                if (auto b = bus.lock())
                    b->pump();
            },
            wait);
        g_main_context_unref(context);
    }
}

void Bus::notify(bool arrived, std::uint32_t service, bool hasHID, std::uint16_t vendorID,
                 std::uint16_t productID)
{
    std::vector<std::pair<std::shared_ptr<tWatcher>, GMainContext*>> watchers;
    {
        std::lock_guard guard(m_lock);
        // Dead or ended watchers are pruned, matching ones are collected with a context reference
        // under the lock, and the reports are posted after it is released.
        m_watchers.erase(std::remove_if(m_watchers.begin(), m_watchers.end(),
                                        [](auto const& w) {
                                            auto watcher = w.lock();
                                            return !watcher || !watcher->alive;
                                        }),
                         m_watchers.end());
        for (auto const& weak : m_watchers)
            if (auto watcher = weak.lock(); watcher && watcher->context &&
                                            matches(watcher->matchClass, watcher->vendorID,
                                                    watcher->productID, hasHID, vendorID, productID))
                watchers.emplace_back(watcher, g_main_context_ref(watcher->context));
    }
    for (auto const& [watcher, context] : watchers) {
        // The registration is ended on the thread that runs this context, so
        // `alive` cannot change while the report runs.
        postTo(context, [watcher = watcher, arrived, service] {
            if (!watcher->alive)
                return;
            if (arrived)
                watcher->sink->onDeviceArrived(service);
            else
                watcher->sink->onDeviceRemoved(service);
        });
        g_main_context_unref(context);
    }
}

void Bus::endWatch(tWatcher& watcher)
{
    std::lock_guard guard(m_lock);
    watcher.end();
}

std::unique_ptr<USBDeviceInterface> Bus::deviceInterface(std::uint32_t service)
{
    pump();
    std::lock_guard guard(m_lock);
    for (auto const& port : m_ports)
        if (port->service == service && service != 0)
            return std::make_unique<SimDeviceInterface>(shared_from_this(), port, service, port->vendorID,
                                                        port->productID, port->version);
    return nullptr;
}

// Lists the matching attached ports and registers the watcher in one locked step, then reports the
// listed services on the caller's thread before returning; later changes arrive as posts to the
// caller's thread-default context.
std::unique_ptr<USBDeviceWatch> Bus::watch(eUSBMatchClass matchClass, std::uint16_t vendorID,
                                           std::uint16_t productID, USBDeviceSink& sink, bool keepWatching)
{
    pump();
    std::vector<std::uint32_t> present;
    std::shared_ptr<tWatcher> watcher;
    {
        std::lock_guard guard(m_lock);
        for (auto const& port : m_ports)
            if (port->service != 0 &&
                matches(matchClass, vendorID, productID, port->hasHID, port->vendorID, port->productID))
                present.push_back(port->service);
        if (keepWatching) {
            watcher = std::make_shared<tWatcher>();
            watcher->context = g_main_context_ref_thread_default();
            watcher->sink = &sink;
            watcher->matchClass = matchClass;
            watcher->vendorID = vendorID;
            watcher->productID = productID;
            m_watchers.push_back(watcher);
        }
    }
    // Sorted so services come in attach order, since the counter rises with each attach: ports
    // listed as 5 and 2 are reported 2, then 5.
    std::sort(present.begin(), present.end());
    for (std::uint32_t service : present)
        sink.onDeviceArrived(service);
    return std::make_unique<Registration>(weak_from_this(), watcher);
}

} // namespace BV::BHL2::Sim
