/*
 * Simulates a USB device that answers only the standard GET_DESCRIPTOR request, serving
 * descriptors held in m_descriptors and logging every setup packet it sees under m_lock.
 * makeDeviceDescriptor and makeString build little-endian descriptor bytes for callers to store.
 * control looks up the requested descriptor and copies as much of it as fits into the host's
 * buffer. requests hands back a copy of the log.
 */
#include "BHL2/Sim/DescriptorDevice.h"

#include <algorithm>
#include <cstring>

namespace BV::BHL2::Sim {

std::vector<std::uint8_t> DescriptorDevice::makeDeviceDescriptor(std::uint16_t vendorID,
                                                                 std::uint16_t productID,
                                                                 std::uint16_t version,
                                                                 std::uint8_t iManufacturer,
                                                                 std::uint8_t iProduct, std::uint8_t iSerial)
{
    // Fixed fields are bLength 18, type 1, bcdUSB 0x0200 stored low byte first, class, subclass
    // and protocol 0, and a 64-byte control packet size; the last byte announces one
    // configuration. Each ID is split low byte first, so vendorID 0x1234 becomes 0x34, 0x12.
    return {18,
            1,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            static_cast<std::uint8_t>(vendorID & 0xFF),
            static_cast<std::uint8_t>(vendorID >> 8),
            static_cast<std::uint8_t>(productID & 0xFF),
            static_cast<std::uint8_t>(productID >> 8),
            static_cast<std::uint8_t>(version & 0xFF),
            static_cast<std::uint8_t>(version >> 8),
            iManufacturer,
            iProduct,
            iSerial,
            1};
}

std::vector<std::uint8_t> DescriptorDevice::makeString(std::string const& text)
{
    // One UTF-16 code unit per byte; bLength counts at most 254 bytes.
    std::vector<std::uint8_t> out{0, 3};
    for (char c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    // The length is fixed after filling: "Hi" gives 2 header bytes plus 4, so bLength is 6. A text
    // of 127 or more characters is cut to 254 bytes, which is even, so no code unit is split.
    out[0] = static_cast<std::uint8_t>(std::min<std::size_t>(out.size(), 254));
    out.resize(out[0]);
    return out;
}

tReply DescriptorDevice::control(tSetup const& setup, std::span<std::uint8_t> data)
{
    {
        std::lock_guard guard(m_lock);
        // The packet is logged before any checks, so requests that stall are recorded too.
        m_requests.push_back(setup);
    }
    // Only device-to-host, standard, device-recipient GET_DESCRIPTOR (request 6) is served.
    if (setup.bmRequestType != 0x80 || setup.bRequest != 6)
        return tReply::stall();
    std::vector<std::uint8_t> const* reply = nullptr;
    // The index is used only for strings; device and configuration requests ignore it.
    std::uint8_t const index = setup.wValue & 0xFF;
    switch (setup.wValue >> 8) {
    case 1:
        // deviceReply, when set, replaces the normal device descriptor in replies only.
        reply = m_descriptors.deviceReply ? &*m_descriptors.deviceReply : &m_descriptors.device;
        break;
    case 2:
        reply = &m_descriptors.configuration;
        break;
    case 3:
        if (auto it = m_descriptors.strings.find(index); it != m_descriptors.strings.end())
            reply = &it->second;
        break;
    default:
        break;
    }
    if (!reply)
        return tReply::stall();
    // The reply is cut to the host's buffer: an 8-byte read of an 18-byte descriptor yields ok(8).
    std::size_t const n = std::min(reply->size(), data.size());
    if (n != 0)
        std::memcpy(data.data(), reply->data(), n);
    return tReply::ok(static_cast<std::uint32_t>(n));
}

std::vector<tSetup> DescriptorDevice::requests() const
{
    std::lock_guard guard(m_lock);
    return m_requests;
}

} // namespace BV::BHL2::Sim
