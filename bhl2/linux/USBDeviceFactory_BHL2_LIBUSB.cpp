#include "LibusbInternal_BHL2_LIBUSB.h"
#include "BHL2/Logging.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace BV::BHL2 {

namespace {

bool matchesClass(eUSBMatchClass matchClass, libusb_device* device)
{
    switch (matchClass) {
    case eUSBMatchClass::eUSBMatchDevice:
        return true;
    case eUSBMatchClass::eUSBMatchHID:
        return libusbHasHIDInterface(device);
    case eUSBMatchClass::eUSBMatchNothing:
        break;
    }
    return false;
}

class LibusbWatch;

// Hotplug reports run on whichever thread handles libusb's events (a worker
// inside a synchronous transfer, too), and libusb lets a report that has begun
// run on after its callback was deregistered. A report therefore reaches its
// registration through this table, under its lock: once a registration has
// left the table, no report touches it.
std::mutex s_watchTableLock;
std::map<std::uintptr_t, LibusbWatch*> s_watchTable;
std::uintptr_t s_lastWatchKey = 0;

// A registration. With watching, libusb's hotplug reports are queued (they may
// come on any thread that runs libusb's event handling) and delivered by a GLib
// source on the registering thread's main context, which also drives libusb's
// event handling through its poll descriptors.
class LibusbWatch final : public USBDeviceWatch
{
public:
    LibusbWatch(std::shared_ptr<LibusbBackend> backend, libusb_context* context, eUSBMatchClass matchClass,
                std::uint16_t vendorID, std::uint16_t productID, USBDeviceSink& sink)
        : m_backend(std::move(backend)), m_context(context), m_matchClass(matchClass), m_vendorID(vendorID),
          m_productID(productID), m_sink(sink)
    {}

    ~LibusbWatch() override
    {
        if (m_key != 0) {
            std::lock_guard guard(s_watchTableLock);
            s_watchTable.erase(m_key);
        }
        if (m_hotplugRegistered)
            libusb_hotplug_deregister_callback(m_context, m_hotplug);
        // A report being delivered by dispatch() stops here.
        *m_alive = false;
        if (m_source) {
            g_source_destroy(&m_source->base);
            g_source_unref(&m_source->base);
        }
        if (m_mainContext)
            g_main_context_unref(m_mainContext);
    }

    bool startWatching()
    {
        if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
            return false;
        // Everything a report uses exists before libusb may deliver one.
        static GSourceFuncs s_funcs = {
            &LibusbWatch::prepare, &LibusbWatch::check, &LibusbWatch::dispatch, nullptr, nullptr, nullptr};
        m_mainContext = g_main_context_ref_thread_default();
        m_source = reinterpret_cast<tSource*>(g_source_new(&s_funcs, sizeof(tSource)));
        m_source->owner = this;
        g_source_set_name(&m_source->base, "BHL2 libusb");
        syncPollDescriptors();
        g_source_attach(&m_source->base, m_mainContext);
        {
            std::lock_guard guard(s_watchTableLock);
            m_key = ++s_lastWatchKey;
            s_watchTable[m_key] = this;
        }

        bool const exact = m_vendorID != 0 && m_productID != 0;
        int const result = libusb_hotplug_register_callback(
            m_context,
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            static_cast<libusb_hotplug_flag>(0), exact ? m_vendorID : LIBUSB_HOTPLUG_MATCH_ANY,
            exact ? m_productID : LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &LibusbWatch::onHotplug,
            reinterpret_cast<void*>(m_key), &m_hotplug);
        if (result != LIBUSB_SUCCESS)
            return false;
        m_hotplugRegistered = true;
        return true;
    }

    // Reports the attached devices that match.
    void reportPresent()
    {
        libusb_device** list = nullptr;
        ssize_t const count = libusb_get_device_list(m_context, &list);
        if (count < 0)
            return;
        std::vector<std::uint32_t> services;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS)
                continue;
            if (m_vendorID != 0 && m_productID != 0 &&
                (descriptor.idVendor != m_vendorID || descriptor.idProduct != m_productID))
                continue;
            if (matchesClass(m_matchClass, list[i]))
                services.push_back(libusbServiceOf(list[i]));
        }
        libusb_free_device_list(list, 1);
        for (std::uint32_t service : services) {
            m_present.insert(service);
            m_sink.onDeviceArrived(service);
        }
    }

