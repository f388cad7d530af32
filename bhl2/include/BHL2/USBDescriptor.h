#pragma once
// Walking packed USB descriptors (a configuration descriptor and what follows).

#include <cstdint>

namespace BV::BHL2::USB {

struct DescriptorHeader
{
    std::uint8_t bLength; // total length of this descriptor in bytes
    std::uint8_t bDescriptorType;
};

struct Descriptor
{
    // The descriptor after `current`, or null at the end of the block or at a
    // descriptor whose length does not fit. `remaining` counts the bytes from
    // `current` to the end of the block and is updated.
    static DescriptorHeader const* getNext(DescriptorHeader const* current, std::uint32_t& remaining);
};

} // namespace BV::BHL2::USB
