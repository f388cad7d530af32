// The window canvas in device pixels: every drawing call at scale 1 and 2,
// compared pixel by pixel with what the logical call means.

#include "PixelCheck.h"

#include "BWL/Layout/WidgetAlignment.h"
#include "BWL/Paint/BackgroundDrawingCanvas.h"
#include "BWL/Skin/LazyPicture.h"
#include "BWL/Skin/Lib.h"
#include "UIA/Font.h"

#include <gtest/gtest.h>

#include <optional>

namespace bwltest {
namespace {

using BWL::BackgroundDrawingCanvas;

constexpr std::uint32_t kBackground = 0xFF102030;
constexpr std::uint32_t kFill = 0xFF40C040;
constexpr std::uint32_t kBorder = 0xFFE0E000;

// A canvas of the logical size at the scale, cleared to kBackground.
std::unique_ptr<BackgroundDrawingCanvas> makeCanvas(GP::Point size, float scale)
{
    auto canvas = std::make_unique<BackgroundDrawingCanvas>();
    // The scale is set before the size so the picture is made at size times scale at once, for
    // example 40 x 24 for 20 x 12 at scale 2.
    canvas->setBackingScaleFactor(scale);
    canvas->onSize(size);
    // Cleared last, because a scale change leaves the picture cleared to 0, as a test further down
    // shows.
    canvas->clear(kBackground);
    return canvas;
}

// --- geometry: origin, clip, scale ----------------------------------------------------

struct RectCase
{
    char const* what;
    // An integer scale, so a device pixel maps back to its logical pixel by plain division.
    int scale;
    GP::Point origin;
    std::optional<GP::Rect> clip; // relative to the origin
    GP::Rect rect;                // relative to the origin
};

class CanvasRects : public ::testing::TestWithParam<RectCase>
{};

TEST_P(CanvasRects, FillAndOutlineCoverTheScaledLogicalPixels)
{
    RectCase const& c = GetParam();
    auto canvas = makeCanvas({20, 12}, float(c.scale));
    canvas->setOrigin(c.origin);
    if (c.clip)
        canvas->setClip(*c.clip);
    canvas->fillRect(c.rect, kFill);
    canvas->drawRect(c.rect, kBorder);

    ASSERT_EQ(canvas->getPicture().getWidth(), 20 * c.scale);
    ASSERT_EQ(canvas->getPicture().getHeight(), 12 * c.scale);
    EXPECT_EQ(canvas->getOrigin(), c.origin);
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [&](int x, int y) {
        // Maps a device pixel to the logical pixel relative to the origin, the space clip and rect
        // are given in: at scale 2 with origin (5, 3), device (14, 10) gives (2, 2).
        GP::Point const local(x / c.scale - c.origin.x, y / c.scale - c.origin.y);
        if (c.clip && !c.clip->contains(local))
            return kBackground;
        if (!c.rect.contains(local))
            return kBackground;
        GP::Rect const inner(c.rect.left + 1, c.rect.top + 1, c.rect.right - 1, c.rect.bottom - 1);
        // The outline, drawn after the fill, takes the rect's edge pixels; for the one-pixel-high
        // rect (3, 3, 9, 4) the inner rect (4, 4, 8, 3) holds nothing, so every covered pixel is
        // border.
        return inner.contains(local) ? kFill : kBorder;
    })) << c.what;
}

// Each geometry runs at scale 1 and 2; the beyond-the-canvas case reaches logical (25, 18), past
// the 20 x 12 canvas, and must simply be cut. Tests are named by index because the descriptions
// hold spaces and commas, which test names cannot.
INSTANTIATE_TEST_SUITE_P(
    BothScales, CanvasRects,
    ::testing::Values(
        RectCase{"plain, scale 1", 1, {0, 0}, std::nullopt, {2, 1, 9, 7}},
        RectCase{"plain, scale 2", 2, {0, 0}, std::nullopt, {2, 1, 9, 7}},
        RectCase{"origin, scale 1", 1, {5, 3}, std::nullopt, {1, 1, 6, 5}},
        RectCase{"origin, scale 2", 2, {5, 3}, std::nullopt, {1, 1, 6, 5}},
        RectCase{"clip cuts left and bottom, scale 1", 1, {4, 2}, GP::Rect(3, 0, 20, 5), {1, 1, 8, 9}},
        RectCase{"clip cuts left and bottom, scale 2", 2, {4, 2}, GP::Rect(3, 0, 20, 5), {1, 1, 8, 9}},
        RectCase{"beyond the canvas, scale 2", 2, {15, 8}, std::nullopt, {0, 0, 10, 10}},
        RectCase{"one pixel high, scale 2", 2, {0, 0}, std::nullopt, {3, 3, 9, 4}},
        RectCase{"two pixels high, scale 1", 1, {0, 0}, std::nullopt, {3, 3, 9, 5}}),
    [](auto const& info) { return "case" + std::to_string(info.index); });

