#pragma once
// A simulated USB device, independent of how it is reached: it answers SETUP
// packets with their data and tells its link when it leaves the bus and when it
// comes back (re-enumeration). The in-process bus (Sim::Bus) is one transport;
// others (an emulated kernel USB interface) can serve the same model.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace BV::BHL2::Sim {

struct tSetup
{
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;

    bool isIn() const noexcept { return (bmRequestType & 0x80) != 0; }
};

// How a control transfer ended, in transport-neutral terms.
enum class eReply
{
    eReplyOK,      // done; `length` bytes moved
    eReplyStall,   // the device stalled the request
    eReplyTimeout, // the device did not answer
    eReplyGone,    // the device left the bus
};

struct tReply
{
    eReply result = eReply::eReplyOK;
    std::uint32_t length = 0;

    static tReply ok(std::uint32_t n = 0) { return {eReply::eReplyOK, n}; }
    static tReply stall() { return {eReply::eReplyStall, 0}; }
};

// What a device tells its transport. Durations are protocol time: the transport
// scales them (bv::waits) like every other protocol wait.
class DeviceLink
{
public:
    virtual ~DeviceLink();
    // The device dropped off the bus now.
    virtual void deviceLeft() = 0;
    // The device, which has left, enumerates again after `delay` with its then
    // current descriptors.
    virtual void deviceReturns(std::chrono::milliseconds delay) = 0;
};

// The 16-bit little-endian field at `offset` of a descriptor (0 when the
// bytes end before it): bytes 8, 10 and 12 of a device descriptor are
// idVendor, idProduct and bcdDevice.
std::uint16_t descriptorWord(std::vector<std::uint8_t> const& descriptor, std::size_t offset) noexcept;

// The interface descriptors (at least 9 bytes each) of a configuration
// descriptor block, in order. A malformed descriptor ends the walk: nothing is
// read past the bytes.
std::vector<std::span<std::uint8_t const>>
interfaceDescriptors(std::vector<std::uint8_t> const& configuration);

class Device
{
public:
    virtual ~Device();

    // The device descriptor (18 bytes) as the host reads it at enumeration.
    virtual std::vector<std::uint8_t> deviceDescriptor() const = 0;

    // The complete first configuration descriptor as the host reads it at
    // enumeration.
    virtual std::vector<std::uint8_t> configurationDescriptor() const = 0;

    // One control transfer on the default pipe. For IN requests `data` has room
    // for wLength bytes and the reply says how many were written; for OUT
    // requests it holds the wLength bytes sent.
    virtual tReply control(tSetup const& setup, std::span<std::uint8_t> data) = 0;

    // A USB reset by the host. Default: nothing happens.
    virtual void busReset();

    // The transport the device is plugged into (or none).
    void setLink(std::weak_ptr<DeviceLink> link);

protected:
    // Leaves the bus and, unless `returns` is false, comes back after `delay`.
    void reenumerate(std::chrono::milliseconds delay, bool returns = true);

private:
    std::mutex m_linkLock;
    std::weak_ptr<DeviceLink> m_link;
};

} // namespace BV::BHL2::Sim
