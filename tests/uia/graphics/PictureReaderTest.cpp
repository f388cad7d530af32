// The three readers and the property record, on files the tests write
// themselves (libpng, libjpeg, Little CMS, ImageMagick) and on broken ones.

#include "ImageFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>

namespace BV::UIA {
namespace {

using namespace test;
using Pixels = std::vector<std::uint32_t>;

Pixels pixelsOf(Picture const& p)
{
    // Copies width × height words from the start of the pixel buffer, treating rows as packed one
    // after another, so results compare with expected lists in reading order.
    return Pixels(p.getPixels(), p.getPixels() + std::size_t(p.getWidth()) * p.getHeight());
}

// Channel-wise distance of two words (alpha included).
int distance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Takes the largest absolute difference over the four bytes: 0xFF808080 against 0xFE828080
        // gives 2.
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return d;
}

void expectAllNear(Picture const& p, std::uint32_t expected, int tolerance)
{
    // An empty picture fails here rather than passing the loop with no pixels to check.
    ASSERT_TRUE(p.hasPixels());
    for (std::uint32_t v : pixelsOf(p)) {
        ASSERT_LE(distance(v, expected), tolerance) << std::hex << v << " vs " << expected;
    }
}

bool readAs(Bytes const& bytes, Picture& p,
            bool (Picture::*reader)(GP::Stream&, PictureProperties::eOrientation, bool),
            bool detectAlpha = true)
{
    ByteStream stream(bytes);
    // Every read uses vertical orientation, and detectAlpha defaults to true so most cases check
    // the alpha flag the reader sets.
    return (p.*reader)(stream, PictureProperties::kOrientationVertical, detectAlpha);
}

// ---- PNG ----

PngSpec png(int w, int h, int colourType, int bitDepth, Bytes rows)
{
    // Sets only size, colour type, bit depth and rows. Cases add transparency, palette or
    // interlacing afterwards.
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colourType = colourType;
    spec.bitDepth = bitDepth;
    spec.rows = std::move(rows);
    return spec;
}

TEST(PngReader, ColourTypesDepthsAndTransparency)
{
    struct Case
    {
        const char* name;
        PngSpec spec;
        Pixels expected;
        bool alphaChannel;
    };
    // Rows give R, G, B, A bytes, and the reader returns words with alpha on top: 255,0,0,255
    // reads as 0xFFFF0000 and 0,255,0,128 as 0x8000FF00.
    const PngSpec rgba = png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 255, 0, 255, 0, 128});
    PngSpec rgbTrns = png(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0, 0, 255, 0});
    rgbTrns.transparentColour = true;
    // The key's green is 255, matching the second pixel, which must read with alpha 0 while the
    // red one stays opaque.
    rgbTrns.trnsGreen = 255;
    PngSpec grayTrns = png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0x41});
    grayTrns.transparentColour = true;
    grayTrns.trnsGray = 0x40;
    PngSpec palette = png(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01});
    // The 4-bit indices 0 and 1 in the byte 0x01 pick red and blue, and the alpha list makes entry
    // 1 transparent.
    palette.palette = {255, 0, 0, 0, 0, 255};
    palette.paletteAlpha = {255, 0};
    PngSpec opaquePalette = png(1, 1, PNG_COLOR_TYPE_PALETTE, 8, {0});
    opaquePalette.palette = {1, 2, 3};
    // A transparent colour key leaves the alpha flag false, while real alpha and palette alpha set
    // it. 16-bit samples keep their high byte, so 0x1234, 0x5678, 0x9ABC give 0xFF12569A. The
    // 1-bit row 0xA0 reads white, black, white, then five black.
    const Case cases[] = {
        {"rgba", rgba, {0xFFFF0000, 0x8000FF00}, true},
        {"rgb with transparent colour", rgbTrns, {0xFFFF0000, 0x0000FF00}, false},
        {"gray", png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40}), {0xFF404040}, false},
        {"gray with transparent value", grayTrns, {0x00404040, 0xFF414141}, false},
        {"1-bit gray",
         png(8, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
         false},
        {"16-bit gray alpha",
         png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x80, 0x00, 0x40, 0x00}),
         {0x40808080},
         true},
        {"16-bit rgb",
         png(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
         {0xFF12569A},
         false},
        {"4-bit palette with alpha", palette, {0xFFFF0000, 0x000000FF}, true},
        {"opaque palette", opaquePalette, {0xFF010203}, false},
    };
    for (auto const& c : cases) {
        Picture p;
        ASSERT_TRUE(readAs(encodePng(c.spec), p, &Picture::readPNG)) << c.name;
        EXPECT_EQ(p.getWidth(), c.spec.width) << c.name;
        EXPECT_EQ(pixelsOf(p), c.expected) << c.name;
        EXPECT_EQ(p.hasAlphaChannel(), c.alphaChannel) << c.name;
    }
    Picture p;
    // The flag is set beforehand, so a false result shows the reader cleared it with detection
    // off.
    p.setAlphaChannel(true);
    ASSERT_TRUE(readAs(encodePng(rgba), p, &Picture::readPNG, false));
    EXPECT_FALSE(p.hasAlphaChannel()); // without detection it is always false
}

