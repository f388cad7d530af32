// Geometry of the picture operations: memory, origin and clip, lines, areas,
// blocks, tiles, animation strips, nine-slice stretching, empty-area flags and
// scaled copies. Opaque letters (PictureTestUtil.h) show where pixels land.

#include "PictureTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace BV::UIA {
namespace {

using test::blankRows;
using test::fillFromRows;
using test::letter;
using test::toRows;
using Rows = std::vector<std::string>;
using Copy = PictureCombinerFunctors::CopySource;
using Blend = PictureCombinerFunctors::BlendUsingAlpha;

// The one drawing colour of these tests: its alpha byte is 0xFF, so a pixel drawn over a blank one
// reads back as x, while untouched pixels keep the dot.
constexpr std::uint32_t kInk = 0xFF000078; // 'x'

// Builds a w by h picture through the row helpers with every pixel holding letter('.'), so results
// compare directly with blankRows and with hand-written rows of dots.
Picture blank(int w, int h)
{
    Picture p;
    fillFromRows(p, blankRows(w, h));
    return p;
}

TEST(PictureMemory, ReallocKeepsLargerBuffersUnlessForced)
{
    Picture p;
    // A default picture owns no buffer at all.
    EXPECT_EQ(p.getCapacity(), 0u);
    EXPECT_FALSE(p.hasPixels());
    ASSERT_TRUE(p.setSize(2, 2));
    // Capacity counts bytes: 2 by 2 pixels at 4 bytes each give 16.
    EXPECT_EQ(p.getCapacity(), 16u);
    ASSERT_TRUE(p.setSize(1, 1));
    EXPECT_EQ(p.getCapacity(), 16u); // the larger buffer stays
    EXPECT_EQ(p.getWidth(), 1);
    // Passing true forces a buffer of exactly the new size, here 1 by 1 by 4 = 4 bytes.
    ASSERT_TRUE(p.setSize(1, 1, true));
    EXPECT_EQ(p.getCapacity(), 4u);
    ASSERT_TRUE(p.setSize(0, 0, true));
    EXPECT_EQ(p.getCapacity(), 16u); // 16 bytes for nothing
    EXPECT_FALSE(p.hasPixels());
    // A negative dimension fails and leaves the picture as it was, still 0 wide.
    EXPECT_FALSE(p.setSize(-1, 2));
    EXPECT_EQ(p.getWidth(), 0);
    // 2^30 by 2^30 pixels would need 2^62 bytes, so setSize must answer false instead of
    // attempting the allocation.
    EXPECT_FALSE(p.setSize(1 << 30, 1 << 30)); // no such allocation
}

TEST(PictureMemory, SetSizeResetsOriginAndClip)
{
    Picture p = blank(4, 4);
    p.setOrigin({1, 1});
    p.setClipRect({0, 0, 1, 1});
    // Resizing drops the origin and the active clip, and the clip rectangle then covers the whole
    // new 3 by 2 picture.
    ASSERT_TRUE(p.setSize(3, 2));
    EXPECT_EQ(p.getOrigin(), GP::Point(0, 0));
    EXPECT_FALSE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), GP::Rect(0, 0, 3, 2));
}

TEST(PictureClip, ClipIsCutToPictureAndPositiveQuadrant)
{
    Picture p = blank(6, 4);
    p.setOrigin({2, 1});
    // Clip coordinates are relative to the origin (2,1). There the 6 by 4 picture spans x -2..4
    // and y -1..3, and the clip is also cut at 0, so {-5,-5,10,1} becomes {0,0,4,1}.
    p.setClipRect({-5, -5, 10, 1});
    EXPECT_TRUE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), GP::Rect(0, 0, 4, 1));
    // Left 7 lies beyond the right edge 4, which leaves an empty rectangle. The clip stays active,
    // so the fill below changes no pixel.
    p.setClipRect({7, 0, 9, 2});
    EXPECT_EQ(p.getClipRect(), GP::Rect()); // empty, still active
    EXPECT_TRUE(p.isClipActive());
    p.fillArea(-10, -10, 30, 30, kInk);
    EXPECT_EQ(toRows(p), blankRows(6, 4));
}

