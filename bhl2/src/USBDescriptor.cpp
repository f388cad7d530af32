/*
 * Walks a packed run of USB descriptors. getNext checks the current header's bLength against the
 * bytes remaining, subtracts it, and returns the following header only if that header's length
 * also fits; otherwise it logs and stops.
 */
#include "BHL2/USBDescriptor.h"

#include "BHL2/Logging.h"

namespace BV::BHL2::USB {

DescriptorHeader const* Descriptor::getNext(DescriptorHeader const* current, std::uint32_t& remaining)
{
    if (!current)
        return nullptr;
    std::uint32_t const length = current->bLength;
    // A zero length would return the same header forever.
    if (length == 0 || remaining < length) {
        Logging::message("invalid descriptor size: pStart->bLength = %d, uRemainingSize = %d\n", int(length),
                    int(remaining));
        return nullptr;
    }
    remaining -= length;
    // For example, 18 bytes remaining and a current length of 18 leaves nothing to follow.
    if (remaining == 0)
        return nullptr;
    auto const* next =
        reinterpret_cast<DescriptorHeader const*>(reinterpret_cast<std::uint8_t const*>(current) + length);
    // Only the length byte is read here; at least one byte remains.
    std::uint32_t const nextLength = next->bLength;
    if (nextLength > remaining) {
        Logging::message("invalid descriptor size: pNext->bLength = %d, uRemainingSize = %d\n", int(nextLength),
                    int(remaining));
        // Zeroing remaining tells the caller the rest of the run is unusable.
        remaining = 0;
        return nullptr;
    }
    return next;
}

} // namespace BV::BHL2::USB