TEST(PngReader, InterlacedImages)
{
    PngSpec spec = png(9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, {});
    std::mt19937 random(3);
    Pixels expected;
    for (int i = 0; i < 9 * 7; ++i) {
        // Bytes go in as R, G, B, A taken from v, so each decoded word must equal v itself. Random
        // values make any misplaced interlace pass visible.
        const std::uint32_t v = random();
        spec.rows.insert(spec.rows.end(), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v),
                                           std::uint8_t(v >> 24)});
        expected.push_back(v);
    }
    spec.interlaced = true;
    Picture p;
    ASSERT_TRUE(readAs(encodePng(spec), p, &Picture::readPNG));
    EXPECT_EQ(pixelsOf(p), expected);
}

// A PNG that declares a size but holds no image data, with valid CRCs.
Bytes pngHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    // PNG signature, then chunks made of a big-endian length, the four-letter type, the data, and
    // a CRC-32 over type and data computed with zlib.
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, Bytes const& data) {
        auto put32 = [&](std::uint32_t v) {
            out.insert(out.end(),
                       {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
        };
        put32(std::uint32_t(data.size()));
        Bytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        put32(std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    };
    // IHDR data holds width and height big-endian, bit depth 8 and colour type 6 (RGBA), then
    // compression, filter and interlace 0. No IDAT chunk follows.
    chunk("IHDR", {std::uint8_t(w >> 24), std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w),
                   std::uint8_t(h >> 24), std::uint8_t(h >> 16), std::uint8_t(h >> 8), std::uint8_t(h), 8, 6,
                   0, 0, 0});
    chunk("IEND", {});
    return out;
}

TEST(PngReader, HugeDeclaredSizesAreRefusedBeforeAllocating)
{
    // Capacity must stay 0, so each size is rejected from the header alone. Even 20000 by 2, only
    // 160000 bytes, is turned down before any buffer exists.
    for (auto [w, h] :
         {std::pair{20000u, 2u}, std::pair{16000u, 16000u}, std::pair{0x7FFFFFFFu, 0x7FFFFFFFu}}) {
        Picture p;
        EXPECT_FALSE(readAs(pngHeaderOnly(w, h), p, &Picture::readPNG)) << w << "x" << h;
        EXPECT_EQ(p.getCapacity(), 0u) << w << "x" << h;
    }
    Picture p;
    EXPECT_FALSE(readAs(pngHeaderOnly(4, 4), p, &Picture::readPNG)); // no image data
}

// ---- JPEG ----

JpegSpec solid(int components, std::initializer_list<std::uint8_t> sample, int size = 16)
{
    // Repeats the sample tuple for each of size × size pixels, so its length must equal
    // components.
    JpegSpec spec;
    spec.width = spec.height = size;
    spec.components = components;
    for (int i = 0; i < size * size; ++i) {
        spec.samples.insert(spec.samples.end(), sample);
    }
    return spec;
}

TEST(JpegReader, ColourSpacesWithoutProfile)
{
    Picture p;
    p.setAlphaChannel(true);
    ASSERT_TRUE(readAs(encodeJpeg(solid(3, {255, 0, 0})), p, &Picture::readJPG, false));
    // JPEG is lossy, so each channel may differ by up to 4.
    expectAllNear(p, 0xFFFF0000, 4);
    EXPECT_TRUE(p.hasAlphaChannel()); // left alone without detection
    ASSERT_TRUE(readAs(encodeJpeg(solid(3, {20, 90, 200})), p, &Picture::readJPG));
    // 20, 90, 200 are 0x14, 0x5A, 0xC8 in hex. With detection on, an opaque JPEG clears the alpha
    // flag.
    expectAllNear(p, 0xFF145AC8, 4);
    EXPECT_FALSE(p.hasAlphaChannel());

    // Gray expands to equal channels.
    ASSERT_TRUE(readAs(encodeJpeg(solid(1, {0x80})), p, &Picture::readJPG));
    expectAllNear(p, 0xFF808080, 2);
    for (std::uint32_t v : pixelsOf(p)) {
        ASSERT_EQ(v & 0xFF, (v >> 8) & 0xFF);
        ASSERT_EQ(v & 0xFF, (v >> 16) & 0xFF);
    }

    // CMYK with the Adobe marker stores inverted ink: yellow ink is 255 255 0 255.
    ASSERT_TRUE(readAs(encodeJpeg(solid(4, {255, 255, 0, 255})), p, &Picture::readJPG));
    expectAllNear(p, 0xFFFFFF00, 4);
    // The expected values match channel = stored × K / 255: red gets 0 × 128 / 255 = 0, while
    // green and blue get 255 × 128 / 255 = 128, which is 0x80.
    ASSERT_TRUE(
        readAs(encodeJpeg(solid(4, {0, 255, 255, 128})), p, &Picture::readJPG)); // cyan ink, half black
    expectAllNear(p, 0xFF008080, 4);

    // Progressive files decode to the same picture.
    JpegSpec progressive = solid(3, {20, 90, 200});
    progressive.progressive = true;
    ASSERT_TRUE(readAs(encodeJpeg(progressive), p, &Picture::readJPG));
    expectAllNear(p, 0xFF145AC8, 4);
}

TEST(JpegReader, EmbeddedProfilesAreApplied)
{
    const Bytes swapped = swappedRgbProfile();
    Picture p;
    JpegSpec red = solid(3, {255, 0, 0});
    // A single APP2 chunk carries the whole profile. The tolerance of 40 is far wider than the 4
    // used without a profile.
    red.app2 = iccChunks(swapped, 1);
    ASSERT_TRUE(readAs(encodeJpeg(red), p, &Picture::readJPG));
    expectAllNear(p, 0xFF00FF00, 40); // "red" of this profile is green
    const Pixels single = pixelsOf(p);

    // Chunks are assembled in sequence order, whatever the file order.
    auto chunks = iccChunks(swapped, 3);
    // Three chunks in file order 2, 3, 1 must give exactly the pixels of the single-chunk file.
    red.app2 = {chunks[1], chunks[2], chunks[0]};
    ASSERT_TRUE(readAs(encodeJpeg(red), p, &Picture::readJPG));
    EXPECT_EQ(pixelsOf(p), single);

    // A missing chunk, or an unreadable profile, counts as no profile.
    red.app2 = {chunks[0], chunks[2]};
    ASSERT_TRUE(readAs(encodeJpeg(red), p, &Picture::readJPG));
    expectAllNear(p, 0xFFFF0000, 4);
    red.app2 = iccChunks(Bytes(300, 0x5A), 1);
    ASSERT_TRUE(readAs(encodeJpeg(red), p, &Picture::readJPG));
    expectAllNear(p, 0xFFFF0000, 4);

    // A profile for another colour space is refused.
    red.app2 = iccChunks(grayProfile(), 1);
    // These two cases return false rather than ignoring the profile: a gray profile on RGB data,
    // and an RGB profile on CMYK data.
    EXPECT_FALSE(readAs(encodeJpeg(red), p, &Picture::readJPG));
    JpegSpec cmyk = solid(4, {255, 255, 0, 255});
    cmyk.app2 = iccChunks(swapped, 1);
    EXPECT_FALSE(readAs(encodeJpeg(cmyk), p, &Picture::readJPG));

    // CMYK through its profile (here: the plain formula with green and blue
    // exchanged, so yellow ink shows magenta).
    cmyk.app2 = iccChunks(cmykProfile(false), 2);
    ASSERT_TRUE(readAs(encodeJpeg(cmyk), p, &Picture::readJPG));
    expectAllNear(p, 0xFFFFFF00, 12);
    cmyk.app2 = iccChunks(cmykProfile(true), 2);
    ASSERT_TRUE(readAs(encodeJpeg(cmyk), p, &Picture::readJPG));
    expectAllNear(p, 0xFFFF00FF, 12);
}

TEST(JpegReader, HugeDeclaredSizeAndTruncation)
{
    Bytes file = encodeJpeg(solid(3, {1, 2, 3}));
    Bytes huge = file;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        // After the two marker bytes come the length (2 bytes), precision (1), height (2) and
        // width (2), so height sits at i+5..i+6 and width at i+7..i+8.
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // SOF0: length, precision, height, width
            // Both become 0xEA60 = 60000, and the capacity check below shows the file is refused
            // before any pixels are allocated.
            huge[i + 5] = huge[i + 7] = 0xEA;
            huge[i + 6] = huge[i + 8] = 0x60;
            break;
        }
    }
    Picture p;
    EXPECT_FALSE(readAs(huge, p, &Picture::readJPG));
    EXPECT_EQ(p.getCapacity(), 0u);
    // Cutting one byte off the end, cutting half the file, and keeping only the first two bytes
    // must each make the read fail.
    for (std::size_t n : {file.size() - 1, file.size() / 2, std::size_t(2)}) {
        EXPECT_FALSE(readAs(Bytes(file.begin(), file.begin() + std::ptrdiff_t(n)), p, &Picture::readJPG))
            << n;
    }
}