TEST(PictureClip, OriginMovesKeepTheClipOnItsPixels)
{
    Picture p = blank(6, 4);
    p.setOrigin({2, 1});
    p.setClipRect({1, 0, 3, 2}); // pixels (3..4, 1..2)
    // Moving the origin by (-1,0) shifts the stored clip by (+1,0), from {1,0,3,2} to {2,0,4,2},
    // so it still covers absolute x 3..4.
    p.setOrigin({1, 1});
    EXPECT_EQ(p.getClipRect(), GP::Rect(2, 0, 4, 2));
    p.fillArea(0, 0, 10, 10, kInk);
    EXPECT_EQ(toRows(p), (Rows{"......", "...xx.", "...xx.", "......"}));
}

TEST(PictureLines, HorizontalAndVerticalWithNegativeLengthAndClip)
{
    Picture p = blank(6, 4);
    // A negative length covers [start + length, start), so the start pixel itself is not drawn.
    p.drawLineH(4, 0, -3, kInk);  // x 1..3
    p.drawLineV(5, 3, -2, kInk);  // y 1..2
    p.drawLineH(-2, 3, 20, kInk); // cut to the picture
    // The clip's right edge 3 is exclusive, so the vertical line at x 3 falls outside and only the
    // one at x 0 shows.
    p.setClipRect({0, 0, 3, 4});
    p.drawLineV(0, 0, 3, kInk);
    p.drawLineV(3, 0, 3, kInk); // outside the clip
    EXPECT_EQ(toRows(p), (Rows{"xxxx..", "x....x", "x....x", "xxxxxx"}));
}

TEST(PictureLines, BresenhamPixels)
{
    struct Case
    {
        int x0, y0, x1, y1;
        Rows expected;
    };
    // Each line includes its start and excludes its end, so reversing (0,0)-(5,2) changes the
    // pixel set. Forward covers x 0..4 and reversed covers x 1..5, while both put their row-1
    // pixels at x 2 and 3.
    const Case cases[] = {
        {0, 0, 3, 0, {"xxx...", "......", "......"}}, // the end point is not drawn
        {0, 0, 5, 2, {"xx....", "..xx..", "....x."}}, {5, 2, 0, 0, {".x....", "..xx..", "....xx"}},
        {0, 0, 1, 3, {"x.....", "x.....", ".x...."}}, {0, 0, 2, 2, {"x.....", ".x....", "......"}},
        {2, 1, 2, 1, {"......", "......", "......"}}, // a point draws nothing
    };
    for (auto const& c : cases) {
        Picture p = blank(6, 3);
        p.drawLineUC(c.x0, c.y0, c.x1, c.y1, kInk);
        EXPECT_EQ(toRows(p), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(PictureLines, ClippedLinesDrawExactlyTheVisiblePixelsOfTheWholeLine)
{
    // With a fixed seed, the 2000 random lines are the same on every run, so a failure prints end
    // points that can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-40, 60);
    const GP::Rect clip(3, 4, 15, 17);
    for (int i = 0; i < 2000; ++i) {
        const int x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random),
                  y1 = coordinate(random);
        // End points lie in -40..60. With the origin at (50,50) they map to 10..110, inside the
        // 120 by 120 picture, so the unclipped line is drawn whole and serves as the reference.
        Picture whole = blank(120, 120);
        whole.setOrigin({50, 50});
        whole.drawLineUC(x0, y0, x1, y1, kInk);
        Picture clipped = blank(20, 20);
        // Inside the clip the pixels must equal those of the whole line at the same place, and
        // outside it nothing may change.
        clipped.setClipRect(clip);
        clipped.drawLine(x0, y0, x1, y1, kInk);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool inside = clip.contains(GP::Point(x, y));
                ASSERT_EQ(clipped.getPixel(x, y), inside ? whole.getPixel(x + 50, y + 50) : letter('.'))
                    << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
            }
        }
    }
    // Far-away end points walk only the visible part.
    Picture p = blank(4, 4);
    p.drawLine(-2000000000, 2, 2000000000, 2, kInk);
    // This line spans INT32_MIN..INT32_MAX, a length of 2^32 - 1 that does not fit in int, yet
    // column 1 must come out fully drawn.
    p.drawLine(1, INT32_MIN, 1, INT32_MAX, kInk);
    EXPECT_EQ(toRows(p), (Rows{".x..", ".x..", "xxxx", ".x.."}));
}

