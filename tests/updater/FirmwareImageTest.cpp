// The firmware image linked into the program: its length and the shape the
// controller's loader expects (the simulated controller accepting it is shown
// by the update tests).

#include "BHL2/KnownIDs.h"
#include "FWL/QuillonDeckmateQ7.h"
#include "FWL/QuillonDeckmateQ7Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace BV;
namespace L = FWL::QuillonDeckmateQ7Layout;

namespace {

// Assembles a little-endian 32-bit value, so bytes 00 00 00 20 give 0x20000000; p[3] is widened to
// 32 bits before its 24-bit shift because a uint8_t is promoted to a signed int, and a top byte of
// 0x80 or more would otherwise shift into the sign bit.
std::uint32_t le32(std::uint8_t const* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// std::all_of is true for an empty range, so a zero-length span passes.
bool allFF(std::span<std::uint8_t const> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

} // namespace

TEST(FirmwareImage, HeaderNamesTheControllerAndTheOfferedVersion)
{
    auto const image = FWL::QuillonDeckmateQ7();
    ASSERT_EQ(image.size(), 0x60000u);
    // image.data() is compared across two separate calls, which shows that both calls return views
    // of the same storage.
    EXPECT_EQ(image.data(), FWL::QuillonDeckmateQ7().data()) << "one block, never copied";

    // A length byte followed by that many name characters; the name fills bytes 1 to 10, and bytes
    // 11 to 31 must be zero up to the ids at 0x20.
    EXPECT_EQ(image[0], 10);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(&image[1]), 10), "DeckmateQ7");
    EXPECT_TRUE(std::all_of(&image[11], &image[32], [](std::uint8_t b) { return b == 0; }));

    // Both ids are stored high byte first.
    EXPECT_EQ((image[0x20] << 8) | image[0x21], BHL2::kQuillonVendorID);
    EXPECT_EQ((image[0x22] << 8) | image[0x23], BHL2::kQuillonDeckmateQ7ProductID);
    std::uint8_t const version[] = {0x00, 0x00, 0x02, 0x00};
    EXPECT_EQ(std::memcmp(&image[0x24], version, 4), 0) << "0.2.0, the version getDeviceInfo offers";
    // The header bytes and the BCD constant must name the same release; the upgrade logic formats
    // 0x0020 as "0.2.0".
    EXPECT_EQ(FWL::kQuillonDeckmateQ7BCDVersion, 0x0020);
    std::uint8_t const tags[] = {'U', 'S', 'B', 0x01, 'M', 'C', 'U', 0x01};
    EXPECT_EQ(std::memcmp(&image[0x28], tags, 8), 0);

    // strnlen caps the read at 16 bytes, so an unterminated text stays inside 0x30 to 0x3F.
    std::string const text(reinterpret_cast<char const*>(&image[0x30]),
                           strnlen(reinterpret_cast<char const*>(&image[0x30]), 16));
    EXPECT_TRUE(text.starts_with("DeckmateQ7 ")) << text;
    EXPECT_GT(text.size(), std::string("DeckmateQ7 ").size()) << "with a build tag";
    // 0x40 plus 0xC0 ends at 0x100, which is where the vector table begins.
    EXPECT_TRUE(allFF(image.subspan(0x40, 0xC0)));
}

TEST(FirmwareImage, ProgramStartsWithACortexMVectorTableAndEndsWithTheTrailer)
{
    auto const image = FWL::QuillonDeckmateQ7();
    std::uint8_t const* table = &image[0x100];
    std::uint32_t const stack = le32(table);
    // Entry 0 of a Cortex-M table is the initial stack pointer, so it is read here and skipped by
    // the loop below.
    EXPECT_EQ(stack & 0xE0000000u, 0x20000000u) << "the initial stack pointer lies in RAM";
    EXPECT_EQ(stack % 8, 0u);

    // Every handler is Thumb code inside the program, and its first
    // instruction is in the image (not free space).
    std::uint32_t const programEnd = L::kProgramLoadAddress + (L::kTrailerOffset - L::kProgramOffset);
    for (std::uint32_t entry = 1; entry < L::kVectorCount; ++entry) {
        std::uint32_t const handler = le32(table + entry * 4);
        if (handler == 0) {
            // Only the slots the Cortex-M table reserves (7 to 10 and 13) may hold zero.
            EXPECT_TRUE((entry >= 7 && entry <= 10) || entry == 13) << "entry " << entry;
            continue;
        }
        SCOPED_TRACE(entry);
        EXPECT_EQ(handler & 1u, 1u);
        // With the Thumb bit cleared, the address must lie past the table itself and before
        // programEnd.
        ASSERT_GE(handler & ~1u, L::kProgramLoadAddress + L::kVectorCount * 4);
        ASSERT_LT(handler & ~1u, programEnd);
        // Maps the address back to an image offset; a handler at load address plus 0x200 sits at
        // kProgramOffset plus 0x200.
        std::uint32_t const offset = (handler & ~1u) - L::kProgramLoadAddress + L::kProgramOffset;
        EXPECT_FALSE(image[offset] == 0xFF && image[offset + 1] == 0xFF);
    }
    // Entries 1 and 2 are reset and NMI.
    EXPECT_NE(le32(table + 4), le32(table + 8)) << "reset has a handler of its own";

    EXPECT_TRUE(allFF(image.subspan(0x1000, 0x5FFF0 - 0x1000))) << "free space";
    EXPECT_EQ(std::memcmp(&image[0x5FFF0], "MCU END", 7), 0);
    // 0x5FFF0 plus 7 bytes of "MCU END" is 0x5FFF7, and 9 more bytes of 0xFF end exactly at the
    // 0x60000 image size.
    EXPECT_TRUE(allFF(image.subspan(0x5FFF7, 9)));
}
