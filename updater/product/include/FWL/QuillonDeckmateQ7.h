#pragma once
// The firmware image of the Quillon Deckmate Q7 that the updater carries. It is
// produced at build time (tools/fwimage) and linked into the program as
// read-only data; to the updater it is an opaque block of a fixed length,
// handed whole to the DFU client and never copied.

#include <cstdint>
#include <span>

namespace BV::FWL {

// Length of the image in bytes.
inline constexpr std::uint32_t kQuillonDeckmateQ7Size = 0x60000;

// The firmware version the image carries and the updater offers: 0.2.0.
inline constexpr int kQuillonDeckmateQ7VersionMajor = 0;
inline constexpr int kQuillonDeckmateQ7VersionMinor = 2;
inline constexpr int kQuillonDeckmateQ7VersionPatch = 0;
// The same as the controller reports it in bcdDevice (major, minor and patch in
// the high byte, the upper and the lower nibble of the low byte).
inline constexpr std::uint16_t kQuillonDeckmateQ7BCDVersion = (kQuillonDeckmateQ7VersionMajor << 8) |
                                                              (kQuillonDeckmateQ7VersionMinor << 4) |
                                                              kQuillonDeckmateQ7VersionPatch;

// The name under which the image is registered with bv::compiled_resources.
inline constexpr char kQuillonDeckmateQ7ResourceName[] = "FWL.QuillonDeckmateQ7";

// The image as linked into the program.
std::span<std::uint8_t const, kQuillonDeckmateQ7Size> QuillonDeckmateQ7();

} // namespace BV::FWL