TEST(PictureLines, AntiAliasedCoverage)
{
    // Draws one white line on a 5 by 3 picture cleared to 0 and returns each pixel's alpha byte as
    // its coverage, 0..255.
    auto alphas = [](float x0, float y0, float x1, float y1) {
        Picture p;
        EXPECT_TRUE(p.setSize(5, 3));
        p.clear(0);
        p.drawLineAA(x0, y0, x1, y1, 0xFFFFFFFF);
        std::vector<std::vector<int>> a(3, std::vector<int>(5));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                a[y][x] = int(p.getPixel(x, y) >> 24);
            }
        }
        return a;
    };
    using A = std::vector<std::vector<int>>;
    // Along x 0..3 the two end pixels get half coverage, 128, and the two between them get 255.
    EXPECT_EQ(alphas(0, 1, 3, 1), (A{{0, 0, 0, 0, 0}, {128, 255, 255, 128, 0}, {0, 0, 0, 0, 0}}));
    // With slope 1/2, coverage is split 128/128 between two rows at x 1 and 3. It is 128 in a
    // single row at x 0 and 4, and the full 255 only at (2,1).
    EXPECT_EQ(alphas(0, 0, 4, 2), (A{{128, 128, 0, 0, 0}, {0, 128, 255, 128, 0}, {0, 0, 0, 128, 128}}));
    EXPECT_EQ(alphas(4, 2, 0, 0), alphas(0, 0, 4, 2));        // direction does not matter
    EXPECT_EQ(alphas(1, 1, 1, 1), A(3, std::vector<int>(5))); // no length
    Picture p = blank(5, 3);
    p.setClipRect({0, 0, 5, 1});
    p.drawLineAA(0, 1.5f, 4, 1.5f, 0xFF000000); // bounding box below the clip
    EXPECT_EQ(toRows(p), blankRows(5, 3));
}

TEST(PictureAreas, RectangleFillInvertAndSetColour)
{
    Picture p = blank(7, 5);
    p.setClipRect({0, 0, 4, 3});
    p.drawRectangle(1, 1, 5, 4, kInk); // only the clipped parts of the visible edges
    // Rectangles take left, top, right, bottom with right and bottom exclusive, so the edges lie
    // at x 1 and 4 and y 1 and 3. The clip to x < 4, y < 3 hides the right and bottom edges and
    // keeps the top and left ones.
    EXPECT_EQ(toRows(p), (Rows{".......", ".xxx...", ".x.....", ".......", "......."}));

    p = blank(7, 5);
    p.drawRectangle(0, 0, 3, 3, kInk);
    // Width and height of -2 from (6,4) cover x 4..5 and y 2..3.
    p.fillArea(6, 4, -2, -2, letter('o')); // extends left and up
    p.setClipRect({0, 0, 2, 2});
    p.setAreaColor({4, 0, 6, 1}, letter('s')); // ignores the clip
    p.invertArea(0, 0, 5, 5);
    p.invertArea(0, 0, 5, 5); // twice restores
    p.invertArea(1, 1, 1, 1);
    // Inversion flips red, green and blue and keeps alpha, so the pixel equals the dot letter XOR
    // 0x00FFFFFF. setPixelUC then puts the dot back.
    EXPECT_EQ(p.getPixel(1, 1), letter('.') ^ 0x00FFFFFFu);
    p.setPixelUC(1, 1, letter('.'));
    EXPECT_EQ(toRows(p), (Rows{"xxx.ss.", "x.x....", "xxx.oo.", "....oo.", "......."}));
}

