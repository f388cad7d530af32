/*
 * Emulates a USB bus on a umockdev test bed. plug gives each Device a numbered port, and
 * enumeration reads its descriptors, gives it an address and adds a sysfs record plus a
 * /dev/bus/usb node whose ioctls umockdev routes to onIoctl. There, usbdevfs requests from each
 * open descriptor become calls to the Device's control, with per-descriptor queues of completed
 * and unanswered URBs. All shared state lives in tCore under one mutex: ports report departures
 * and planned returns, a timer thread performs due returns and delayed node permissions, and
 * per-port generation numbers drop arrivals that a later detach made stale.
 */
#include "BHL2/Sim/UMockdevBus.h"
#include "BHL2/Logging.h"

#include "bv/waits.h"

#include <umockdev.h>

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace BV::BHL2::Sim {

namespace {

using Clock = std::chrono::steady_clock;

// Addresses the kernel hands out on a bus; 1 is the root hub's.
constexpr unsigned kFirstAddress = 2;
// allocateAddress hands out addresses round-robin up to this one, then wraps to kFirstAddress.
constexpr unsigned kLastAddress = 127;

// What GET_CAPABILITIES reports: completed URBs can be reaped after the device
// left, and control transfers are not split into packets by the host.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_REAP_AFTER_DISCONNECT | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;

// Key under which clientState hangs a tClientState on each client object; g_object_set_data_full
// deletes it together with the client.
constexpr char const* kClientStateKey = "bhl2-usbfs-client";

// Two lowercase digits per byte, high nibble first: {0x12, 0xAB} gives "12ab".
std::string hexText(std::vector<std::uint8_t> const& bytes)
{
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The interface numbers a configuration descriptor declares.
std::set<unsigned> interfaceNumbers(std::vector<std::uint8_t> const& configuration)
{
    std::set<unsigned> numbers;
    // Byte 2 of an interface descriptor is bInterfaceNumber; the set folds the repeats that
    // alternate settings of one interface produce.
    for (auto const& d : interfaceDescriptors(configuration))
        numbers.insert(d[2]);
    return numbers;
}

std::string nodeName(unsigned address)
{
    char node[32];
    // Address 5 gives "/dev/bus/usb/BBB/005", BBB being kBusNumber in three digits.
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", unsigned(UMockdevBus::kBusNumber), address);
    return node;
}

// One URB the device has answered, waiting to be reaped.
struct tCompleted
{
    // Released by reap once the client has its answer, or by ~tClientState if it never is.
    UMockdevIoctlData* urb = nullptr; // owned reference
    int status = 0;
    unsigned actualLength = 0;
    std::vector<std::uint8_t> in; // the data stage of an IN transfer
};

// One appearance of a device on the bus, from its arrival to its departure.
struct tAttachment
{
    std::shared_ptr<Device> device;
    unsigned address = 0;
    std::string node;    // /dev/bus/usb/BBB/AAA
    std::string syspath; // /sys/devices/usbB/B-P
    std::set<unsigned> interfaces;
    // Set under the core's lock by detachLocked but read without it on umockdev's worker thread.
    std::atomic<bool> gone{false};
};

// What the kernel keeps per open device node (per file descriptor of a client).
struct tClientState
{
    std::shared_ptr<tAttachment> attachment; // null when the node named no device
    std::deque<tCompleted> completed;
    std::vector<UMockdevIoctlData*> pending; // submitted, never answered (owned references)
    // Only consulted by RELEASEINTERFACE, which fails for an interface not in here.
    std::set<unsigned> claimed;

    // Drops the URB references of completions never reaped and transfers never answered when
    // umockdev frees the client.
    ~tClientState()
    {
        for (auto& c : completed)
            g_object_unref(c.urb);
        for (auto* urb : pending)
            g_object_unref(urb);
    }

    bool deviceGone() const { return !attachment || attachment->gone; }
};

} // namespace

// Shared so ports and the ioctl handler can hold weak pointers and stop reaching the core once the
// bus is gone.
struct UMockdevBus::tCore : std::enable_shared_from_this<tCore>
{
    struct tPort final : DeviceLink, std::enable_shared_from_this<tPort>
    {
        // Weak, so a Device that keeps its link after the bus is destroyed reaches nothing.
        std::weak_ptr<tCore> core;
        std::shared_ptr<Device> device;
        unsigned number = 0;
        // Guarded by the core's lock.
        std::shared_ptr<tAttachment> attachment;
        // Captured when a return is planned; attach compares it so an arrival planned before a
        // later departure or unplug is dropped.
        std::uint64_t generation = 0; // changes when the device leaves or is unplugged

        void deviceLeft() override
        {
            if (auto c = core.lock())
                c->portLeft(*this);
        }

        void deviceReturns(std::chrono::milliseconds delay) override
        {
            if (auto c = core.lock())
                c->portReturns(shared_from_this(), delay);
        }
    };

    struct tReturn
    {
        std::weak_ptr<tPort> port;
        std::uint64_t generation = 0;
    };

    tOptions options;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string root;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<tPort>> ports;
    // Lets clientState find the attachment for the node a client opened.
    std::map<std::string, std::shared_ptr<tAttachment>> byNode;
    std::set<unsigned> addressesInUse;
    unsigned nextAddress = kFirstAddress;
    unsigned nextPort = 1;
    // Planned arrivals ordered by due time; the multimap keeps arrivals that fall due at the same
    // instant.
    std::multimap<Clock::time_point, tReturn> returns;
    // Nodes that get their mode later (accessDelay): the node and its mode.
    std::multimap<Clock::time_point, std::pair<std::string, unsigned>> grants;
    // Counted so settle does not report a quiet bus while runTimer attaches a device outside the
    // lock.
    unsigned arriving = 0; // returns taken from the queue, not yet attached
    bool stopping = false;
    std::thread timer;

    ~tCore()
    {
        if (handler)
            g_object_unref(handler);
        if (testbed)
            g_object_unref(testbed);
    }

    // Ends the timer, takes every device off the bus and the test bed.
    void shutDown()
    {
        {
            // Queued returns and grants are dropped, so nothing new attaches once the timer is
            // told to stop.
            std::lock_guard guard(lock);
            stopping = true;
            returns.clear();
            grants.clear();
        }
        changed.notify_all();
        // The timer is joined before any detach, so no arrival can race the removal below.
        if (timer.joinable())
            timer.join();
        // The ports are copied because the list is emptied under the lock, and the links are
        // cleared after it is released.
        std::vector<std::shared_ptr<tPort>> all;
        {
            std::lock_guard guard(lock);
            all = ports;
            for (auto const& port : ports)
                detachLocked(*port);
            ports.clear();
        }
        for (auto const& port : all)
            port->device->setLink({});
    }

    void runTimer()
    {
        std::unique_lock guard(lock);
        while (!stopping) {
            if (returns.empty() && grants.empty()) {
                changed.wait(guard);
                continue;
            }
            // Grants are served first; one whose node left byNode in the meantime is dropped
            // without touching the file system.
            if (!grants.empty() && grants.begin()->first <= Clock::now()) {
                auto const [node, mode] = grants.begin()->second;
                grants.erase(grants.begin());
                if (byNode.count(node))
                    ::chmod((root + node).c_str(), mode);
                continue;
            }
            auto const due = std::min(returns.empty() ? Clock::time_point::max() : returns.begin()->first,
                                      grants.empty() ? Clock::time_point::max() : grants.begin()->first);
            // Sleeps until the earlier of the next return and the next grant, also when only a
            // not-yet-due grant remains; a wake-up by notify just re-runs the checks.
            if (Clock::now() < due || returns.empty()) {
                changed.wait_until(guard, due);
                continue;
            }
            tReturn const back = returns.begin()->second;
            returns.erase(returns.begin());
            auto port = back.port.lock();
            ++arriving;
            // attach takes the lock itself and reads descriptors without it, so it must run
            // unlocked.
            guard.unlock();
            if (port)
                attach(port, back.generation);
            guard.lock();
            --arriving;
            changed.notify_all();
        }
    }

    unsigned allocateAddress()
    {
        // Starting at nextAddress, 126 tries cover every address from 2 to 127 once; with
        // nextAddress at 127 the first try gives 127 and the next starts at 2. Returns 0 when all
        // are in use.
        for (unsigned tries = kFirstAddress; tries <= kLastAddress; ++tries) {
            unsigned const address = nextAddress;
            nextAddress = nextAddress == kLastAddress ? kFirstAddress : nextAddress + 1;
            if (addressesInUse.insert(address).second)
                return address;
        }
        return 0;
    }

    // Enumerates a device: reads its descriptors (without the lock: the device
    // may be inside a transfer that reports to this bus) and adds it to the
    // test bed. Nothing happens if the port was unplugged or the device left
    // again since the arrival was planned.
    void attach(std::shared_ptr<tPort> const& port, std::uint64_t generation)
    {
        std::vector<std::uint8_t> const device = port->device->deviceDescriptor();
        std::vector<std::uint8_t> const configuration = port->device->configurationDescriptor();
        std::lock_guard guard(lock);
        // Skips an arrival for a port that was unplugged, is already attached or has had a
        // departure since this arrival was planned.
        if (stopping || port->attachment || port->generation != generation ||
            std::find(ports.begin(), ports.end(), port) == ports.end())
            return;
        unsigned const address = allocateAddress();
        if (address == 0) {
            BHL2::Logging::warning("BHL2 usbfs: no free address on bus %u\n", unsigned(kBusNumber));
            return;
        }
        auto attachment = std::make_shared<tAttachment>();
        attachment->device = port->device;
        attachment->address = address;
        attachment->node = nodeName(address);
        // Port 3 gives "/sys/devices/usbB/B-3", B being kBusNumber.
        attachment->syspath = "/sys/devices/usb" + std::to_string(kBusNumber) + "/" +
                              std::to_string(kBusNumber) + "-" + std::to_string(port->number);
        attachment->interfaces = interfaceNumbers(configuration);

        // A socket left by an earlier device at this address would block the new one.
        std::string const socketPath = root + "/ioctl" + attachment->node;
        ::unlink(socketPath.c_str());
        GError* error = nullptr;
        // Registers the handler for this node, so ioctls on it reach onIoctl.
        if (!umockdev_testbed_attach_ioctl(testbed, attachment->node.c_str(), handler, &error)) {
            BHL2::Logging::warning("BHL2 usbfs: cannot serve %s: %s\n", attachment->node.c_str(),
                         error ? error->message : "?");
            g_clear_error(&error);
            addressesInUse.erase(address);
            return;
        }

        char numbers[16];
        std::snprintf(numbers, sizeof numbers, "%03u", address);
        std::string const busText = [] {
            char b[8];
            std::snprintf(b, sizeof b, "%03u", unsigned(kBusNumber));
            return std::string(b);
        }();
        auto hex4 = [](std::uint16_t value) {
            char b[8];
            std::snprintf(b, sizeof b, "%04x", unsigned(value));
            return std::string(b);
        };
        // A umockdev record: P is the sysfs path without "/sys", N the node without "/dev/", E
        // lines are udev properties, A lines attribute contents ending in an escaped newline, and
        // H a binary attribute in hex.
        std::string description;
        description += "P: " + attachment->syspath.substr(4) + "\n";
        description += "N: " + attachment->node.substr(5) + "\n";
        description += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
        description += "E: BUSNUM=" + busText + "\nE: DEVNUM=" + std::string(numbers) + "\n";
        description += "E: DEVNAME=" + attachment->node + "\n";
        // Bytes 8, 10 and 12 of the device descriptor are idVendor, idProduct and bcdDevice.
        description += "E: PRODUCT=" + hex4(descriptorWord(device, 8)) + "/" +
                       hex4(descriptorWord(device, 10)) + "/" + hex4(descriptorWord(device, 12)) + "\n";
        description += "A: busnum=" + std::to_string(kBusNumber) + "\\n\n";
        description += "A: devnum=" + std::to_string(address) + "\\n\n";
        description += "A: devpath=" + std::to_string(port->number) + "\\n\n";
        description += "A: speed=480\\n\nA: version= 2.00\\n\nA: bConfigurationValue=1\\n\n";
        description += "A: bNumConfigurations=1\\n\nA: authorized=1\\n\nA: maxchild=0\\n\n";
        description += "A: idVendor=" + hex4(descriptorWord(device, 8)) + "\\n\n";
        description += "A: idProduct=" + hex4(descriptorWord(device, 10)) + "\\n\n";
        description += "A: bcdDevice=" + hex4(descriptorWord(device, 12)) + "\\n\n";
        // The descriptors attribute is the device descriptor followed by the whole configuration
        // block.
        std::vector<std::uint8_t> descriptors = device;
        descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
        description += "H: descriptors=" + hexText(descriptors) + "\n";
        if (!umockdev_testbed_add_from_string(testbed, description.c_str(), &error)) {
            BHL2::Logging::warning("BHL2 usbfs: cannot add %s: %s\n", attachment->syspath.c_str(),
                         error ? error->message : "?");
            g_clear_error(&error);
            // Undoes the node registration and frees the address, leaving the port unattached so a
            // later return can try again.
            umockdev_testbed_detach_ioctl(testbed, attachment->node.c_str(), nullptr);
            addressesInUse.erase(address);
            return;
        }
        // A per-product rule keyed by idProduct overrides the default node mode.
        auto const rule = options.nodeModeByProduct.find(descriptorWord(device, 10));
        unsigned const mode = rule != options.nodeModeByProduct.end() ? rule->second : options.nodeMode;
        // With an access delay the node starts as 0600 and runTimer applies the real mode once it
        // is due.
        if (options.accessDelay > std::chrono::milliseconds::zero()) {
            ::chmod((root + attachment->node).c_str(), 0600);
            grants.emplace(Clock::now() + options.accessDelay, std::make_pair(attachment->node, mode));
            changed.notify_all();
        } else {
            ::chmod((root + attachment->node).c_str(), mode);
        }
        if (options.otherUsers)
            ::chmod(socketPath.c_str(), 0777);
        // umockdev announces a device it adds from a description, but not every
        // version does; a second "add" of a known device is ignored by libusb.
        umockdev_testbed_uevent(testbed, attachment->syspath.c_str(), "add");

        // Recorded only after every step succeeded, so a failure leaves the port free for a later
        // attach.
        port->attachment = attachment;
        byNode[attachment->node] = attachment;
    }

    // Takes a device off the bus: "remove" uevent, then its sysfs directory and
    // node go. Clients that still have the node open get ENODEV from now on.
    void detachLocked(tPort& port)
    {
        // Bumped even when nothing is attached, so any return planned before this call is ignored
        // by attach.
        ++port.generation;
        auto attachment = std::exchange(port.attachment, nullptr);
        if (!attachment)
            return;
        // Clients that opened the node keep the attachment alive, but every request of theirs now
        // sees deviceGone.
        attachment->gone = true;
        umockdev_testbed_uevent(testbed, attachment->syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed, attachment->syspath.c_str());
        ::unlink((root + attachment->node).c_str());
        umockdev_testbed_detach_ioctl(testbed, attachment->node.c_str(), nullptr);
        byNode.erase(attachment->node);
        addressesInUse.erase(attachment->address);
    }

    void portLeft(tPort& port)
    {
        std::lock_guard guard(lock);
        detachLocked(port);
    }

    // Ignored while the port is attached or the bus is stopping; otherwise it queues an arrival
    // after the delay as scaled by bv::waits::scaled, tied to the current generation.
    void portReturns(std::shared_ptr<tPort> const& port, std::chrono::milliseconds delay)
    {
        {
            std::lock_guard guard(lock);
            if (stopping || port->attachment)
                return;
            returns.emplace(Clock::now() + bv::waits::scaled(delay), tReturn{port, port->generation});
        }
        changed.notify_all();
    }

    // Linear search; every caller holds the lock.
    std::shared_ptr<tPort> portOf(std::shared_ptr<Device> const& device) const
    {
        for (auto const& port : ports)
            if (port->device == device)
                return port;
        return nullptr;
    }

    // ---- usbdevfs, on umockdev's worker thread ----

    tClientState& clientState(UMockdevIoctlClient* client)
    {
        auto* state = static_cast<tClientState*>(g_object_get_data(G_OBJECT(client), kClientStateKey));
        if (!state) {
            state = new tClientState;
            {
                std::lock_guard guard(lock);
                auto it = byNode.find(umockdev_ioctl_client_get_devnode(client));
                if (it != byNode.end())
                    state->attachment = it->second;
            }
            g_object_set_data_full(G_OBJECT(client), kClientStateKey, state,
                                   [](gpointer data) { delete static_cast<tClientState*>(data); });
        }
        return *state;
    }

    // A standard request on behalf of the kernel (SET_INTERFACE, SET_CONFIGURATION).
    static int standardRequest(tClientState& state, tSetup const& setup)
    {
        std::vector<std::uint8_t> none;
        // eReplyGone falls through to ENODEV.
        switch (state.attachment->device->control(setup, none).result) {
        case eReply::eReplyOK:
            return 0;
        case eReply::eReplyStall:
            return EPIPE;
        case eReply::eReplyTimeout:
            return ETIMEDOUT;
        case eReply::eReplyGone:
            break;
        }
        return ENODEV;
    }

    template<typename T>
    static bool readArgument(UMockdevIoctlData* arg, T& value)
    {
        // Maps sizeof(T) bytes of the client's memory at arg; when that fails the caller answers
        // EFAULT.
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(T), nullptr);
        if (!data)
            return false;
        std::memcpy(&value, data->data, sizeof(T));
        g_object_unref(data);
        return true;
    }

    template<typename T>
    static bool writeArgument(UMockdevIoctlData* arg, T const& value)
    {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(T), nullptr);
        if (!data)
            return false;
        std::memcpy(data->data, &value, sizeof(T));
        g_object_unref(data);
        return true;
    }

    // Handles one request; the result and errno the client's ioctl returns.
    std::pair<long, int> handle(UMockdevIoctlClient* client)
    {
        tClientState& state = clientState(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        unsigned long const request = umockdev_ioctl_client_get_request(client);

        switch (request) {
        case USBDEVFS_GET_CAPABILITIES:
            if (state.deviceGone())
                return {-1, ENODEV};
            return writeArgument(arg, kCapabilities) ? std::pair<long, int>{0, 0}
                                                     : std::pair<long, int>{-1, EFAULT};

        case USBDEVFS_CONNECTINFO: {
            if (state.deviceGone())
                return {-1, ENODEV};
            usbdevfs_connectinfo info{};
            info.devnum = state.attachment->address;
            info.slow = 0;
            return writeArgument(arg, info) ? std::pair<long, int>{0, 0} : std::pair<long, int>{-1, EFAULT};
        }

        case USBDEVFS_GET_SPEED:
            if (state.deviceGone())
                return {-1, ENODEV};
            // High speed, matching the speed=480 attribute written at enumeration.
            return {USB_SPEED_HIGH, 0};

        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            unsigned interface = 0;
            if (!readArgument(arg, interface))
                return {-1, EFAULT};
            if (state.deviceGone())
                return {-1, ENODEV};
            if (request == USBDEVFS_RELEASEINTERFACE)
                return state.claimed.erase(interface) ? std::pair<long, int>{0, 0}
                                                      : std::pair<long, int>{-1, EINVAL};
            // An interface the configuration does not declare answers ENOENT; claiming one twice
            // succeeds.
            if (!state.attachment->interfaces.count(interface))
                return {-1, ENOENT};
            state.claimed.insert(interface);
            return {0, 0};
        }

        case USBDEVFS_DISCONNECT_CLAIM: {
            // No kernel driver is bound, so this only claims the interface, like CLAIMINTERFACE.
            usbdevfs_disconnect_claim claim{};
            if (!readArgument(arg, claim))
                return {-1, EFAULT};
            if (state.deviceGone())
                return {-1, ENODEV};
            if (!state.attachment->interfaces.count(claim.interface))
                return {-1, ENOENT};
            state.claimed.insert(claim.interface);
            return {0, 0};
        }

        case USBDEVFS_SETINTERFACE: {
            usbdevfs_setinterface setting{};
            if (!readArgument(arg, setting))
                return {-1, EFAULT};
            if (state.deviceGone())
                return {-1, ENODEV};
            if (!state.attachment->interfaces.count(setting.interface))
                return {-1, EINVAL};
            // Recipient interface, request 11 (SET_INTERFACE), wValue the alternate setting,
            // wIndex the interface.
            tSetup const setup{0x01, 11, static_cast<std::uint16_t>(setting.altsetting),
                               static_cast<std::uint16_t>(setting.interface), 0};
            int const error = standardRequest(state, setup);
            return {error ? -1 : 0, error};
        }

        case USBDEVFS_SETCONFIGURATION: {
            unsigned value = 0;
            if (!readArgument(arg, value))
                return {-1, EFAULT};
            if (state.deviceGone())
                return {-1, ENODEV};
            int const error =
                standardRequest(state, tSetup{0x00, 9, static_cast<std::uint16_t>(value), 0, 0});
            return {error ? -1 : 0, error};
        }

        case USBDEVFS_RESET: {
            if (state.deviceGone())
                return {-1, ENODEV};
            state.attachment->device->busReset();
            // A device that re-enumerated is a new device: this node is gone.
            return state.deviceGone() ? std::pair<long, int>{-1, ENODEV} : std::pair<long, int>{0, 0};
        }

        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
            // Only the control pipe exists, so endpoint halts need no action.
            if (state.deviceGone())
                return {-1, ENODEV};
            return {0, 0};

        case USBDEVFS_GETDRIVER:
        case USBDEVFS_IOCTL:
            // No kernel driver is bound to the emulated interfaces.
            return {-1, state.deviceGone() ? ENODEV : ENODATA};

        case USBDEVFS_SUBMITURB:
            return submit(state, arg);

        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            // umockdev handles the requests of one descriptor one after the other:
            // a reap that blocked would also block the discard that ends it, so a
            // blocking reap that finds nothing answers like the non-blocking one
            // (libusb uses only that).
            return reap(state, arg);

        case USBDEVFS_DISCARDURB:
            return discard(state, arg);

        default:
            return {-1, ENOTTY};
        }
    }

    // The device answers synchronously inside this call; the result is queued for reap, except for
    // a timeout, which stays pending until discard.
    std::pair<long, int> submit(tClientState& state, UMockdevIoctlData* arg)
    {
        UMockdevIoctlData* urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
        if (!urbData)
            return {-1, EFAULT};
        auto const* urb = reinterpret_cast<usbdevfs_urb const*>(urbData->data);
        // Only the default control pipe exists for these devices' drivers.
        if (urb->type != USBDEVFS_URB_TYPE_CONTROL || (urb->endpoint & 0x7F) != 0 || urb->buffer_length < 8) {
            g_object_unref(urbData);
            return {-1, EINVAL};
        }
        UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
            urbData, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
        if (!buffer) {
            g_object_unref(urbData);
            return {-1, EFAULT};
        }
        std::uint8_t const* packet = buffer->data;
        // The setup packet's 16-bit fields are little-endian: bytes 80 06 00 01 00 00 12 00 give
        // bmRequestType 0x80, bRequest 6, wValue 0x0100, wIndex 0 and wLength 18.
        tSetup const setup{packet[0], packet[1], static_cast<std::uint16_t>(packet[2] | (packet[3] << 8)),
                           static_cast<std::uint16_t>(packet[4] | (packet[5] << 8)),
                           static_cast<std::uint16_t>(packet[6] | (packet[7] << 8))};
        std::vector<std::uint8_t> data(setup.wLength, 0);
        // The buffer must hold the 8-byte setup plus wLength: wLength 18 needs buffer_length of at
        // least 26. Only OUT data is copied in.
        bool const fits = 8u + setup.wLength <= static_cast<unsigned>(urb->buffer_length);
        if (fits && !setup.isIn() && setup.wLength != 0)
            std::memcpy(data.data(), packet + 8, setup.wLength);
        g_object_unref(buffer);
        if (!fits) {
            g_object_unref(urbData);
            return {-1, EINVAL};
        }
        // Checked after parsing, so a malformed URB answers EINVAL even after the device left.
        if (state.deviceGone()) {
            g_object_unref(urbData);
            return {-1, ENODEV};
        }

        tReply const reply = state.attachment->device->control(setup, data);
        tCompleted done;
        done.urb = urbData;
        switch (reply.result) {
        case eReply::eReplyOK:
            // IN reports at most wLength: a reply length of 40 with wLength 18 gives 18. OUT
            // always reports all of wLength.
            done.actualLength =
                setup.isIn() ? std::min<std::uint32_t>(reply.length, setup.wLength) : setup.wLength;
            if (setup.isIn())
                done.in.assign(data.begin(), data.begin() + done.actualLength);
            break;
        case eReply::eReplyStall:
            // Stall and departure show up in the URB's status at reap time; the submit itself
            // still succeeds.
            done.status = -EPIPE;
            break;
        case eReply::eReplyGone:
            done.status = -ESHUTDOWN;
            break;
        case eReply::eReplyTimeout:
            // Never answered: it stays in flight until the client discards it.
            state.pending.push_back(urbData);
            return {0, 0};
        }
        state.completed.push_back(std::move(done));
        return {0, 0};
    }

    std::pair<long, int> reap(tClientState& state, UMockdevIoctlData* arg)
    {
        // Transfers still pending when the device left complete with -ESHUTDOWN, so a client
        // waiting on them learns of it.
        if (state.deviceGone()) {
            // A disconnect ends whatever was still in flight.
            for (auto* urb : state.pending)
                state.completed.push_back(tCompleted{urb, -ESHUTDOWN, 0, {}});
            state.pending.clear();
        }
        // ENODEV only once the queue is empty, so completions from before the departure can still
        // be reaped.
        if (state.completed.empty())
            return {-1, state.deviceGone() ? ENODEV : EAGAIN};
        UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        if (!slot)
            return {-1, EFAULT};
        tCompleted done = std::move(state.completed.front());
        state.completed.pop_front();
        // Status, length and IN data go into the client's URB, the data after the 8-byte setup
        // packet in its buffer.
        auto* urb = reinterpret_cast<usbdevfs_urb*>(done.urb->data);
        urb->status = done.status;
        urb->actual_length = static_cast<int>(done.actualLength);
        if (!done.in.empty()) {
            UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                done.urb, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
            if (buffer) {
                std::memcpy(buffer->data + 8, done.in.data(), done.in.size());
                g_object_unref(buffer);
            }
        }
        // The client learns the address of its URB; the URB and its data are
        // written back when the request completes.
        umockdev_ioctl_data_set_ptr(slot, 0, done.urb);
        g_object_unref(slot);
        // Releases the reference the queue held since submit.
        g_object_unref(done.urb);
        return {0, 0};
    }

    std::pair<long, int> discard(tClientState& state, UMockdevIoctlData* arg)
    {
        // The argument is the URB's address in the client.
        gulong address = 0;
        std::memcpy(&address, arg->data,
                    std::min<std::size_t>(sizeof address, static_cast<std::size_t>(arg->data_len)));
        auto it = std::find_if(state.pending.begin(), state.pending.end(),
                               [&](UMockdevIoctlData* urb) { return urb->client_addr == address; });
        // Only pending transfers can be discarded; one already completed answers EINVAL and is
        // left for reap.
        if (it == state.pending.end())
            return {-1, EINVAL};
        // The discarded URB is reaped later with status -ENOENT.
        state.completed.push_back(tCompleted{*it, -ENOENT, 0, {}});
        state.pending.erase(it);
        return {0, 0};
    }
};