TEST(BackgroundDrawingCanvas, TranslucentFillsBlendAndSetAreaColorStores)
{
    for (int scale : {1, 2}) {
        auto canvas = makeCanvas({10, 10}, float(scale));
        // setAreaColor stores the value as given instead of blending, so the lower half becomes
        // transparent before the translucent fill.
        canvas->setAreaColor(GP::Rect(0, 5, 10, 10), 0x00000000); // transparent lower half
        canvas->fillRect(GP::Rect(2, 2, 8, 8), 0x80FF0000);
        EXPECT_TRUE(pixelsAre(canvas->getPicture(),
                              [&](int x, int y) {
                                  GP::Point const p(x / scale, y / scale);
                                  std::uint32_t const under = p.y >= 5 ? 0u : kBackground;
                                  // Both halves expect the blend of the fill over whatever lies
                                  // under it, the transparent half included.
                                  return GP::Rect(2, 2, 8, 8).contains(p) ? over(under, 0x80FF0000) : under;
                              }))
            << "scale " << scale;
    }
}

TEST(BackgroundDrawingCanvas, LegacyCompositingSettingReachesThePicture)
{
    BWL::Lib::setUseLegacyAlphaCompositing(true);
    BackgroundDrawingCanvas legacy;
    // The setting is taken when the canvas is constructed: turning it off again before drawing
    // does not change this canvas, while a canvas built later gets the non-legacy mode.
    BWL::Lib::setUseLegacyAlphaCompositing(false);
    legacy.onSize({4, 4});
    legacy.clear(0xFFFFFFFF);
    // With a = 0x80 = 128 over white, red gives (255 * 128 + 255 * 128) >> 8 = 255 and green and
    // blue give (0 * 128 + 255 * 128) >> 8 = 127, the expected value at (0, 0); column 3 lies
    // beyond the 2-wide fill.
    legacy.fillRect(GP::Rect(0, 0, 2, 4), 0x80FF0000);
    // Legacy plotting: (S * a + D * (256 - a)) >> 8 per channel, alpha 0.
    EXPECT_EQ(legacy.getPicture().getPixel(0, 0), 0x00FF7F7Fu);
    EXPECT_EQ(legacy.getPicture().getPixel(3, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(legacy.getPicture().getUseLegacyAlphaCompositing());
    EXPECT_FALSE(BackgroundDrawingCanvas().getPicture().getUseLegacyAlphaCompositing());
}

TEST(BackgroundDrawingCanvas, ScaleChangeResizesAndClearsAndKeepsTheLogicalOrigin)
{
    BackgroundDrawingCanvas canvas;
    canvas.onSize({7, 5});
    canvas.clear(kBackground);
    canvas.setOrigin({3, 2});
    // Changing the scale after sizing resizes the picture to 14 x 10, sets its own origin to the
    // logical one times 2 and clears it to 0.
    canvas.setBackingScaleFactor(2.0f);
    EXPECT_EQ(canvas.getPicture().getWidth(), 14);
    EXPECT_EQ(canvas.getPicture().getHeight(), 10);
    EXPECT_EQ(canvas.getOrigin(), GP::Point(3, 2));
    EXPECT_EQ(canvas.getPicture().getOrigin(), GP::Point(6, 4));
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [](int, int) { return 0u; }));
    // The same scale again changes nothing.
    canvas.clear(kBackground);
    // The unchanged scale leaves the picture alone, so the kBackground just written survives.
    canvas.setBackingScaleFactor(2.0f);
    EXPECT_EQ(canvas.getPicture().getPixel(0, 0), kBackground);
    // An odd size at scale 1.5 rounds to the nearest pixel.
    canvas.setBackingScaleFactor(1.5f);
    // 7 * 1.5 = 10.5 becomes 11 and 5 * 1.5 = 7.5 becomes 8, so halves round up.
    EXPECT_EQ(canvas.getPicture().getWidth(), 11);
    EXPECT_EQ(canvas.getPicture().getHeight(), 8);
}