TEST(PictureBlocks, CombineClipsAndMovesTheSource)
{
    Picture src;
    fillFromRows(src, {"abc", "def"});
    Picture p = blank(6, 3);
    p.setClipRect({1, 1, 6, 3});
    // Only the clipped part of the 3 by 2 source lands, in row 1 and columns 1..2 of the
    // destination, holding e and f.
    p.putPicture<Copy>(0, 0, src, 0);
    EXPECT_EQ(toRows(p), (Rows{"......", ".ef...", "......"}));

    p = blank(6, 3);
    p.setClipRect({0, 0, 6, 3});
    PictureCombiner<Copy>(p).combine(3, 2, -3, -2, src, 0, 0); // with a clip: extends left and up
    // Width -3 and height -2 from (3,2) give destination x 0..2, y 0..1, filled from source (0,0)
    // onward.
    EXPECT_EQ(toRows(p), (Rows{"abc...", "def...", "......"}));

    p = blank(6, 3);
    PictureCombiner<Copy>(p).combine(3, 2, -3, -2, src, 0, 0); // without: nothing
    // Destination x 4..6, y 1..3 is cut to the 6 by 3 picture and to the two source rows, so b,c
    // over e,f lands at x 4..5, y 1..2.
    PictureCombiner<Copy>(p).combine(4, 1, 3, 3, src, 1, 0);   // never beyond either picture
    // Source x -1 lies outside, so both start points move right by one: destination x 1 gets
    // source x 0, the a.
    PictureCombiner<Copy>(p).combine(0, 0, 2, 1, src, -1, 0);
    EXPECT_EQ(toRows(p), (Rows{".a....", "....bc", "....ef"}));
}

TEST(PictureBlocks, CopyWithinOnePictureReadsTheOriginal)
{
    Picture p;
    fillFromRows(p, {"abcd", "efgh"});
    // Destination x 1..3 overlaps source x 0..2. A left-to-right copy in place would give aaaa, so
    // the expected aabc shows each pixel is read before it is overwritten.
    p.copyAreaUC(1, 0, 3, 2, p, 0, 0);
    EXPECT_EQ(toRows(p), (Rows{"aabc", "eefg"}));
}

TEST(PictureBlocks, TilesKeepTheirPhaseWhenClipped)
{
    Picture src;
    fillFromRows(src, {"abc", "def"});
    Picture p = blank(8, 3);
    // A 3 by 2 tile is repeated over 7 by 3 pixels, so the third row starts the tile again.
    PictureCombiner<Copy>(p).combineAndRepeatSource(0, 0, 7, 3, src, 0, 0, 3, 2);
    EXPECT_EQ(toRows(p), (Rows{"abcabca.", "defdefd.", "abcabca."}));
    p = blank(8, 3);
    p.setClipRect({2, 1, 8, 3});
    // Tile phase is measured from the rectangle, not the clip. Pixel (2,1) takes tile x 2 % 3 = 2
    // and y 1 % 2 = 1, the f.
    PictureCombiner<Copy>(p).combineAndRepeatSource(0, 0, 7, 3, src, 0, 0, 3, 2);
    EXPECT_EQ(toRows(p), (Rows{"........", "..fdefd.", "..cabca."}));
    // A wide tile is drawn in segments, with the same phase.
    Picture wide;
    fillFromRows(wide, {std::string(70, 'a') + "b"});
    p = blank(150, 1);
    p.setClipRect({80, 0, 150, 1});
    // The phase at x is (x - 1) % 71, so x 80 gives 8, an a. The single b falls where the phase
    // reaches 70, at x 142. That gives 62 a's from x 80 to 141, then b, then 7 a's up to x 149.
    PictureCombiner<Copy>(p).combineAndRepeatSource(1, 0, 149, 1, wide, 0, 0, 71, 1);
    EXPECT_EQ(toRows(p)[0], std::string(80, '.') + std::string(62, 'a') + "b" + std::string(7, 'a'));
}

TEST(PictureBlocks, TilingMatchesThePatternForAnySizeAndClip)
{
    std::mt19937 random(5);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Picture src;
    ASSERT_TRUE(src.setSize(90, 20));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 90; ++x) {
            // Each source pixel is opaque and unique, with y in the second byte and x in the
            // lowest, so any wrong tile phase shows as a different value.
            src.getRow(y)[x] = 0xFF000000u | std::uint32_t(y << 8 | x);
        }
    }
    for (int i = 0; i < 300; ++i) {
        const int sx = uniform(0, 10), sy = uniform(0, 5), sw = uniform(1, 80), sh = uniform(1, 15);
        const int x = uniform(-20, 60), y = uniform(-10, 30), w = uniform(1, 200), h = uniform(1, 40);
        const GP::Rect clip(uniform(0, 80), uniform(0, 20), uniform(80, 160), uniform(20, 50));
        Picture p = blank(160, 50);
        p.setClipRect(clip);
        PictureCombiner<Copy>(p).combineAndRepeatSource(x, y, w, h, src, sx, sy, sw, sh);
        for (int py = 0; py < 50; ++py) {
            for (int px = 0; px < 160; ++px) {
                const bool inside =
                    clip.contains(GP::Point(px, py)) && px >= x && px < x + w && py >= y && py < y + h;
                // The reference value is the source origin plus the offset from the rectangle,
                // modulo the tile size. Pixels outside the clip or the rectangle must stay blank.
                const std::uint32_t expected =
                    inside ? src.getPixel(sx + (px - x) % sw, sy + (py - y) % sh) : letter('.');
                ASSERT_EQ(p.getPixel(px, py), expected) << "case " << i << " at " << px << "," << py;
            }
        }
    }
}

