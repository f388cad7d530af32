// Writes the firmware image of the Quillon Deckmate Q7 that the updater links
// in: the header the controller's loader checks (name, USB ids, version, tags,
// text with the build tag), the program with its Cortex-M vector table, free
// space and the trailer. Run at build time:
//     qdq7-fwimage --output QuillonDeckmateQ7.bin --build-tag B020

#include "BHL2/KnownIDs.h"
#include "FWL/QuillonDeckmateQ7.h"
#include "FWL/QuillonDeckmateQ7Layout.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace L = BV::FWL::QuillonDeckmateQ7Layout;
using Bytes = std::vector<std::uint8_t>;

void put16BE(Bytes& image, std::uint32_t offset, std::uint16_t value)
{
    image[offset] = static_cast<std::uint8_t>(value >> 8);
    image[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void put16LE(Bytes& image, std::uint32_t offset, std::uint16_t value)
{
    image[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32LE(Bytes& image, std::uint32_t offset, std::uint32_t value)
{
    put16LE(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put16LE(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// The program: a vector table whose reset entry starts a counting loop and
// whose other handlers all park the core in an endless loop.
void writeProgram(Bytes& image)
{
    std::uint32_t const tableSize = L::kVectorCount * 4;
    std::uint32_t const resetCode = L::kProgramOffset + tableSize;
    std::uint32_t const defaultCode = resetCode + 8;
    auto address = [](std::uint32_t imageOffset) {
        // Thumb code: bit 0 of a handler address is set.
        return (L::kProgramLoadAddress + imageOffset - L::kProgramOffset) | 1u;
    };

    put32LE(image, L::kProgramOffset, L::kInitialStackPointer);
    for (std::uint32_t entry = 1; entry < L::kVectorCount; ++entry) {
        // Entries 7 to 10 and 13 are reserved by the architecture.
        bool const reserved = (entry >= 7 && entry <= 10) || entry == 13;
        std::uint32_t const value = reserved ? 0 : address(entry == 1 ? resetCode : defaultCode);
        put32LE(image, L::kProgramOffset + entry * 4, value);
    }
    // Reset: movs r0, #0; loop: adds r0, #1; b loop; (padding) nop
    put16LE(image, resetCode, 0x2000);
    put16LE(image, resetCode + 2, 0x3001);
    put16LE(image, resetCode + 4, 0xE7FD);
    put16LE(image, resetCode + 6, 0xBF00);
    // Every other exception: b .
    put16LE(image, defaultCode, 0xE7FE);
}

Bytes buildImage(std::string_view buildTag)
{
    Bytes image(BV::FWL::kQuillonDeckmateQ7Size, 0xFF);

    // The name field and the text field are zero-padded, the rest of the header
    // up to kHeaderPaddingOffset too.
    std::memset(&image[0], 0, L::kHeaderPaddingOffset);
    std::size_t const nameLength = sizeof L::kModelName - 1;
    image[L::kNameOffset] = static_cast<std::uint8_t>(nameLength);
    std::memcpy(&image[L::kNameOffset + 1], L::kModelName, nameLength);

    put16BE(image, L::kIdsOffset, BV::BHL2::kQuillonVendorID);
    put16BE(image, L::kIdsOffset + 2, BV::BHL2::kQuillonDeckmateQ7ProductID);

    image[L::kVersionOffset] = 0;
    image[L::kVersionOffset + 1] = BV::FWL::kQuillonDeckmateQ7VersionMajor;
    image[L::kVersionOffset + 2] = BV::FWL::kQuillonDeckmateQ7VersionMinor;
    image[L::kVersionOffset + 3] = BV::FWL::kQuillonDeckmateQ7VersionPatch;

    std::memcpy(&image[L::kTagsOffset], L::kTags, sizeof L::kTags);

    std::string const text = std::string(L::kModelName) + " " + std::string(buildTag);
    std::memcpy(&image[L::kTextOffset], text.data(), text.size());

    writeProgram(image);

    std::memcpy(&image[L::kTrailerOffset], L::kTrailer, sizeof L::kTrailer - 1);
    return image;
}

bool validBuildTag(std::string_view tag)
{
    if (tag.empty() || tag.size() > L::kMaxBuildTagLength)
        return false;
    for (char c : tag)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

// Writes beside the target and renames, so that an interrupted run never
// leaves a truncated image behind for the link step.
bool writeFile(std::string const& path, Bytes const& data)
{
    std::string const temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "qdq7-fwimage: cannot create %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "qdq7-fwimage: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int usage(int status)
{
    std::fprintf(status == 0 ? stdout : stderr,
                 "usage: qdq7-fwimage --output FILE [--build-tag TAG]\n"
                 "Writes the Quillon Deckmate Q7 firmware image (%u bytes, version %d.%d.%d).\n"
                 "TAG: 1 to %u printable characters without spaces (default B020).\n",
                 unsigned(BV::FWL::kQuillonDeckmateQ7Size), BV::FWL::kQuillonDeckmateQ7VersionMajor,
                 BV::FWL::kQuillonDeckmateQ7VersionMinor, BV::FWL::kQuillonDeckmateQ7VersionPatch,
                 unsigned(L::kMaxBuildTagLength));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string buildTag = "B020";
    for (int i = 1; i < argc; ++i) {
        std::string_view const arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return usage(0);
        if ((arg == "--output" || arg == "--build-tag") && i + 1 < argc) {
            (arg == "--output" ? output : buildTag) = argv[++i];
            continue;
        }
        std::fprintf(stderr, "qdq7-fwimage: unexpected argument \"%s\"\n", argv[i]);
        return usage(2);
    }
    if (output.empty())
        return usage(2);
    if (!validBuildTag(buildTag)) {
        std::fprintf(stderr, "qdq7-fwimage: unusable build tag \"%s\"\n", buildTag.c_str());
        return usage(2);
    }
    return writeFile(output, buildImage(buildTag)) ? 0 : 1;
}
