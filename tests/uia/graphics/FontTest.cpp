// Fonts with DejaVu Sans (the linked default font, "TTFd" 1). Its metrics at
// 12 px: units per em 2048, bounding box y -948..2524, underline -85 / 90
// units; so height 20, ascent 15, underline 0 / 1. At 24 px: 41, 30, -1 / 2.
// Unhinted advances at 12 px (1/64 px): A 525, V 525, i 213, space 244, W 759.

#include "UIA/Font.h"
#include "GP/FileStream.h"
#include "GP/MemoryStream.h"
#include "UIA/Picture.h"
#include "UIA/ResourceFacade.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace BV::UIA {
namespace {

// Resource 1 with no file name selects the linked default font; the style byte takes Font's style
// flags such as kFontUnderline or kFontHinting.
Font::CreateData defaultFont(int size = 12, std::uint8_t style = 0)
{
    return {"", 1, size, style, nullptr};
}

std::vector<std::uint8_t> fontFileBytes()
{
    // Reads the whole test font file; if it cannot be opened the iterator pair is empty, and so is
    // the vector.
    std::ifstream in(QDQ7_TEST_FONT, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Font, DefaultFontMetrics)
{
    Font font(defaultFont());
    ASSERT_TRUE(font.hasRenderCache());
    // Height 20 is the bounding box 948 + 2524 = 3472 units times 12 / 2048 = 20.3, and ascent 15
    // is 2524 × 12 / 2048 = 14.8; these values round to 20 and 15.
    EXPECT_EQ(font.getCharHeight(), 20);
    EXPECT_EQ(font.getAscent(), 15);
    EXPECT_EQ(font.getRenderCache()->getUnderlinePosition(), 0);
    EXPECT_EQ(font.getRenderCache()->getUnderlineThickness(), 1);
    // At 24 px the same ratios give 40.7 and 29.6, hence 41 and 30.
    Font big(defaultFont(24));
    EXPECT_EQ(big.getCharHeight(), 41);
    EXPECT_EQ(big.getAscent(), 30);
    EXPECT_EQ(big.getRenderCache()->getUnderlinePosition(), -1);
    EXPECT_EQ(big.getRenderCache()->getUnderlineThickness(), 2);
}

TEST(Font, StringWidths)
{
    Font font(defaultFont());
    // Each term is one advance from the unhinted widths in 1/64 px: 525 / 64 = 8.2 for A and V,
    // 213 / 64 = 3.3 for i, 244 / 64 = 3.8 for the space and 759 / 64 = 11.9 for W.
    EXPECT_EQ(font.getStringWidth("AVi W"), 8 + 8 + 3 + 4 + 12);
    // The second argument is a byte count, so only "AV" is measured.
    EXPECT_EQ(font.getStringWidth("AVi", 2), 16);
    EXPECT_EQ(font.getStringWidth("AV\nWWW"), 16); // the first line
    // The multiline width is that of the widest line: three W at 759 / 64 px each make 35.6,
    // reported as 36.
    EXPECT_EQ(font.getStringWidthMultiline("AV\nWWW"), 36);
    EXPECT_EQ(font.getStringWidth(""), 0);
    // e + combining acute is measured as the composed character.
    EXPECT_EQ(font.getStringWidth("e\xCC\x81"), font.getStringWidth("\xC3\xA9"));
    // The precomposed two-byte character is 7 px wide.
    EXPECT_EQ(font.getStringWidth("\xC3\xA9"), 7);
    // Three bytes cover exactly the e and its two-byte combining mark, so V is left out; a fourth
    // byte brings in V's 8 px.
    EXPECT_EQ(font.getStringWidth("e\xCC\x81V", 3), 7);
    EXPECT_EQ(font.getStringWidth("e\xCC\x81V", 4), 7 + 8);
    // A byte count ends the text there: nothing after it is read (a buffer
    // without terminating NUL; the address sanitizer sees any read beyond).
    const std::unique_ptr<char[]> unterminated(new char[2]{'A', 'V'});
    EXPECT_EQ(font.getStringWidth(unterminated.get(), 2), 16);
    // One byte stops before V, leaving A's 8 px.
    EXPECT_EQ(font.getStringWidth(unterminated.get(), 1), 8);
}

TEST(Font, CharPositions)
{
    Font font(defaultFont());
    // Each case gives the index returned for the text at pixel x under each of the three rounding
    // modes.
    struct Case
    {
        const char* text;
        int x;
        int down, nearest, up;
    };
    // With A and V 8 px wide and i 3 px, the boundaries lie at 8, 16 and 19: x = 4 still rounds to
    // 0, x = 5 rounds to 1, and x = 8 already counts as past A. Past the end, the text length 3
    // comes back; for "A\nV" the search ends at the newline, index 1. In the last three cases the
    // 7 px two-byte character makes the next index 2, so the results are byte offsets and never
    // fall inside a character.
    const Case cases[] = {
        {"AVi", 0, 0, 0, 0},
        {"AVi", 4, 0, 0, 1},
        {"AVi", 5, 0, 1, 1},
        {"AVi", 8, 1, 1, 2},
        {"AVi", 17, 2, 2, 3},
        {"AVi", 100, 3, 3, 3},
        {"A\nV", 100, 1, 1, 1},
        {"\xC3\xA9"
         "A",
         3, 0, 0, 2},
        {"\xC3\xA9"
         "A",
         4, 0, 2, 2},
        {"\xC3\xA9"
         "A",
         7, 2, 2, 3},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(font.getCharPos(c.text, c.x, Font::kRoundDown), c.down) << c.text << " at " << c.x;
        EXPECT_EQ(font.getCharPos(c.text, c.x, Font::kRoundNearest), c.nearest) << c.text << " at " << c.x;
        EXPECT_EQ(font.getCharPos(c.text, c.x, Font::kRoundUp), c.up) << c.text << " at " << c.x;
    }
}

TEST(Font, HorizontalAlignmentOffset)
{
    Font font(defaultFont());
    // "AV" is 16 px wide: right alignment in 30 px leaves 30 - 16 = 14, and centring leaves half
    // of that, 7.
    EXPECT_EQ(font.getHorizontalAlignmentOffset("AV", Font::kAlignLeft, 30), 0);
    EXPECT_EQ(font.getHorizontalAlignmentOffset("AV", Font::kAlignRight, 30), 14);
    EXPECT_EQ(font.getHorizontalAlignmentOffset("AV", Font::kAlignCenter, 30), 7);
    EXPECT_EQ(font.getHorizontalAlignmentOffset("AV", Font::kAlignRight, 16), 0); // fills it
    // Only the first line counts: 17 - 16 = 1, although the second line is wider than the box.
    EXPECT_EQ(font.getHorizontalAlignmentOffset("AV\nWWWWW", Font::kAlignRight, 17), 1);
}

TEST(Font, GlyphCoverageArithmetic)
{
    // A one-row glyph of six coverage values, drawn at x 0 with baseline 1, so that top 1 puts the
    // row at y 0.
    DETAIL::FTCharBitmap glyph;
    glyph.advance = 4 * 64;
    glyph.top = 1;
    glyph.width = 6;
    glyph.rows = 1;
    glyph.pitch = 6;
    glyph.bitmap = {255, 128, 1, 0, 64, 200};
    Font font; // no render cache needed for coverage
    // Draws the glyph on a fresh 6 × 1 picture of the given background, optionally clipped, and
    // returns its six pixels.
    auto row = [&](std::uint32_t background, std::uint32_t colour, GP::Rect const* clip = nullptr) {
        Picture p;
        EXPECT_TRUE(p.setSize(6, 1));
        p.clear(background);
        if (clip) {
            p.setClipRect(*clip);
        }
        font.renderChar(p, 0, 1, glyph, colour);
        return std::vector<std::uint32_t>(p.getPixels(), p.getPixels() + 6);
    };
    using Row = std::vector<std::uint32_t>;
    // Opaque black on white: the weight is coverage × alpha / 255 out of 256, so coverage 128
    // gives 255 × 128 >> 8 = 127 and coverage 200 gives 255 × 56 >> 8 = 55 in each channel.
    EXPECT_EQ(row(0xFFFFFFFF, 0xFF000000),
              (Row{0xFF000000, 0xFF7F7F7F, 0xFFFEFEFE, 0xFFFFFFFF, 0xFFBFBFBF, 0xFF373737}));
    // On transparent black the alpha becomes the weight itself, 0 + 128 = 0x80 for coverage 128,
    // while full coverage reaches only 255 × 255 >> 8 = 254 in red.
    EXPECT_EQ(row(0x00000000, 0xFFFF0000),
              (Row{0xFFFE0000, 0x807F0000, 0x01000000, 0x00000000, 0x403F0000, 0xC8C70000}));
    // Alpha 128: coverage 1 weighs less than one 255th and changes nothing.
    EXPECT_EQ(row(0xFFFFFFFF, 0x80000000),
              (Row{0xFF7F7F7F, 0xFFBFBFBF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFDFDFDF, 0xFF9B9B9B}));
    // Colour alpha 0 makes every weight 0, leaving the background.
    EXPECT_EQ(row(0xFFFFFFFF, 0x00000000), Row(6, 0xFFFFFFFF));
    // The clip keeps columns 2 and 3 only, so just the coverage 1 at column 2 leaves a trace.
    const GP::Rect clip(2, 0, 4, 1);
    EXPECT_EQ(row(0xFFFFFFFF, 0xFF000000, &clip),
              (Row{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(Font, Underline)
{
    // At 24 px the underline sits at position -1 with thickness 2.
    Font font(defaultFont(24, Font::kFontUnderline));
    ASSERT_TRUE(font.isUnderline());
    DETAIL::FTCharBitmap space;
    space.advance = 3 * 64;
    Picture p;
    ASSERT_TRUE(p.setSize(6, 9));
    p.clear(0);
    // A glyph without a bitmap still gets its underline over its 3 px advance.
    font.renderChar(p, 1, 5, space, 0xFF00FF00); // underline at 5 + 1, 2 rows, 3 columns
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The underline covers rows 6 and 7, that is baseline 5 minus position -1, and columns
            // 1 to 3, from the start x over the advance.
            const bool inside = y >= 6 && y < 8 && x >= 1 && x < 4;
            EXPECT_EQ(p.getPixel(x, y), inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    }
}

// Rows and columns that received ink.
struct Ink
{
    std::vector<int> rows;
    // These start values survive when nothing is inked: minX stays INT32_MAX and maxX stays -1.
    int minX = INT32_MAX, maxX = -1;
};

// Any nonzero word counts as ink, so pictures must start cleared to 0.
Ink inkOf(Picture const& p)
{
    Ink ink;
    for (int y = 0; y < p.getHeight(); ++y) {
        bool any = false;
        for (int x = 0; x < p.getWidth(); ++x) {
            if (p.getPixel(x, y) != 0) {
                any = true;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
            }
        }
        if (any) {
            ink.rows.push_back(y);
        }
    }
    return ink;
}

// Gives the inked rows expected for one capital A per listed baseline, in increasing order, as
// inkOf reports them.
std::vector<int> rowsOf(std::initializer_list<int> baselines)
{
    std::vector<int> rows; // the capital A covers the 9 rows above its baseline
    for (int b : baselines) {
        for (int y = b - 9; y < b; ++y) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(Font, MultilineLayoutAndAlignment)
{
    Font font(defaultFont());
    struct Case
    {
        Font::eAlignment alignment;
        std::vector<int> rows;
        int minX, maxX;
    };
    // Three lines, spacing 2, height 20: a block of 64 rows in 100.
    const Case cases[] = {
        {Font::kAlignCenter, rowsOf({33, 55, 77}), 26, 34},
        {Font::kAlignTop | Font::kAlignLeft, rowsOf({15, 37, 59}), 0, 8},
        {Font::kAlignBottom | Font::kAlignRight, rowsOf({51, 73, 95}), 52, 60},
    };
    // Baselines follow from ascent 15 and 22 px per line. Centred, the block starts at (100 - 64)
    // / 2 = 18, so 33, 55, 77; at the top they are 15, 37, 59; at the bottom the block starts at
    // 36, so 51, 73, 95. Horizontally the 8 px A lands from 26 in the middle of 60 px, and from 52
    // on the right.
    for (auto const& c : cases) {
        Picture p;
        ASSERT_TRUE(p.setSize(61, 100));
        p.clear(0);
        font.renderTextMultiline(p, {0, 0, 60, 100}, "A\nA\nA", 0xFF000000, c.alignment, 2);
        const Ink ink = inkOf(p);
        EXPECT_EQ(ink.rows, c.rows) << c.alignment;
        EXPECT_GE(ink.minX, c.minX) << c.alignment;
        EXPECT_LE(ink.maxX, c.maxX) << c.alignment;
        EXPECT_LE(ink.maxX - ink.minX, 8);
    }
}

TEST(Font, MultilineClipsToTheRectangleAndRestoresTheClip)
{
    Font font(defaultFont());
    Picture p;
    ASSERT_TRUE(p.setSize(100, 100));
    p.clear(0);
    p.setClipRect({0, 0, 90, 90});
    const GP::Rect rect(10, 10, 30, 40);
    // Seven W per line at about 12 px each overflow the 20 px wide rectangle, so all ink must stay
    // within columns 10 to 29 and rows 10 to 39, the right and bottom edges being exclusive.
    font.renderTextMultiline(p, rect, "WWWWWWW\nWWWWWWW\nWWWWWWW", 0xFF000000,
                             Font::kAlignTop | Font::kAlignLeft, 0);
    EXPECT_EQ(p.getClipRect(), GP::Rect(0, 0, 90, 90));
    EXPECT_TRUE(p.isClipActive());
    const Ink ink = inkOf(p);
    ASSERT_FALSE(ink.rows.empty());
    EXPECT_GE(ink.rows.front(), 10);
    EXPECT_LT(ink.rows.back(), 40);
    EXPECT_EQ(ink.minX, 10);
    EXPECT_EQ(ink.maxX, 29);

    // Nothing without colour, text or room, and nothing from a font without cache.
    Picture q;
    ASSERT_TRUE(q.setSize(20, 20));
    q.clear(0);
    font.renderTextMultiline(q, {0, 0, 20, 20}, "A", 0x00FFFFFF, Font::kAlignCenter, 0);
    font.renderTextMultiline(q, {0, 0, 20, 20}, "", 0xFF000000, Font::kAlignCenter, 0);
    // Left equals right here, so the rectangle has no width.
    font.renderTextMultiline(q, {5, 5, 5, 20}, "A", 0xFF000000, Font::kAlignCenter, 0);
    Font().renderTextMultiline(q, {0, 0, 20, 20}, "A", 0xFF000000, Font::kAlignCenter, 0);
    EXPECT_TRUE(inkOf(q).rows.empty());
    // None of the calls leaves its clip set on a picture that had none.
    EXPECT_FALSE(q.isClipActive());
}

TEST(Font, BackingScaleSelectsSharedRenderCaches)
{
    Font font(defaultFont());
    // Fonts with equal creation data get the same cache object, compared by address.
    DETAIL::FTRenderCache* normal = font.getRenderCache();
    Font same(defaultFont());
    EXPECT_EQ(same.getRenderCache(), normal); // shared between fonts
    // Scale 2 switches to the 24 px cache, so height and widths become those of the 24 px font:
    // 41, and 16 for A.
    font.setBackingScaleFactor(2.0f);
    ASSERT_NE(font.getRenderCache(), nullptr);
    EXPECT_NE(font.getRenderCache(), normal);
    EXPECT_EQ(font.getRenderCache()->getKey().pixelSize, 24);
    EXPECT_EQ(font.getCharHeight(), 41);
    EXPECT_EQ(font.getStringWidth("A"), 16);
    // Going back to scale 1 returns the very cache from before rather than a new one.
    font.setBackingScaleFactor(1.0f);
    EXPECT_EQ(font.getRenderCache(), normal); // reused
    EXPECT_EQ(font.getCharHeight(), 20);
    // Hinting gives a 12 px font a cache of its own, and there the i sits one row lower: top 9
    // against 10.
    Font hinted(defaultFont(12, Font::kFontHinting));
    EXPECT_NE(hinted.getRenderCache(), normal);
    EXPECT_EQ(hinted.getRenderCache()->getCharBitmap(U'i')->top, 9);
    EXPECT_EQ(normal->getCharBitmap(U'i')->top, 10);
}

TEST(Font, GlyphsAreRenderedOnce)
{
    Font font(defaultFont(13));
    DETAIL::FTRenderCache* cache = font.getRenderCache();
    // The cache may be shared, so the glyph count is taken relative to its state now.
    const std::size_t before = cache->getGlyphCount();
    font.getStringWidth("QQQ");
    font.getStringWidth("Q");
    // Four Q measurements add one glyph: each character is rendered once and kept.
    EXPECT_EQ(cache->getGlyphCount(), before + 1);
    // Repeated lookups return the same bitmap pointer.
    EXPECT_EQ(cache->getCharBitmap(U'Q'), cache->getCharBitmap(U'Q'));
}

TEST(Font, FontFilesFromStreamsAndResources)
{
    GP::FileStream file;
    ASSERT_TRUE(file.open(QDQ7_TEST_FONT, GP::IStorage::eRead));
    Font fromFile(file, {"DejaVuSans.ttf", 0, 12, 0, nullptr});
    ASSERT_TRUE(fromFile.hasRenderCache());
    // The same widths as the linked font: 8 + 8 + 3 + 4 + 12 = 35.
    EXPECT_EQ(fromFile.getStringWidth("AVi W"), 35);
    EXPECT_FALSE(fromFile.create(file, {"DejaVuSans.ttf", 0, 12, 0, nullptr})); // already made

    // Registering the file bytes as resource 9 of type "TTFd" makes them loadable by id, like the
    // linked font.
    ResourceFacade::registerResource("TTFd", 9, fontFileBytes());
    Font registered({"", 9, 12, 0, nullptr});
    ASSERT_TRUE(registered.hasRenderCache());
    EXPECT_EQ(registered.getCharHeight(), 20);
    ResourceFacade::clearResourceMap();
    EXPECT_FALSE(Font({"", 9, 14, 0, nullptr}).hasRenderCache()); // the resource is gone
}

TEST(Font, FailuresLeaveAFontWithoutRenderCache)
{
    // 5000 identical bytes are not a font file, so creation fails and leaves the font without a
    // cache.
    std::vector<std::uint8_t> junk(5000, 0x42);
    GP::MemoryStream stream;
    stream.init(GP::IStorage::eRead, junk.data(), junk.size());
    Font broken(stream, {"junk.ttf", 0, 12, 0, nullptr});
    EXPECT_FALSE(broken.hasRenderCache());
    // Without a cache the character height falls back to 10, while widths and positions are 0.
    EXPECT_EQ(broken.getCharHeight(), 10);
    EXPECT_EQ(broken.getStringWidth("abc"), 0);
    EXPECT_EQ(broken.getCharPos("abc", 10, Font::kRoundUp), 0);
    // Changing the scale does not bring a cache to a failed font.
    broken.setBackingScaleFactor(2.0f);
    EXPECT_FALSE(broken.hasRenderCache());

    Font font;
    EXPECT_FALSE(font.create({"", 0, 12, 0, nullptr}));    // no resource id
    EXPECT_FALSE(font.create({"", 4711, 12, 0, nullptr})); // no such resource
    EXPECT_FALSE(font.create({"", 1, 0, 0, nullptr}));     // no size
    // A pixel size this large is refused too.
    EXPECT_FALSE(font.create({"", 1, 100000, 0, nullptr}));
    GP::MemoryStream empty;
    empty.init(GP::IStorage::eRead, junk.data(), 0);
    // A stream of zero bytes fails like a broken one.
    EXPECT_FALSE(font.create(empty, {"empty.ttf", 0, 12, 0, nullptr}));
    // After all those failures the same object can still be made once; a second create on it
    // fails.
    EXPECT_TRUE(font.create({"", 1, 12, 0, nullptr}));
    EXPECT_FALSE(font.create({"", 1, 12, 0, nullptr}));
}

TEST(ResourceFacade, RegisteredResourcesComeFirst)
{
    ResourceFacade::registerResource("DATA", 3, {1, 2, 3, 4});
    auto stream = ResourceFacade::getResource(3, "DATA", GP::Endian::eBigEndian);
    ASSERT_NE(stream, nullptr);
    // The stream reads in the byte order asked for: big-endian makes bytes 1, 2, 3, 4 read as
    // 0x01020304.
    EXPECT_EQ(stream->getByteOrder(), GP::Endian::eBigEndian);
    EXPECT_EQ(stream->readU32(), 0x01020304u);
    // The type must match in full: "DAT" finds nothing.
    EXPECT_EQ(ResourceFacade::getResource(3, "DAT", GP::Endian::eLittleEndian), nullptr);
    ResourceFacade::clearResourceMap();
    // Clearing removes registered entries; linked resource 1 below stays available.
    EXPECT_EQ(ResourceFacade::getResource(3, "DATA", GP::Endian::eLittleEndian), nullptr);
    // The linked default font.
    auto font = ResourceFacade::getResource(1, "TTFd", GP::Endian::eLittleEndian);
    ASSERT_NE(font, nullptr);
    // Seeking to the end and reading the position gives the stream length, which must equal the
    // test font file's size.
    ASSERT_TRUE(font->seek64(0, GP::IStorage::eSeekEnd));
    EXPECT_EQ(std::size_t(font->getPos64()), fontFileBytes().size());
}

} // namespace
} // namespace BV::UIA