TEST(PictureStrips, FramesAndSourceRectangles)
{
    Picture vertical;
    fillFromRows(vertical, {"ab", "cd", "ef"});
    // Three frames in a 2 by 3 picture stacked vertically give frames of 2 by 1, one row each.
    vertical.setNumAnimations(3);
    EXPECT_EQ(vertical.getAnimationWidth(), 2);
    EXPECT_EQ(vertical.getAnimationHeight(), 1);
    Picture p = blank(2, 1);
    p.putPicture<Copy>(0, 0, vertical, 1);
    EXPECT_EQ(toRows(p)[0], "cd");
    p.putPicture<Copy>(0, 0, vertical, 7); // beyond the strip: the last frame
    EXPECT_EQ(toRows(p)[0], "ef");

    Picture horizontal;
    fillFromRows(horizontal, {"abcdef"});
    horizontal.setNumAnimations(3);
    // With horizontal frames the 6 by 1 picture splits into three 2 by 1 frames, so frame 1 is
    // c,d.
    horizontal.setHorizontalAnimation(true);
    EXPECT_EQ(horizontal.getAnimationWidth(), 2);
    p = blank(3, 1);
    p.putPicture<Copy>(0, 0, horizontal, 1);
    EXPECT_EQ(toRows(p)[0], "cd.");
    const GP::Rect part(1, 0, 2, 1);
    // The source rectangle is taken inside the frame: column 1 of frame 2, which is e,f, is f,
    // drawn at x 2.
    p.putPicture<Copy>(2, 0, horizontal, 2, &part);
    EXPECT_EQ(toRows(p)[0], "cdf");
    const GP::Rect outside(10, 0, 12, 1);
    // A rectangle wholly outside the frame draws nothing, leaving c,d,f.
    p.putPicture<Copy>(0, 0, horizontal, 0, &outside);
    EXPECT_EQ(toRows(p)[0], "cdf");
}

// Resizable in both directions with all four margins m.
void makeNineSlice(Picture& p, int m)
{
    p.setVertResizable(true);
    p.setHorzResizable(true);
    p.setFixedTop(m);
    p.setFixedBottom(m);
    p.setFixedLeft(m);
    p.setFixedRight(m);
}

Picture nineSlice()
{
    Picture src;
    // Margins of 1 on a 4 by 4 source leave one-pixel corners a, d, m and p, two-pixel edges, and
    // the 2 by 2 centre f, g, j, k.
    fillFromRows(src, {"abcd", "efgh", "ijkl", "mnop"});
    makeNineSlice(src, 1);
    return src;
}