TEST(BackgroundDrawingCanvas, AreaInversionAndPixelsCoverScaledLogicalPixels)
{
    auto canvas = makeCanvas({6, 6}, 2.0f);
    canvas->invertArea(GP::Rect(1, 1, 3, 2));
    // The clip is set after the inversion, so it limits only the later setPixel calls.
    canvas->setClip(GP::Rect(0, 0, 6, 3));
    canvas->setPixel({4, 1}, kFill);
    canvas->setPixel({4, 4}, kFill); // outside the clip
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [](int x, int y) {
        GP::Point const p(x / 2, y / 2);
        if (GP::Rect(1, 1, 3, 2).contains(p))
            return kBackground ^ 0x00FFFFFFu;
        return p == GP::Point(4, 1) ? kFill : kBackground;
    }));
}

// --- lines ----------------------------------------------------------------------------------

TEST(BackgroundDrawingCanvas, LinesAtScale1AreThePictureLinesWithOrWithoutTheEndPoint)
{
    auto canvas = makeCanvas({10, 10}, 1.0f);
    // Without the end point this covers x 1 to 4; with it, the second line also covers x 5.
    canvas->drawLine({1, 1}, {5, 1}, kFill, false);
    canvas->drawLine({1, 3}, {5, 3}, kFill, true);
    canvas->drawLineV({8, 2}, 3, kBorder);
    // A negative length runs back from the start: from x 6 with -3 it covers x 3 to 5, leaving 6
    // itself out.
    canvas->drawLineH({6, 8}, -3, kBorder);
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [](int x, int y) {
        if (y == 1 && x >= 1 && x < 5)
            return kFill;
        if (y == 3 && x >= 1 && x <= 5)
            return kFill;
        if (x == 8 && y >= 2 && y < 5)
            return kBorder;
        if (y == 8 && x >= 3 && x < 6)
            return kBorder;
        return kBackground;
    }));
}

TEST(BackgroundDrawingCanvas, AxisLinesAtScale2AreStrokesTwoPixelsWide)
{
    auto canvas = makeCanvas({12, 12}, 2.0f);
    canvas->drawLine({1, 2}, {6, 2}, kFill, false);  // logical pixels 1..5 of row 2
    canvas->drawLine({9, 1}, {9, 4}, kBorder, true); // logical pixels 1..4 of column 9
    // Each logical pixel becomes a 2 x 2 block, so these lines are strokes two device pixels
    // across with no partly covered pixels.
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [](int x, int y) {
        GP::Point const p(x / 2, y / 2);
        if (p.y == 2 && p.x >= 1 && p.x < 6)
            return kFill;
        if (p.x == 9 && p.y >= 1 && p.y <= 4)
            return kBorder;
        return kBackground;
    }));
}

TEST(BackgroundDrawingCanvas, DiagonalLinesAtScale2AreAntiAliasedAndClipped)
{
    auto canvas = makeCanvas({12, 12}, 2.0f);
    // An opaque black ground, so white blended over it shows the coverage as equal grey levels in
    // every colour channel.
    canvas->setAreaColor(GP::Rect(0, 0, 12, 12), 0xFF000000);
    // The clip ends at logical row 6, which is device row 12 at this scale.
    canvas->setClip(GP::Rect(0, 0, 12, 6));
    canvas->drawLine({1, 1}, {11, 11}, 0xFFFFFFFF, false);
    UIA::Picture const& picture = canvas->getPicture();
    int partial = 0, full = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            std::uint32_t const p = picture.getPixel(x, y);
            unsigned const red = (p >> 16) & 0xFF;
            // Grey only: white blended over black.
            EXPECT_EQ(p & 0xFF000000u, 0xFF000000u);
            EXPECT_EQ(red, p & 0xFF);
            if (y >= 12) {
                EXPECT_EQ(red, 0u) << "outside the clip at " << x << "," << y;
                continue;
            }
            // The stroke's centre line runs through the pixel centres x = y;
            // it is 2 pixels wide, so pixels farther than 2 from it stay black.
            int const distance = std::abs(x - y);
            if (distance >= 3) {
                EXPECT_EQ(red, 0u) << x << "," << y;
            }
            if (red == 255)
                ++full;
            else if (red > 0)
                ++partial;
            // Symmetric about the line (where the mirror is inside the clip).
            if (x < 12) {
                // Only mirrors with x below 12 are compared, since the mirrored pixel (y, x) lies
                // in row x and rows from 12 on are clipped.
                EXPECT_EQ(p, picture.getPixel(y, x)) << x << "," << y;
            }
        }
    // Both partly and fully covered pixels must occur, so the stroke is anti-aliased rather than a
    // hard staircase.
    EXPECT_GT(partial, 8);
    EXPECT_GT(full, 4);
}

