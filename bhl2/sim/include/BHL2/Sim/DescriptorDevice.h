#pragma once
// A simulated device that answers descriptor requests with whatever bytes it is
// given (including malformed ones: a device that lies) and stalls every other
// request. For testing discovery and descriptor parsing.

#include "BHL2/Sim/Device.h"

#include <map>
#include <optional>

namespace BV::BHL2::Sim {

class DescriptorDevice final : public Device
{
public:
    struct tDescriptors
    {
        std::vector<std::uint8_t> device;        // enumeration and GET_DESCRIPTOR(DEVICE) reply
        std::vector<std::uint8_t> configuration; // enumeration and GET_DESCRIPTOR(CONFIGURATION) reply
        std::map<std::uint8_t, std::vector<std::uint8_t>> strings; // by index; missing ones stall
        std::optional<std::vector<std::uint8_t>> deviceReply;      // a different GET_DESCRIPTOR(DEVICE) reply
    };

    explicit DescriptorDevice(tDescriptors descriptors) : m_descriptors(std::move(descriptors)) {}

    static std::shared_ptr<DescriptorDevice> create(tDescriptors descriptors)
    {
        return std::make_shared<DescriptorDevice>(std::move(descriptors));
    }

    // An 18-byte device descriptor with these ids and string indexes 1, 2, 3.
    static std::vector<std::uint8_t>
    makeDeviceDescriptor(std::uint16_t vendorID, std::uint16_t productID, std::uint16_t version,
                         std::uint8_t iManufacturer = 1, std::uint8_t iProduct = 2, std::uint8_t iSerial = 3);
    // A string descriptor of an ASCII text (cut to the 126 characters that fit).
    static std::vector<std::uint8_t> makeString(std::string const& text);

    std::vector<std::uint8_t> deviceDescriptor() const override { return m_descriptors.device; }
    std::vector<std::uint8_t> configurationDescriptor() const override { return m_descriptors.configuration; }
    tReply control(tSetup const& setup, std::span<std::uint8_t> data) override;

    // Requests seen, in order.
    std::vector<tSetup> requests() const;

private:
    tDescriptors const m_descriptors;
    mutable std::mutex m_lock;
    std::vector<tSetup> m_requests;
};

} // namespace BV::BHL2::Sim