TEST(PictureNineSlice, EdgesAndCentreAreTiled)
{
    const Picture src = nineSlice();
    Picture p = blank(8, 7);
    // The target {0,0,7,6} is 7 by 6. Corners stay single pixels, the middle 5 columns repeat b,c
    // (bcbcb across), and the middle 4 rows repeat the e..h and i..l rows.
    p.putStretched<Copy>({0, 0, 7, 6}, src, 0);
    const Rows whole{"abcbcbd.", "efgfgfh.", "ijkjkjl.", "efgfgfh.", "ijkjkjl.", "mnononp.", "........"};
    EXPECT_EQ(toRows(p), whole);
    EXPECT_FALSE(p.isClipActive()); // restored

    // Clipped: the same pixels inside the clip, tile phase kept.
    p = blank(8, 7);
    const GP::Rect clip(2, 1, 6, 5);
    // Passing a clip rectangle must leave exactly the pixels of the unclipped result inside it,
    // which the loop copies from whole.
    p.putStretched<Copy>({0, 0, 7, 6}, src, 0, &clip);
    Rows expected = blankRows(8, 7);
    for (int y = clip.top; y < clip.bottom; ++y) {
        for (int x = clip.left; x < clip.right; ++x) {
            expected[y][x] = whole[y][x];
        }
    }
    EXPECT_EQ(toRows(p), expected);

    // An active clip of the picture narrows it further and is restored.
    p = blank(8, 7);
    p.setClipRect({0, 0, 3, 8});
    // The passed clip x 2..5 meets the picture's clip x 0..2, so only column 2, rows 1..4, is
    // drawn: g, k, g, k from whole.
    p.putStretched<Copy>({0, 0, 7, 6}, src, 0, &clip);
    EXPECT_EQ(toRows(p),
              (Rows{"........", "..g.....", "..k.....", "..g.....", "..k.....", "........", "........"}));
    // Afterwards the picture's own clip is back, already cut from bottom 8 to the height 7 when it
    // was set.
    EXPECT_EQ(p.getClipRect(), GP::Rect(0, 0, 3, 7));
}

TEST(PictureNineSlice, SmallRectanglesAndDegenerateCentres)
{
    Picture src = nineSlice();
    Picture p = blank(4, 3);
    // Width 3 holds both corners and one edge pixel, b or n, while height 2 holds only the top and
    // bottom corner rows.
    p.putStretched<Copy>({0, 0, 3, 2}, src, 0); // no middle band, one edge pixel
    EXPECT_EQ(toRows(p), (Rows{"abd.", "mnp.", "...."}));
    p = blank(4, 3);
    p.putStretched<Copy>({1, 1, 2, 2}, src, 0); // smaller than the margins: corners overlap
    // The 1 by 1 target ends up showing p, the bottom-right corner.
    EXPECT_EQ(toRows(p), (Rows{"....", ".p..", "...."}));
    src.setFixedLeft(2);
    src.setFixedRight(2); // centre width 0: nothing at all
    p = blank(4, 3);
    p.putStretched<Copy>({0, 0, 4, 3}, src, 0);
    // With no centre column the whole draw is dropped, corners included.
    EXPECT_EQ(toRows(p), blankRows(4, 3));
}

TEST(PictureNineSlice, OneDirectionAndNotResizable)
{
    Picture src = nineSlice();
    src.setVertResizable(false); // columns only: whole frame height, rows tiled
    Picture p = blank(6, 5);
    p.putStretched<Copy>({0, 0, 5, 5}, src, 0);
    // Width 5 gives a + bcb + d in each row, and the 5 rows take the 4 source rows whole before
    // starting again with a b c b d.
    EXPECT_EQ(toRows(p), (Rows{"abcbd.", "efgfh.", "ijkjl.", "mnonp.", "abcbd."}));

    src.setHorzResizable(false); // 1:1 at the top-left, clipped
    p = blank(6, 5);
    const GP::Rect clip(0, 0, 3, 2);
    // Without resizing, the frame is placed 1:1 at (1,1). The clip x < 3, y < 2 keeps only (1,1)
    // and (2,1), which hold a and b.
    p.putStretched<Copy>({1, 1, 5, 5}, src, 0, &clip);
    EXPECT_EQ(toRows(p), (Rows{"......", ".ab...", "......", "......", "......"}));
}

TEST(PictureNineSlice, FrameOfAStripAndBlendingAppliedOnce)
{
    Picture src;
    fillFromRows(src, {"abc", "def", "ghi", "ABC", "DEF", "GHI"});
    // Two 3 by 3 frames are stacked vertically, and frame 1 is the upper-case rows.
    src.setNumAnimations(2);
    makeNineSlice(src, 1);
    Picture p = blank(4, 4);
    // Frame 1 stretched to 4 by 4 repeats the centre E and the edges B, H, D and F twice each.
    p.putStretched<Copy>({0, 0, 4, 4}, src, 1);
    EXPECT_EQ(toRows(p), (Rows{"ABBC", "DEEF", "DEEF", "GHHI"}));

    // A half-transparent picture drawn into a rectangle of its own size is
    // applied once.
    Picture half;
    ASSERT_TRUE(half.setSize(3, 3));
    half.clear(0x80FFFFFF);
    half.setAlphaChannel(true);
    half.setVertResizable(true);
    half.setFixedTop(1);
    half.setFixedBottom(1);
    Picture once;
    ASSERT_TRUE(once.setSize(3, 3));
    once.clear(0xFF000000);
    once.putStretched<Blend>({0, 0, 3, 3}, half, 0);
    // One blend of alpha 0x80 white over opaque black gives 0x80 per channel. Blending the same
    // pixel twice would give a brighter grey.
    EXPECT_EQ(once.getPixel(1, 1), 0xFF808080u);
}