namespace {

// Answers ENODEV once the core is gone, always completes the client's request and returns TRUE for
// every request.
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data)
{
    auto core = static_cast<std::weak_ptr<UMockdevBus::tCore>*>(data)->lock();
    std::pair<long, int> answer{-1, ENODEV};
    // A GLib signal handler: nothing may unwind out of it.
    try {
        if (core)
            answer = core->handle(client);
    } catch (std::bad_alloc const&) {
        answer = {-1, ENOMEM};
    } catch (...) {
        answer = {-1, EIO};
    }
    umockdev_ioctl_client_complete(client, answer.first, answer.second);
    return TRUE;
}

} // namespace

UMockdevBus::UMockdevBus(std::shared_ptr<tCore> core) : m(std::move(core)) {}

std::unique_ptr<UMockdevBus> UMockdevBus::create(tOptions options, std::string& error)
{
    auto core = std::make_shared<tCore>();
    core->options = options;
    core->testbed = umockdev_testbed_new();
    if (!core->testbed) {
        error = "umockdev cannot create a test bed";
        return nullptr;
    }
    gchar* root = umockdev_testbed_get_root_dir(core->testbed);
    core->root = root ? root : "";
    g_free(root);
    // With otherUsers the test bed root becomes world-writable with the sticky bit.
    if (options.otherUsers)
        ::chmod(core->root.c_str(), 01777);
    core->handler = umockdev_ioctl_base_new();
    // The handler may outlive the bus (a client still holds a node open): it
    // reaches the core only while the core exists.
    g_signal_connect_data(
        core->handler, "handle-ioctl", G_CALLBACK(onIoctl), new std::weak_ptr<tCore>(core),
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<tCore>*>(data); }, G_CONNECT_DEFAULT);
    // A raw pointer is enough because shutDown, run by the destructor, joins the thread while the
    // core still exists.
    core->timer = std::thread([raw = core.get()] { raw->runTimer(); });
    return std::unique_ptr<UMockdevBus>(new UMockdevBus(std::move(core)));
}

