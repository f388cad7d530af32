#pragma once
// The USB identity of the maker's devices. Kept in a header of its own, free of
// anything else, so that build tools (the firmware image generator) can read the
// same numbers as the library.

#include <cstdint>

namespace BV::BHL2 {

// The maker's USB vendor id.
inline constexpr std::uint16_t kQuillonVendorID = 0x2C7E;

// The Quillon Deckmate Q7 in its normal (application) mode; the lowest four bits
// are 0, as for every product of the maker.
inline constexpr std::uint16_t kQuillonDeckmateQ7ProductID = 0x1A70;

// A device enumerates in DFU mode as its normal-mode product id with the lowest
// four bits replaced by 2 ...
constexpr std::uint16_t dfuModeProductID(std::uint16_t productID) noexcept
{
    return static_cast<std::uint16_t>((productID & 0xFFF0) | 2);
}

// ... and a DFU-mode product id maps back by clearing those bits.
constexpr std::uint16_t appModeProductID(std::uint16_t productID) noexcept
{
    return static_cast<std::uint16_t>(productID & 0xFFF0);
}

} // namespace BV::BHL2