TEST(PictureNineSlice, EmptyAreaFlags)
{
    Picture src;
    ASSERT_TRUE(src.setSize(3, 6));
    src.clear(0);
    // Alpha 1 is enough to make an area non-empty. Frame 0 has one such pixel at the top-left and
    // one in the centre.
    src.getRow(0)[0] = 0x01000000; // frame 0: top-left and centre
    src.getRow(1)[1] = 0x01000000;
    for (int y = 3; y < 6; ++y) { // frame 1: all but the bottom-right
        for (int x = 0; x < 3; ++x) {
            src.getRow(y)[x] = (x == 2 && y == 5) ? 0 : 0xFF000000;
        }
    }
    src.setNumAnimations(2);
    src.initEmptyAreaFlags();
    EXPECT_TRUE(src.getEmptyAreaFlags().empty()); // not resizable
    makeNineSlice(src, 1);
    src.initEmptyAreaFlags();
    EXPECT_TRUE(src.getEmptyAreaFlags().empty()); // no alpha channel
    src.setAlphaChannel(true);
    src.initEmptyAreaFlags();
    // A set bit marks an area whose pixels are all transparent, consistent with reading order of
    // the 3 by 3 grid. Frame 0 clears bits 0 and 4 (top-left and centre), and frame 1 sets only
    // bit 8, its transparent bottom-right corner.
    EXPECT_EQ(src.getEmptyAreaFlags(), (std::vector<std::uint32_t>{511u & ~(1u | 16u), 256u}));
    src.setFixedLeft(2); // centre width 0
    src.initEmptyAreaFlags();
    EXPECT_TRUE(src.getEmptyAreaFlags().empty());
    src.setFixedLeft(-5); // more frames than rows: no frame, whatever the margins
    src.setFixedTop(-5);
    // 2^32 - 1 frames in 6 rows would leave each frame with no rows, so no flags are produced even
    // with the negative margins.
    src.setNumAnimations(0xFFFFFFFFu);
    src.initEmptyAreaFlags();
    EXPECT_TRUE(src.getEmptyAreaFlags().empty());
}

TEST(PictureNineSlice, EmptyAreasAreSkippedForTheFrameDrawn)
{
    // Frame 0 opaque; frame 1 transparent but for its centre. Copying a
    // transparent pixel onto a transparent destination would clear it to 0, so
    // the destination shows which areas were skipped.
    Picture src;
    ASSERT_TRUE(src.setSize(3, 6));
    src.clear(0xFF0000AA);
    for (int y = 3; y < 6; ++y) {
        std::fill_n(src.getRow(y), 3, 0x00112233u);
    }
    src.getRow(4)[1] = 0xFF0000BB;
    src.setNumAnimations(2);
    src.setAlphaChannel(true);
    makeNineSlice(src, 1);
    src.initEmptyAreaFlags();
    // Frame 0 has no empty area, while in frame 1 every area but the centre is empty.
    ASSERT_EQ(src.getEmptyAreaFlags(), (std::vector<std::uint32_t>{0u, 511u & ~16u}));
    for (unsigned frame : {1u, 7u}) { // beyond the strip: the last frame and its flags
        Picture p;
        ASSERT_TRUE(p.setSize(3, 3));
        p.clear(0x00ABCDEF);
        // Drawing with Copy onto 0x00ABCDEF skips the eight empty areas, so their pixels keep that
        // value and only the centre takes 0xFF0000BB.
        p.putStretched<Copy>({0, 0, 3, 3}, src, frame);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(p.getPixel(x, y), x == 1 && y == 1 ? 0xFF0000BBu : 0x00ABCDEFu)
                    << "frame " << frame << " at " << x << "," << y;
            }
        }
    }
}