// ---- TGA ----

Bytes tgaHeader(int type, int w, int h, int depth, int descriptor, int idLength = 0, int mapType = 0,
                int mapLength = 0, int mapDepth = 0)
{
    // The 18-byte TGA header with multi-byte fields little-endian: id length, colour-map type,
    // image type, map start (2), map length (2), map entry bits, x and y origin (2 each, here 0),
    // width, height, bits per pixel and descriptor.
    return {std::uint8_t(idLength),
            std::uint8_t(mapType),
            std::uint8_t(type),
            0,
            0,
            std::uint8_t(mapLength),
            std::uint8_t(mapLength >> 8),
            std::uint8_t(mapDepth),
            0,
            0,
            0,
            0,
            std::uint8_t(w),
            std::uint8_t(w >> 8),
            std::uint8_t(h),
            std::uint8_t(h >> 8),
            std::uint8_t(depth),
            std::uint8_t(descriptor)};
}

Bytes operator+(Bytes a, Bytes const& b)
{
    // Concatenates by value, so a header and its pixel data combine in one expression.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TgaReader, DepthsOrientationAndRunLength)
{
    struct Case
    {
        const char* name;
        Bytes file;
        Pixels expected;
        bool alphaChannel;
    };
    // Pixel bytes are stored blue, green, red, then alpha, the reverse of the expected 0xAARRGGBB
    // words. Descriptor bit 0x20 makes rows run top-down. Without it the first stored row is the
    // bottom one, which is why the first case lists bytes 7..12 first.
    const Bytes b = {0xFF, 0, 0}, g = {0, 0xFF, 0}, r = {0, 0, 0xFF}; // blue, green, red in file order
    // RLE packet 0x83 is a run of 4 and 0x01 two raw pixels. The pixels r r r r g b fill rows r r
    // r and r g b, with the run crossing a row end, and bottom-up order puts r g b on top. 16-bit
    // 5-bit channels scale by 8, so red 31 reads as 0xF8, and the zero word becomes fully
    // transparent. Opaque-only files end with the alpha flag false.
    const Case cases[] = {
        {"32-bit bottom-up",
         tgaHeader(2, 2, 2, 32, 8) + Bytes{1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF},
         {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0x80060504},
         true},
        {"32-bit top-down",
         tgaHeader(2, 2, 1, 32, 0x28) + Bytes{1, 2, 3, 0xFF, 4, 5, 6, 0xFF},
         {0xFF030201, 0xFF060504},
         false},
        {"24-bit", tgaHeader(2, 1, 2, 24, 0) + r + b, {0xFF0000FF, 0xFFFF0000}, false},
        {"24-bit run-length across rows",
         tgaHeader(10, 3, 2, 24, 0) + Bytes{0x83} + r + Bytes{0x01} + g + b,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000},
         false},
        {"32-bit run-length",
         tgaHeader(10, 3, 1, 32, 0x20) + Bytes{0x00, 1, 2, 3, 0x40, 0x81, 4, 5, 6, 0xFF},
         {0x40030201, 0xFF060504, 0xFF060504},
         true},
        {"16-bit with transparent zero",
         tgaHeader(2, 4, 1, 16, 0x20) + Bytes{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0},
         {0xFFF80000, 0xFF00F800, 0xFF0000F8, 0x00000000},
         true},
        {"id field and colour map skipped",
         tgaHeader(2, 1, 1, 24, 0, 5, 1, 2, 24) + Bytes{'i', 'm', 'a', 'g', 'e'} + Bytes(6, 0xEE) + g,
         {0xFF00FF00},
         false},
    };
    for (auto const& c : cases) {
        Picture p;
        // Every case starts with the alpha flag set, so the false expectations show the reader
        // clearing it when no pixel is transparent.
        p.setAlphaChannel(true);
        ASSERT_TRUE(readAs(c.file, p, &Picture::readTGA)) << c.name;
        EXPECT_EQ(pixelsOf(p), c.expected) << c.name;
        EXPECT_EQ(p.hasAlphaChannel(), c.alphaChannel) << c.name;
    }

    // TGA is little-endian whatever order the stream was given.
    ByteStream stream(cases[0].file);
    // The stream is switched to big-endian, yet the header must still decode as little-endian and
    // give case 0's pixels.
    stream.setByteOrder(GP::Endian::eBigEndian);
    Picture p;
    ASSERT_TRUE(p.readTGA(stream, PictureProperties::kOrientationVertical, true));
    EXPECT_EQ(pixelsOf(p), cases[0].expected);
}