UMockdevBus::~UMockdevBus()
{
    m->shutDown();
}

// Port numbers only grow and are never reused. The device is attached at once, and the service is
// 0 if that failed.
std::uint32_t UMockdevBus::plug(std::shared_ptr<Device> device)
{
    auto port = std::make_shared<tCore::tPort>();
    port->core = m;
    port->device = device;
    std::uint64_t generation = 0;
    {
        std::lock_guard guard(m->lock);
        port->number = m->nextPort++;
        m->ports.push_back(port);
        generation = port->generation;
    }
    device->setLink(port);
    m->attach(port, generation);
    return serviceOf(device);
}

// The port leaves the list under the lock; notify_all lets settle and the timer re-check, and the
// device's link is cleared after the lock is released.
void UMockdevBus::unplug(std::shared_ptr<Device> const& device)
{
    std::shared_ptr<tCore::tPort> port;
    {
        std::lock_guard guard(m->lock);
        port = m->portOf(device);
        if (!port)
            return;
        m->detachLocked(*port);
        m->ports.erase(std::find(m->ports.begin(), m->ports.end(), port));
    }
    m->changed.notify_all();
    device->setLink({});
}

std::uint32_t UMockdevBus::serviceOf(std::shared_ptr<Device> const& device) const
{
    std::lock_guard guard(m->lock);
    auto port = m->portOf(device);
    if (!port || !port->attachment)
        return 0;
    // Bus number above the low byte, address in it: address 5 gives kBusNumber * 256 + 5.
    return (std::uint32_t(kBusNumber) << 8) | port->attachment->address;
}

std::string UMockdevBus::deviceNode(std::shared_ptr<Device> const& device) const
{
    std::lock_guard guard(m->lock);
    auto port = m->portOf(device);
    return port && port->attachment ? port->attachment->node : std::string();
}

// True once no return is queued or being attached within the timeout; delayed node modes are not
// waited for.
bool UMockdevBus::settle(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(m->lock);
    return m->changed.wait_for(guard, timeout, [&] { return m->returns.empty() && m->arriving == 0; });
}

std::string UMockdevBus::rootDir() const
{
    return m->root;
}

} // namespace BV::BHL2::Sim