TEST(PictureNames, HiDPIVariant)
{
    // Any factor above 1 picks the @2x name, even 1.5, and the suffix goes before the last
    // extension only.
    EXPECT_EQ(resolveHiDPIUrl("a/b.png", 1.5f), "a/b@2x.png");
    EXPECT_EQ(resolveHiDPIUrl("a/b.png", 1.0f), "a/b.png");
    EXPECT_EQ(resolveHiDPIUrl("button.png", 2.0f), "button@2x.png");
    // A dot in a directory name is no extension, and without an extension the suffix is appended.
    EXPECT_EQ(resolveHiDPIUrl("skin.d/noext", 2.0f), "skin.d/noext@2x");
    EXPECT_EQ(resolveHiDPIUrl("x.tar.gz", 2.0f), "x.tar@2x.gz");
}

TEST(PictureScaling, NearestKeepsPropertiesAndScalesMargins)
{
    Picture src;
    fillFromRows(src, {"ab", "cd"});
    src.setFixedLeft(1);
    src.setFixedTop(3);
    src.setNumAnimations(2);
    // Doubling scales the margins too, left 1 to 2 and top 3 to 6, and keeps the frame count.
    auto big = src.cloneAndScale(2.0f, Picture::kSamplingNearest);
    EXPECT_EQ(toRows(*big), (Rows{"aabb", "aabb", "ccdd", "ccdd"}));
    EXPECT_EQ(big->getFixedLeft(), 2);
    EXPECT_EQ(big->getFixedTop(), 6);
    EXPECT_EQ(big->getNumAnimations(), 2u);
    // Width and height are 2 × 1.5 = 3, and each output pixel must still take a source colour.
    auto three = src.cloneAndScale(1.5f, Picture::kSamplingNearest);
    EXPECT_EQ(three->getWidth(), 3);
    EXPECT_EQ(toRows(*three).size(), 3u);
    for (auto const& row : toRows(*three)) {
        EXPECT_EQ(row.find('?'), std::string::npos) << row; // every pixel written
    }
    Picture one;
    fillFromRows(one, {"ab"});
    // A 2 by 1 picture tripled gives 6 by 3, and each source pixel fills a 3 by 3 block.
    auto wide = one.cloneAndScale(3.0f, Picture::kSamplingNearest);
    EXPECT_EQ(toRows(*wide), (Rows{"aaabbb", "aaabbb", "aaabbb"}));
    // 2 × 0.1 rounds to a size of 0, giving a picture without pixels.
    auto none = src.cloneAndScale(0.1f, Picture::kSamplingNearest);
    EXPECT_FALSE(none->hasPixels());
}

TEST(PictureScaling, SmoothScalingFiltersNonPremultipliedPixels)
{
    // Transparent pixels carry a colour that must not bleed into the opaque
    // ones; uniform areas keep their exact colour.
    Picture src;
    ASSERT_TRUE(src.setSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The left half is transparent red and the right half is half-transparent blue. After
            // filtering, red or green in a visible pixel could only have come from the transparent
            // half.
            src.getRow(y)[x] = x < 8 ? 0x00FF0000 : 0x800000FF;
        }
    }
    src.setAlphaChannel(true);
    for (float factor : {0.5f, 2.0f, 0.75f}) {
        auto out = src.cloneAndScale(factor, Picture::kSamplingSmooth);
        // Output width is 16 × factor rounded: 8, 32 and 12.
        ASSERT_EQ(out->getWidth(), int(16 * factor + 0.5f));
        for (int y = 0; y < out->getHeight(); ++y) {
            for (int x = 0; x < out->getWidth(); ++x) {
                const std::uint32_t v = out->getPixel(x, y);
                if ((v >> 24) != 0) {
                    EXPECT_EQ(v & 0x00FFFF00u, 0u) << std::hex << v << " at " << x << "," << y;
                }
            }
            // Away from the boundary between the halves, the uniform colours come through exactly.
            // The last column keeps the blue, and the first stays fully transparent.
            EXPECT_EQ(out->getPixel(out->getWidth() - 1, y), 0x800000FFu);
            EXPECT_EQ(out->getPixel(0, y) >> 24, 0u);
        }
    }
}

} // namespace
} // namespace BV::UIA