private:
    struct tSource
    {
        GSource base;
        LibusbWatch* owner;
    };

    struct tEvent
    {
        std::uint32_t service;
        bool arrived;
    };

    // libusb's C callback: queues the report for the registering thread.
    static int LIBUSB_CALL onHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                     void* user) noexcept
    {
        auto const key = reinterpret_cast<std::uintptr_t>(user);
        bool const arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
        eUSBMatchClass matchClass = eUSBMatchClass::eUSBMatchNothing;
        {
            std::lock_guard guard(s_watchTableLock);
            auto it = s_watchTable.find(key);
            if (it == s_watchTable.end())
                return 0;
            matchClass = it->second->m_matchClass;
        }
        // The class is read from the descriptors libusb cached, outside the lock.
        if (arrived && !matchesClass(matchClass, device))
            return 0;
        try {
            std::lock_guard guard(s_watchTableLock);
            auto it = s_watchTable.find(key);
            if (it == s_watchTable.end())
                return 0;
            LibusbWatch* self = it->second;
            {
                std::lock_guard queueGuard(self->m_queueLock);
                self->m_queue.push_back({libusbServiceOf(device), arrived});
            }
            g_main_context_wakeup(self->m_mainContext);
        } catch (...) {
            BHL2::Logging::warning("BHL2: a USB device report was lost (out of memory)\n");
        }
        return 0;
    }

    // Follows libusb's poll descriptors (they can change while it runs).
    void syncPollDescriptors()
    {
        libusb_pollfd const** fds = libusb_get_pollfds(m_context);
        std::map<int, short> wanted;
        for (auto** p = fds; p && *p; ++p)
            wanted[(*p)->fd] = (*p)->events;
        libusb_free_pollfds(fds);
        for (auto it = m_tags.begin(); it != m_tags.end();) {
            auto w = wanted.find(it->first);
            if (w == wanted.end() || w->second != it->second.events) {
                g_source_remove_unix_fd(&m_source->base, it->second.tag);
                it = m_tags.erase(it);
            } else {
                ++it;
            }
        }
        for (auto const& [fd, events] : wanted)
            if (!m_tags.count(fd))
                m_tags[fd] = {g_source_add_unix_fd(&m_source->base, fd, static_cast<GIOCondition>(events)),
                              events};
    }

    bool hasQueued()
    {
        std::lock_guard guard(m_queueLock);
        return !m_queue.empty();
    }

    static gboolean prepare(GSource* source, gint* timeout)
    {
        auto* self = reinterpret_cast<tSource*>(source)->owner;
        self->syncPollDescriptors();
        *timeout = -1;
        timeval next{};
        if (libusb_get_next_timeout(self->m_context, &next) == 1) {
            if (next.tv_sec == 0 && next.tv_usec == 0)
                return TRUE;
            *timeout = static_cast<gint>(next.tv_sec * 1000 + (next.tv_usec + 999) / 1000);
        }
        return self->hasQueued();
    }

    static gboolean check(GSource* source)
    {
        auto* self = reinterpret_cast<tSource*>(source)->owner;
        for (auto const& entry : self->m_tags)
            if (g_source_query_unix_fd(source, entry.second.tag) != 0)
                return TRUE;
        return self->hasQueued();
    }

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer)
    {
        auto* self = reinterpret_cast<tSource*>(source)->owner;
        timeval zero{};
        libusb_handle_events_timeout_completed(self->m_context, &zero, nullptr);
        std::vector<tEvent> events;
        {
            std::lock_guard guard(self->m_queueLock);
            events.swap(self->m_queue);
        }
        // A report may end the registration, which destroys this object.
        std::shared_ptr<bool const> const alive = self->m_alive;
        for (tEvent const& event : events) {
            if (!*alive)
                break;
            // The callbacks are the program's; nothing they throw may unwind
            // through the main loop's C code.
            try {
                // A device listed at registration may also be queued by hotplug.
                if (event.arrived && self->m_present.insert(event.service).second)
                    self->m_sink.onDeviceArrived(event.service);
                else if (!event.arrived && self->m_present.erase(event.service) != 0)
                    self->m_sink.onDeviceRemoved(event.service);
            } catch (std::exception const& e) {
                BHL2::Logging::warning("BHL2: a USB device callback failed: %s\n", e.what());
            } catch (...) {
                BHL2::Logging::warning("BHL2: a USB device callback failed\n");
            }
        }
        return G_SOURCE_CONTINUE;
    }

    struct tTag
    {
        gpointer tag;
        short events;
    };

    std::shared_ptr<LibusbBackend> m_backend;
    libusb_context* m_context;
    eUSBMatchClass m_matchClass;
    std::uint16_t m_vendorID;
    std::uint16_t m_productID;
    USBDeviceSink& m_sink;
    std::uintptr_t m_key = 0; // in s_watchTable while watching
    bool m_hotplugRegistered = false;
    libusb_hotplug_callback_handle m_hotplug = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    GMainContext* m_mainContext = nullptr;
    tSource* m_source = nullptr;
    std::map<int, tTag> m_tags;
    std::set<std::uint32_t> m_present;
    std::mutex m_queueLock;
    std::vector<tEvent> m_queue;
};

} // namespace

std::unique_ptr<USBDeviceWatch> LibusbBackend::watch(eUSBMatchClass matchClass, std::uint16_t vendorID,
                                                     std::uint16_t productID, USBDeviceSink& sink,
                                                     bool keepWatching)
{
    if (!m->context)
        return nullptr;
    auto registration =
        std::make_unique<LibusbWatch>(shared_from_this(), m->context, matchClass, vendorID, productID, sink);
    // Watching starts before the attached devices are listed, so that nothing
    // arriving in between is missed.
    if (keepWatching && matchClass != eUSBMatchClass::eUSBMatchNothing && !registration->startWatching())
        return nullptr;
    if (matchClass != eUSBMatchClass::eUSBMatchNothing)
        registration->reportPresent();
    return registration;
}

} // namespace BV::BHL2