TEST(TgaReader, RefusedFiles)
{
    // Each file breaks one rule: colour-mapped type, 8-bit true colour, width 0, 4 of 8 data
    // bytes, a run of 3 into 2 pixels, one raw pixel for 2, 65535 squared pixels, packets far
    // short of 16000 × 2000, and 5 of 18 header bytes.
    const Bytes cases[] = {
        tgaHeader(1, 1, 1, 8, 0) + Bytes{0},                 // colour-mapped
        tgaHeader(2, 1, 1, 8, 0) + Bytes{0},                 // 8 bits
        tgaHeader(2, 0, 1, 32, 0),                           // no pixels
        tgaHeader(2, 2, 1, 32, 0) + Bytes{1, 2, 3, 4},       // short data
        tgaHeader(10, 2, 1, 24, 0) + Bytes{0x82, 1, 2, 3},   // run beyond the image
        tgaHeader(10, 2, 1, 24, 0) + Bytes{0x00, 1, 2, 3},   // packets end early
        tgaHeader(2, 65535, 65535, 32, 0) + Bytes(64, 0),    // huge
        tgaHeader(10, 16000, 2000, 32, 0) + Bytes(64, 0x7F), // far too little for its size
        Bytes{0, 0, 2, 0, 0},                                // short header
    };
    for (Bytes const& file : cases) {
        Picture p;
        EXPECT_FALSE(readAs(file, p, &Picture::readTGA));
        // The 64-byte limit rules out any buffer sized from the declared dimensions, such as 65535
        // × 65535 × 4 bytes.
        EXPECT_LT(p.getCapacity(), 64u); // nothing large allocated
    }
}

