#pragma once
// The layout of the Quillon Deckmate Q7 firmware image, as the controller's
// loader reads it. The updater itself never looks inside the image; the
// generator writes this layout and the tests check it.

#include <cstdint>

namespace BV::FWL::QuillonDeckmateQ7Layout {

// A length byte and that many bytes of the model's name, zero-padded to 32.
inline constexpr std::uint32_t kNameOffset = 0x000;
inline constexpr std::uint32_t kNameFieldSize = 32;
inline constexpr char kModelName[] = "DeckmateQ7";

// USB vendor id and normal-mode product id, each 16-bit big-endian.
inline constexpr std::uint32_t kIdsOffset = 0x020;

// 00, then major, minor and patch of the firmware version.
inline constexpr std::uint32_t kVersionOffset = 0x024;

// "USB" 01 "MCU" 01.
inline constexpr std::uint32_t kTagsOffset = 0x028;
inline constexpr std::uint8_t kTags[8] = {'U', 'S', 'B', 0x01, 'M', 'C', 'U', 0x01};

// The model's name, a space and the build tag, zero-padded to 16 bytes.
inline constexpr std::uint32_t kTextOffset = 0x030;
inline constexpr std::uint32_t kTextFieldSize = 16;
inline constexpr std::uint32_t kMaxBuildTagLength = kTextFieldSize - (sizeof kModelName - 1) - 1;

// 0xFF up to the program.
inline constexpr std::uint32_t kHeaderPaddingOffset = 0x040;

// The controller's program: its Cortex-M vector table first, then code; the
// rest of the area is free space (0xFF).
inline constexpr std::uint32_t kProgramOffset = 0x100;
// Where the loader places the program in the controller's address space, and
// the top of its RAM (the initial stack pointer).
inline constexpr std::uint32_t kProgramLoadAddress = 0x00004000;
inline constexpr std::uint32_t kInitialStackPointer = 0x20008000;
// 16 system exception entries and 32 interrupt entries.
inline constexpr std::uint32_t kVectorCount = 48;

// "MCU END" followed by 0xFF bytes up to the end of the image.
inline constexpr std::uint32_t kTrailerOffset = 0x5FFF0;
inline constexpr char kTrailer[] = "MCU END";

} // namespace BV::FWL::QuillonDeckmateQ7Layout