// --- pictures ---------------------------------------------------------------------------------

// A nine-slice picture at a scale: areas of distinct colours, borders
// 2 * scale, frame 6 * scale square; each pixel tells its source position.
std::shared_ptr<UIA::Picture> nineSlice(int scale)
{
    int const n = 6 * scale;
    // Each pixel stores its source x in bits 8 to 15 and its source y in the low byte, so a drawn
    // pixel tells where it was taken from.
    auto picture = makePicture(
        n, n, [](int x, int y) { return 0xFF000000u | (unsigned(x) << 8) | unsigned(y); }, false);
    picture->setVertResizable(true);
    picture->setHorzResizable(true);
    picture->setFixedLeft(2 * scale);
    picture->setFixedRight(2 * scale);
    picture->setFixedTop(2 * scale);
    picture->setFixedBottom(2 * scale);
    return picture;
}

// The source coordinate of a nine-slice destination position u in a
// destination span of length d (frame length f, borders a and b).
int sliceSource(int u, int d, int f, int a, int b)
{
    if (u < a)
        return u;
    if (u >= d - b)
        return f - b + (u - (d - b));
    // The middle tiles with period f - a - b, which must be positive; with d = 13, f = 6 and a = b
    // = 2, u = 2 to 10 give 2, 3, 2, 3 and so on, and u = 11 and 12 give 4 and 5.
    return a + (u - a) % (f - a - b);
}

TEST(BackgroundDrawingCanvas, StretchedPicturesKeepTheirBordersAndTileTheRestAtTheirScale)
{
    BWL::LazyPicture const lazy(
        [](float scale) -> std::shared_ptr<UIA::Picture const> { return nineSlice(scale == 1.0f ? 1 : 2); });
    GP::Rect const rect(3, 2, 16, 11); // 13 x 9 logical
    for (int s : {1, 2}) {
        auto canvas = makeCanvas({20, 14}, float(s));
        canvas->setOrigin({1, 1});
        canvas->drawPictureStretched(rect, lazy, 0, BWL::kCombineCopy);
        // The rect moved by the origin (1, 1), then scaled: at scale 2 this is (8, 6, 34, 24), 26
        // x 18 device pixels.
        GP::Rect const d(s * (rect.left + 1), s * (rect.top + 1), s * (rect.right + 1),
                         s * (rect.bottom + 1));
        EXPECT_TRUE(pixelsAre(canvas->getPicture(),
                              [&](int x, int y) {
                                  if (!d.contains({x, y}))
                                      return kBackground;
                                  int const sx = sliceSource(x - d.left, d.width(), 6 * s, 2 * s, 2 * s);
                                  int const sy = sliceSource(y - d.top, d.height(), 6 * s, 2 * s, 2 * s);
                                  return 0xFF000000u | (unsigned(sx) << 8) | unsigned(sy);
                              }))
            << "scale " << s;
    }
}

