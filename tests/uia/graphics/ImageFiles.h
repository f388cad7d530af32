#pragma once
// Image files made by the tests themselves: PNG through libpng's writer, JPEG
// through libjpeg's, ICC profiles through Little CMS, and anything else
// through ImageMagick's `convert`.

#include "GP/MemoryStream.h"
#include "TempDir.h"
#include "UIA/Picture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace BV::UIA::test {

using Bytes = std::vector<std::uint8_t>;

struct PngSpec
{
    int width = 1, height = 1;
    int colourType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    Bytes rows;                        // packed rows as the file stores them
    std::vector<std::uint8_t> palette; // r, g, b triples
    std::vector<std::uint8_t> paletteAlpha;
    bool transparentColour = false; // tRNS for gray / RGB: the colour below
    std::uint16_t trnsRed = 0, trnsGreen = 0, trnsBlue = 0, trnsGray = 0;
    bool interlaced = false;
};
Bytes encodePng(PngSpec const& spec);

struct JpegSpec
{
    int width = 1, height = 1;
    int components = 3; // 1 gray, 3 RGB (stored as YCbCr), 4 CMYK (as given: Adobe files store inverted ink)
    Bytes samples;      // rows of width x components bytes
    std::vector<Bytes> app2; // APP2 marker payloads, in file order
    bool progressive = false;
};
Bytes encodeJpeg(JpegSpec const& spec);

// The profile split into count APP2 "ICC_PROFILE" payloads (sequence 1..count).
std::vector<Bytes> iccChunks(Bytes const& profile, int count);

// ICC profiles: sRGB with the red and green primaries exchanged; a gray
// profile; a CMYK profile whose conversion is the plain ink formula, with green
// and blue exchanged when asked.
Bytes swappedRgbProfile();
Bytes grayProfile();
Bytes cmykProfile(bool swapGreenBlue);

using testsupport::TempDir; // a fresh directory for the files of one test

// Runs ImageMagick's convert with the arguments (already quoted for the
// shell); true when it succeeded.
bool convert(std::string const& arguments);
Bytes readFile(std::filesystem::path const& path);

// A read-only stream over its own copy of the bytes.
class ByteStream : public GP::MemoryStream
{
public:
    explicit ByteStream(Bytes bytes) : m_bytes(std::move(bytes))
    {
        init(GP::IStorage::eRead, m_bytes.data(), m_bytes.size());
    }

private:
    Bytes m_bytes;
};

} // namespace BV::UIA::test
