/*
 * Helpers for reading descriptor bytes, plus the base device's link handling. reenumerate takes a
 * strong reference to the link under m_linkLock, then reports that the device left and, if asked,
 * that it comes back after a delay.
 */
#include "BHL2/Sim/Device.h"

namespace BV::BHL2::Sim {

std::uint16_t descriptorWord(std::vector<std::uint8_t> const& descriptor, std::size_t offset) noexcept
{
    // A field whose second byte lies past the end reads as 0: with 18 bytes, offset 17 gives 0.
    if (offset + 1 >= descriptor.size())
        return 0;
    return static_cast<std::uint16_t>(descriptor[offset] | (descriptor[offset + 1] << 8));
}

std::vector<std::span<std::uint8_t const>>
interfaceDescriptors(std::vector<std::uint8_t> const& configuration)
{
    std::vector<std::span<std::uint8_t const>> interfaces;
    std::size_t offset = 0;
    while (offset + 2 <= configuration.size()) {
        std::uint8_t const length = configuration[offset];
        // A length below 2 would never advance the walk, and one past the end would read outside
        // the buffer, so either ends it.
        if (length < 2 || offset + length > configuration.size())
            break;
        // Type 4 marks an interface descriptor; shorter ones are skipped.
        if (configuration[offset + 1] == 4 && length >= 9)
            interfaces.emplace_back(configuration.data() + offset, length);
        offset += length;
    }
    return interfaces;
}

DeviceLink::~DeviceLink() = default;
Device::~Device() = default;

void Device::busReset() {}

void Device::setLink(std::weak_ptr<DeviceLink> link)
{
    std::lock_guard guard(m_linkLock);
    m_link = std::move(link);
}

void Device::reenumerate(std::chrono::milliseconds delay, bool returns)
{
    std::shared_ptr<DeviceLink> link;
    {
        std::lock_guard guard(m_linkLock);
        // The lock covers only taking the pointer, so the link's callbacks run without m_linkLock
        // held.
        link = m_link.lock();
    }
    if (!link)
        return;
    link->deviceLeft();
    if (returns)
        link->deviceReturns(delay);
}

} // namespace BV::BHL2::Sim