TEST(BackgroundDrawingCanvas, PicturesDrawTheirFrameOneToOneAndBlendOnRequest)
{
    // Two frames side by side, 3 x 2 pixels each: frame 0 opaque blue, frame
    // 1 half-transparent red.
    auto strip = makePicture(
        6, 2, [](int x, int) { return x < 3 ? 0xFF0000FFu : 0x80FF0000u; }, true);
    strip->setHorizontalAnimation(true);
    // Two frames laid side by side along x, so frame 0 is columns 0 to 2 and frame 1 columns 3 to
    // 5.
    strip->setNumAnimations(2);
    auto canvas = makeCanvas({10, 6}, 1.0f);
    // Rows 3 and below are made transparent so that copy and blend onto a transparent destination
    // can be told apart.
    canvas->setAreaColor(GP::Rect(0, 3, 10, 6), 0);
    canvas->drawPicture({1, 1}, *strip, 0, nullptr, BWL::kCombineCopy);
    canvas->drawPicture({5, 1}, *strip, 1, nullptr, BWL::kCombineCopy);
    // Selects a 2 x 2 part of frame 1, so only the block (1, 4, 3, 6) is drawn.
    GP::Rect const source(1, 0, 3, 2);
    canvas->drawPicture({1, 4}, *strip, 1, &source, BWL::kCombineCopy);
    canvas->drawPicture({5, 4}, *strip, 1, nullptr, BWL::kCombineBlend);
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [](int x, int y) {
        std::uint32_t const under = y >= 3 ? 0u : kBackground;
        if (GP::Rect(1, 1, 4, 3).contains({x, y}))
            return 0xFF0000FFu;
        if (GP::Rect(5, 1, 8, 3).contains({x, y}) || GP::Rect(1, 4, 3, 6).contains({x, y}))
            return over(under, 0x80FF0000u);
        // Blending onto a transparent destination changes nothing.
        return under;
    }));
}

TEST(BackgroundDrawingCanvas, DyeMaskColoursThroughTheMaskAlpha)
{
    // A mask whose alpha grows along x; its colour is ignored.
    auto mask = makePicture(
        8, 1, [](int x, int) { return (unsigned(x * 36) << 24) | 0x123456u; }, true);
    mask->setHorzResizable(true);
    for (int s : {1, 2}) {
        auto canvas = makeCanvas({10, 4}, float(s));
        canvas->clear(0xFFFFFFFF);
        GP::Rect const clip(0, 0, 10, 2);
        BWL::LazyPicture const lazy(mask);
        // Dyes with alpha 0xC0 through the mask, limited by the clip to logical rows 0 and 1.
        canvas->dyeUsingStretchedAlphaMask(GP::Rect(1, 0, 9, 4), 0xC0FF0000, lazy, 0, &clip);
        EXPECT_TRUE(pixelsAre(canvas->getPicture(),
                              [&](int x, int y) -> std::uint32_t {
                                  // The mask of scale 1 stands in at scale 2, tiled over the
                                  // rectangle (one row, horizontally resizable, no borders).
                                  int const u = x - s;
                                  if (y >= 2 * s || u < 0 || u >= 8 * s)
                                      return 0xFFFFFFFF;
                                  // The mask alpha times the dye alpha, brought back to 0..255 by
                                  // a rounding division by 255: at u % 8 = 7, 252 * 192 = 48384
                                  // gives k = 189.
                                  unsigned k = unsigned((u % 8) * 36) * 0xC0;
                                  k = (k + (k >> 8) + 1) >> 8;
                                  auto channel = [&](unsigned dye) {
                                      unsigned const v = 255 * (255 - k) + dye * k;
                                      // Mixes white and the dye by k: with k = 189, red stays 255
                                      // while green and blue give (16830 + 65 + 1) >> 8 = 66.
                                      return (v + (v >> 8) + 1) >> 8;
                                  };
                                  return 0xFF000000u | (channel(255) << 16) | (channel(0) << 8) | channel(0);
                              }))
            << "scale " << s;
    }
}

// --- text ----------------------------------------------------------------------------------------

UIA::Font const& defaultFont()
{
    // Built on first use and shared by every text test; the tests change its backing scale before
    // each reference rendering.
    static UIA::Font const font(UIA::Font::CreateData{"", 1, 12, 0, nullptr});
    return font;
}