// ---- files of another writer ----

TEST(PictureReaders, FilesWrittenByImageMagick)
{
    TempDir dir;
    // Runs ImageMagick's convert with the given arguments, writing into the temporary directory,
    // and returns the resulting file's bytes.
    auto make = [&](std::string const& name, std::string const& arguments) {
        EXPECT_TRUE(convert(arguments + " '" + (dir / name).string() + "'")) << name;
        return readFile(dir / name);
    };
    Picture p;
    // readDetect chooses the reader from the content, and 0.5 alpha must come back as 0x80 within
    // 1.
    ASSERT_TRUE(readAs(make("half.png", "-size 3x2 xc:'rgba(255,0,0,0.5)'"), p, &Picture::readDetect));
    expectAllNear(p, 0x80FF0000, 1);
    EXPECT_TRUE(p.hasAlphaChannel());
    ASSERT_TRUE(readAs(make("rgb.jpg", "-size 16x16 xc:'#3366CC'"), p, &Picture::readDetect));
    expectAllNear(p, 0xFF3366CC, 4);
    ASSERT_TRUE(
        readAs(make("gray.jpg", "-size 16x16 xc:'#808080' -colorspace Gray"), p, &Picture::readDetect));
    expectAllNear(p, 0xFF808080, 2);
    ASSERT_TRUE(
        readAs(make("cmyk.jpg", "-size 16x16 xc:'#3366CC' -colorspace CMYK"), p, &Picture::readDetect));
    // This CMYK JPEG gets a tolerance of 6, wider than the 4 for RGB.
    expectAllNear(p, 0xFF3366CC, 6);
    for (const char* compression : {"None", "RLE"}) {
        const std::string name = std::string("column-") + compression + ".tga";
        // -append stacks red over blue, so with TopLeft orientation the 2 by 2 result must read
        // red, red, blue, blue for both raw and RLE files.
        ASSERT_TRUE(readAs(
            make(name,
                 std::string("-size 2x1 xc:red xc:blue -append -type TrueColor -orient TopLeft -compress ") +
                     compression),
            p, &Picture::readDetect))
            << compression;
        EXPECT_EQ(pixelsOf(p), (Pixels{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF})) << compression;
        const std::string alphaName = std::string("alpha-") + compression + ".tga";
        ASSERT_TRUE(
            readAs(make(alphaName, std::string("-size 3x3 xc:'rgba(0,0,255,0.5)' -compress ") + compression),
                   p, &Picture::readDetect))
            << compression;
        expectAllNear(p, 0x800000FF, 1);
        EXPECT_TRUE(p.hasAlphaChannel());
    }
}

// ---- detection and broken input ----

std::vector<Bytes> sampleFiles()
{
    // Five files for detection and damage tests: an interlaced PNG, a JPEG with a two-chunk
    // profile, a progressive gray JPEG, an RLE TGA whose packet 0x8E is one run of 15 pixels
    // (exactly 5 × 3), and a raw top-down 2 by 2 TGA.
    PngSpec interlaced = png(5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(5 * 4 * 4, 0x99));
    interlaced.interlaced = true;
    JpegSpec jpeg = solid(3, {10, 20, 30}, 24);
    jpeg.app2 = iccChunks(swappedRgbProfile(), 2);
    JpegSpec progressive = solid(1, {99}, 20);
    progressive.progressive = true;
    return {encodePng(interlaced), encodeJpeg(jpeg), encodeJpeg(progressive),
            tgaHeader(10, 5, 3, 32, 0) + Bytes{0x8E, 1, 2, 3, 4},
            tgaHeader(2, 2, 2, 24, 0x20) + Bytes(12, 0x42)};
}

TEST(PictureReaders, DetectionStartsWhereTheStreamStands)
{
    for (Bytes const& file : sampleFiles()) {
        // Three junk bytes go in front and the stream is placed after them, so readDetect must
        // work from the current position rather than byte 0.
        const Bytes prefixed = Bytes{'x', 'y', 'z'} + file;
        ByteStream stream(prefixed);
        ASSERT_TRUE(stream.seek64(3, GP::IStorage::eSeekSet));
        Picture detected, direct;
        ASSERT_TRUE(detected.readDetect(stream, PictureProperties::kOrientationVertical, true));
        // Tries each reader in turn, and the first that accepts the file gives the reference
        // pixels.
        ASSERT_TRUE(readAs(file, direct, &Picture::readPNG) || readAs(file, direct, &Picture::readJPG) ||
                    readAs(file, direct, &Picture::readTGA));
        EXPECT_EQ(pixelsOf(detected), pixelsOf(direct));
    }
    Picture p;
    // Neither bytes of no known format nor an empty stream may be read.
    EXPECT_FALSE(readAs(Bytes(100, 0x33), p, &Picture::readDetect));
    EXPECT_FALSE(readAs(Bytes(), p, &Picture::readDetect));
}