TEST(BackgroundDrawingCanvas, TextIsTheFontsRenderingInTheScaledRectangle)
{
    ASSERT_TRUE(defaultFont().hasRenderCache());
    std::string const text = "Firmware 1.2";
    GP::Rect const rect(2, 1, 60, 16);
    for (int s : {1, 2}) {
        auto canvas = makeCanvas({64, 18}, float(s));
        canvas->setOrigin({1, 1});
        canvas->setClip(GP::Rect(0, 0, 40, 18)); // cuts the text
        canvas->drawText(text, rect, defaultFont(), 0xFF000000, BWL::kAlignCenter, BWL::kTextHorizontal);

        UIA::Picture reference;
        reference.setSize(64 * s, 18 * s);
        reference.clear(kBackground);
        // The canvas clip (0, 0, 40, 18) moved by the origin (1, 1) and scaled, giving the
        // reference the same cut.
        reference.setClipRect(GP::Rect(s, s, 41 * s, 19 * s));
        defaultFont().setBackingScaleFactor(float(s));
        // The text rect, likewise moved by the origin and scaled, is rendered straight into the
        // reference picture with the font at the same scale.
        defaultFont().renderTextMultiline(reference, GP::Rect(s * 3, s * 2, s * 61, s * 17), text, 0xFF000000,
                                          UIA::Font::kAlignCenter, 0);
        EXPECT_TRUE(pixelsAre(canvas->getPicture(), [&](int x, int y) { return reference.getPixel(x, y); }))
            << "scale " << s;
        // Something was drawn, and nothing beyond the clip.
        int inked = 0;
        for (int y = 0; y < 18 * s; ++y)
            for (int x = 0; x < 64 * s; ++x)
                if (canvas->getPicture().getPixel(x, y) != kBackground) {
                    ++inked;
                    // Inked pixels must stay left of 41 * s, the clip's right edge in device
                    // pixels.
                    EXPECT_LT(x, 41 * s);
                }
        // The threshold grows with s * s, so text rendered at scale 2 must ink about four times as
        // many pixels.
        EXPECT_GT(inked, 20 * s * s);
    }
}

TEST(BackgroundDrawingCanvas, RotatedTextReadsUpwards)
{
    std::string const text = "Up";
    GP::Rect const rect(2, 3, 18, 43); // 16 wide, 40 high
    for (int s : {1, 2}) {
        auto canvas = makeCanvas({24, 48}, float(s));
        canvas->drawText(text, rect, defaultFont(), 0xFFFFFFFF, BWL::kAlignCenter, BWL::kTextRotated90);
        // The same text drawn horizontally into a turned area.
        UIA::Picture turned;
        // Width and height swapped: the 16 x 40 rect holds a 40 x 16 run of horizontal text.
        turned.setSize(40 * s, 16 * s);
        turned.clear(kBackground);
        defaultFont().setBackingScaleFactor(float(s));
        defaultFont().renderTextMultiline(turned, GP::Rect(0, 0, 40 * s, 16 * s), text, 0xFFFFFFFF,
                                          UIA::Font::kAlignCenter, 0);
        GP::Rect const d(2 * s, 3 * s, 18 * s, 43 * s);
        EXPECT_TRUE(pixelsAre(canvas->getPicture(),
                              [&](int x, int y) {
                                  if (!d.contains({x, y}))
                                      return kBackground;
                                  // The rect's bottom row maps to the turned picture's column 0,
                                  // so the start of the text sits at the bottom and reads upwards;
                                  // at scale 1, device (2, 42) reads turned (0, 0).
                                  return turned.getPixel(d.bottom - 1 - y, x - d.left);
                              }))
            << "scale " << s;
    }
}

TEST(BackgroundDrawingCanvas, TransparentColoursAndEmptyTextsDrawNothing)
{
    auto canvas = makeCanvas({20, 20}, 2.0f);
    // Each colour has a top byte of 0, so fill, outline, line and text must leave the picture as
    // it was; so must an empty string drawn in an opaque colour.
    canvas->fillRect(GP::Rect(0, 0, 20, 20), 0x00FF0000);
    canvas->drawRect(GP::Rect(0, 0, 20, 20), 0x00FF0000);
    canvas->drawLine({0, 0}, {19, 19}, 0x00FF0000, true);
    canvas->drawText("text", GP::Rect(0, 0, 20, 20), defaultFont(), 0x00FFFFFF, BWL::kAlignCenter,
                     BWL::kTextHorizontal);
    canvas->drawText("", GP::Rect(0, 0, 20, 20), defaultFont(), 0xFFFFFFFF, BWL::kAlignCenter,
                     BWL::kTextHorizontal);
    EXPECT_TRUE(pixelsAre(canvas->getPicture(), [](int, int) { return kBackground; }));
}

} // namespace
} // namespace bwltest