TEST(PictureReaders, TruncatedAndCorruptFilesFailCleanly)
{
    std::mt19937 random(11);
    for (Bytes const& file : sampleFiles()) {
        // Every proper prefix, from 0 bytes up to one short of the whole file, must fail.
        for (std::size_t n = 0; n < file.size(); ++n) {
            Picture p;
            EXPECT_FALSE(
                readAs(Bytes(file.begin(), file.begin() + std::ptrdiff_t(n)), p, &Picture::readDetect))
                << "prefix " << n << " of " << file.size();
        }
        for (int i = 0; i < 300; ++i) {
            Bytes broken = file;
            // Changes 1 to 4 random bytes per try, cycling with i % 4.
            for (int k = 0; k < 1 + i % 4; ++k) {
                broken[random() % broken.size()] = std::uint8_t(random());
            }
            Picture p;
            (void)readAs(broken, p, &Picture::readDetect); // any answer, but no crash
        }
    }
}

// ---- properties ----

class CountingPicture : public Picture
{
public:
    // Counts each change notification so the tests can check how often setters and read report.
    void propertiesChanged() override { ++changes; }
    int changes = 0;
};

TEST(PictureProperties, VersionOneRecord)
{
    CountingPicture a;
    a.setAlphaChannel(true);
    a.setHorizontalAnimation(true);
    a.setNumAnimations(7);
    a.setVertResizable(true);
    a.setHorzResizable(true);
    a.setVertResizable(false);
    a.setFixedTop(1);
    a.setFixedBottom(-2);
    a.setFixedLeft(3);
    a.setFixedRight(4);
    // Ten setter calls give ten notifications, including the two for the vertical flag being set
    // and then cleared.
    EXPECT_EQ(a.changes, 10);
    // Only the horizontal flag is left set, and it reads back as 2.
    EXPECT_EQ(a.getResizableFlags(), 2u);

    GP::MemoryStream out;
    out.initGrowing();
    ASSERT_TRUE(a.write(out));
    const Bytes expected = {1, 0, 0, 0, 1,    2,    0,    0,    0, 7, 0, 0, 0, 2, 0, 0, 0,
                            1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0};
    // The write position must end exactly at the 33 bytes of the record.
    ASSERT_EQ(out.getPos64(), std::int64_t(expected.size()));
    EXPECT_EQ(Bytes(out.storage().data(), out.storage().data() + expected.size()), expected);

    CountingPicture b;
    ByteStream in(expected);
    ASSERT_TRUE(b.read(in));
    // Reading a whole record notifies once, not once per field.
    EXPECT_EQ(b.changes, 1);
    EXPECT_TRUE(static_cast<PictureProperties const&>(b) == static_cast<PictureProperties const&>(a));

    // Big-endian round trip.
    GP::MemoryStream big;
    big.initGrowing();
    big.setByteOrder(GP::Endian::eBigEndian);
    ASSERT_TRUE(a.write(big));
    // With the stream big-endian, the leading 32-bit 1 puts its 1 in byte 3.
    EXPECT_EQ(big.storage().data()[3], 1);
    ASSERT_TRUE(big.seek64(0, GP::IStorage::eSeekSet));
    CountingPicture c;
    ASSERT_TRUE(c.read(big));
    EXPECT_TRUE(static_cast<PictureProperties const&>(c) == static_cast<PictureProperties const&>(a));

    // A short record is refused and changes nothing.
    CountingPicture d;
    ByteStream shortRecord(Bytes(expected.begin(), expected.begin() + 20));
    // Twenty bytes end inside the record, so read fails with no notification and the properties
    // stay at their defaults.
    EXPECT_FALSE(d.read(shortRecord));
    EXPECT_EQ(d.changes, 0);
    EXPECT_TRUE(static_cast<PictureProperties const&>(d) == PictureProperties());
}

} // namespace
} // namespace BV::UIA
