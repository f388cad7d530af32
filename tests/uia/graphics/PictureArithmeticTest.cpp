// The pixel arithmetic: hand-computed cases, and every alpha pairing of the
// row operations checked against the formulas written out plainly.

#include "PictureTestUtil.h"
#include "PixelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace BV::UIA {
namespace {

using Copy = PictureCombinerFunctors::CopySource;
using Blend = PictureCombinerFunctors::BlendUsingAlpha;
using Dye = PictureCombinerFunctors::DyeUsingAlphaMask;

// Byte i of a pixel: 0 is the lowest byte, and 3 is the alpha.
std::uint32_t ch(std::uint32_t p, int i)
{
    return (p >> (8 * i)) & 0xFF;
}

template<class F>
std::uint32_t perChannel(std::uint32_t alpha, F f)
{
    // Assembles a pixel from alpha and the values f gives for bytes 2, 1 and 0.
    return (alpha << 24) | (f(2) << 16) | (f(1) << 8) | f(0);
}

// ---- the formulas, written out plainly ----

std::uint32_t refNormal(std::uint32_t c, std::uint32_t d)
{
    // Source over destination with straight alpha and rounded divisions. For 0x80FF0000 over
    // white: m = 127 × 255 = 32385, outA = 128 + 127 = 255, and green = (32385 + 127) / 255 = 127,
    // giving 0xFFFF7F7F.
    const std::uint32_t sa = c >> 24, dA = d >> 24;
    if (sa == 255) {
        return c;
    }
    const std::uint32_t m = (255 - sa) * dA;
    const std::uint32_t outA = sa + (m + 127) / 255;
    // Transparent onto transparent gives the all-zero word, whatever the colours.
    if (outA == 0) {
        return 0;
    }
    return perChannel(std::min(outA, 255u), [&](int i) {
        return std::min((ch(c, i) * sa + (m * ch(d, i) + 127) / 255 + outA / 2) / outA, 255u);
    });
}

std::uint32_t refPlotLegacy(std::uint32_t c, std::uint32_t d)
{
    // Legacy plotting weights source and destination by sa and 256 - sa out of 256 and writes
    // alpha 0; sa 64 over 0x80 gives (0x20 × 64 + 0x80 × 192) >> 8 = 104 = 0x68 in red.
    const std::uint32_t sa = c >> 24;
    if (sa == 255) {
        return c;
    }
    if (sa == 0) {
        return d;
    }
    return perChannel(0, [&](int i) { return (ch(c, i) * sa + ch(d, i) * (256 - sa)) >> 8; });
}

std::uint32_t refCopyLegacy(std::uint32_t s, std::uint32_t d)
{
    // Legacy copying weights the destination by 255 - sa and keeps sa as alpha: 0x80FF0000 on
    // white gives 255 × 255 >> 8 = 254 in red and 255 × 127 >> 8 = 126 in the others.
    const std::uint32_t sa = s >> 24;
    if (sa == 255) {
        return s;
    }
    if (sa == 0) {
        return d;
    }
    return perChannel(sa, [&](int i) { return (ch(d, i) * (255 - sa) + ch(s, i) * sa) >> 8; });
}

std::uint32_t refWeighted(std::uint32_t colour, std::uint32_t a, std::uint32_t b, std::uint32_t d)
{
    // k approximates a × b / 255 within 0..255: a = 128 and b = 255 give (32640 + 127 + 1) >> 8 =
    // 128, and 255 × 255 gives exactly 255.
    std::uint32_t k = a * b;
    k = (k + (k >> 8) + 1) >> 8;
    // Destination alpha is kept; each channel moves toward colour by k / 255 with the same
    // rounding shift.
    return perChannel(d >> 24, [&](int i) {
        const std::uint32_t v = ch(d, i) * (255 - k) + ch(colour, i) * k;
        return (v + (v >> 8) + 1) >> 8;
    });
}

std::uint32_t refBlend(std::uint32_t s, std::uint32_t d)
{
    // Blend weights by source alpha times destination alpha, so a transparent destination never
    // changes.
    return refWeighted(s, s >> 24, d >> 24, d);
}

std::uint32_t refDye(std::uint32_t mask, std::uint32_t dye, std::uint32_t d)
{
    // Dye weights the dye colour by mask alpha times dye alpha; the mask's colour bytes play no
    // part.
    return refWeighted(dye, mask >> 24, dye >> 24, d);
}

// ---- hand-computed cases ----

struct Case
{
    std::uint32_t colour, dst, expected;
};

// Plots one colour on a 1 × 1 picture cleared to dst, in the given mode.
std::uint32_t plotOne(std::uint32_t colour, std::uint32_t dst, bool legacy)
{
    Picture p;
    EXPECT_TRUE(p.setSize(1, 1));
    p.setUseLegacyAlphaCompositing(legacy);
    p.clear(dst);
    p.setPixelUC(0, 0, colour);
    return p.getPixel(0, 0);
}

TEST(PictureArithmetic, PlottingNormalMode)
{
    // Half over half: m = 127 × 128 = 16256 gives outA = 128 + 64 = 192, red (32640 + 96) / 192 =
    // 170 = 0xAA, and blue (16256 + 96) / 192 = 85 = 0x55.
    const Case cases[] = {
        {0x80FF0000, 0xFFFFFFFF, 0xFFFF7F7F}, // half red over opaque white
        {0x80FF0000, 0x00000000, 0x80FF0000}, // onto transparent: the colour itself
        {0x00123456, 0x00ABCDEF, 0x00000000}, // nothing onto transparent gives 0
        {0x00123456, 0x80ABCDEF, 0x80ABCDEF}, // nothing onto something keeps it
        {0x80FF0000, 0x800000FF, 0xC0AA0055}, // half over half: outA 192
        {0xFF112233, 0x80ABCDEF, 0xFF112233}, // opaque stores
    };
    for (auto const& c : cases) {
        EXPECT_EQ(plotOne(c.colour, c.dst, false), c.expected) << std::hex << c.colour << " on " << c.dst;
    }
}

TEST(PictureArithmetic, PlottingLegacyMode)
{
    const Case cases[] = {
        {0x80FF0000, 0xFFFFFFFF, 0x00FF7F7F}, // alpha byte becomes 0
        {0x40204060, 0xFF808080, 0x00687078}, // weights 64 and 192 of 256
        {0x00123456, 0x80ABCDEF, 0x80ABCDEF}, // alpha 0 leaves the pixel
        {0xFF112233, 0x80ABCDEF, 0xFF112233},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(plotOne(c.colour, c.dst, true), c.expected) << std::hex << c.colour << " on " << c.dst;
    }
}

TEST(PictureArithmetic, FillWithAlphaZeroDoesNothingButPlottingClearsTransparentPixels)
{
    Picture p;
    ASSERT_TRUE(p.setSize(2, 1));
    p.clear(0x00ABCDEF);
    // fillArea skips a colour of alpha 0 entirely, while drawLineH plots it, and in normal mode
    // transparent onto transparent yields 0; drawLineH's third argument is a length, so only pixel
    // 0 is touched.
    p.fillArea(0, 0, 2, 1, 0x00123456);
    EXPECT_EQ(p.getPixel(0, 0), 0x00ABCDEFu);
    p.drawLineH(0, 0, 1, 0x00123456);
    EXPECT_EQ(p.getPixel(0, 0), 0u);
    EXPECT_EQ(p.getPixel(1, 0), 0x00ABCDEFu);
}

// srcAlpha decides whether the source's alpha takes part; the mode is set on the destination.
std::uint32_t copyOne(std::uint32_t src, std::uint32_t dst, bool srcAlpha, bool legacy)
{
    Picture s, d;
    EXPECT_TRUE(s.setSize(1, 1));
    EXPECT_TRUE(d.setSize(1, 1));
    s.clear(src);
    s.setAlphaChannel(srcAlpha);
    d.clear(dst);
    d.setUseLegacyAlphaCompositing(legacy);
    d.copyAreaUC(0, 0, 1, 1, s, 0, 0);
    return d.getPixel(0, 0);
}

TEST(PictureArithmetic, Copying)
{
    // Without alpha channel the word is copied, even a transparent one.
    EXPECT_EQ(copyOne(0x00123456, 0xFFFFFFFF, false, false), 0x00123456u);
    EXPECT_EQ(copyOne(0x80FF0000, 0xFFFFFFFF, false, true), 0x80FF0000u);
    // Legacy: weight 255 - sa (not 256), alpha becomes sa.
    EXPECT_EQ(copyOne(0x80FF0000, 0xFFFFFFFF, true, true), 0x80FE7E7Eu);
    // Alpha 0 leaves the destination, and alpha 255 stores the source, even over a transparent
    // pixel.
    EXPECT_EQ(copyOne(0x00123456, 0xFFABCDEF, true, true), 0xFFABCDEFu);
    EXPECT_EQ(copyOne(0xFF123456, 0x00ABCDEF, true, true), 0xFF123456u);
    // Normal: source over destination for every pixel.
    EXPECT_EQ(copyOne(0x80FF0000, 0xFFFFFFFF, true, false), 0xFFFF7F7Fu);
    // Both pixels transparent give 0, as in refNormal.
    EXPECT_EQ(copyOne(0x00123456, 0x00ABCDEF, true, false), 0x00000000u);
}

TEST(PictureArithmetic, CopyUsesLegacyWhenEitherPictureDoes)
{
    Picture s, d;
    ASSERT_TRUE(s.setSize(1, 1));
    ASSERT_TRUE(d.setSize(1, 1));
    s.clear(0x80FF0000);
    s.setAlphaChannel(true);
    s.setUseLegacyAlphaCompositing(true);
    d.clear(0xFFFFFFFF);
    d.copyAreaUC(0, 0, 1, 1, s, 0, 0);
    EXPECT_EQ(d.getPixel(0, 0), 0x80FE7E7Eu);
}

// Without useDye this blends src into dst with BlendUsingAlpha; with it, src serves as the alpha
// mask for the dye colour.
std::uint32_t combineOne(std::uint32_t src, std::uint32_t dst, std::uint32_t dye = 0, bool useDye = false)
{
    Picture s, d;
    EXPECT_TRUE(s.setSize(1, 1));
    EXPECT_TRUE(d.setSize(1, 1));
    s.clear(src);
    d.clear(dst);
    if (useDye) {
        PictureCombiner<Dye>(d, Dye(dye)).combine(0, 0, 1, 1, s, 0, 0);
    } else {
        d.putPicture<Blend>(0, 0, s, 0);
    }
    return d.getPixel(0, 0);
}

TEST(PictureArithmetic, BlendUsingAlpha)
{
    // k = 128: red (255 × 128 + 127 + 1) >> 8 = 128 = 0x80, and blue (255 × 127 + 126 + 1) >> 8 =
    // 127 = 0x7F.
    EXPECT_EQ(combineOne(0x80FF0000, 0xFF0000FF), 0xFF80007Fu); // k = 128
    EXPECT_EQ(combineOne(0x80FF0000, 0x000000FF), 0x000000FFu); // transparent destination: no change
    EXPECT_EQ(combineOne(0xFF000000, 0x80FFFFFF), 0x807F7F7Fu); // half-transparent destination halves it
    EXPECT_EQ(combineOne(0xFF123456, 0xFFABCDEF), 0xFF123456u); // opaque on opaque copies the colour
}

TEST(PictureArithmetic, DyeUsingAlphaMask)
{
    // Mask alpha 128 with opaque dye gives k = 128: red falls to 127 and green rises to 128.
    EXPECT_EQ(combineOne(0x80000000, 0xFFFF0000, 0xFF00FF00, true), 0xFF7F8000u);
    EXPECT_EQ(combineOne(0xFF000000, 0xFFFF0000, 0x8000FF00, true), 0xFF7F8000u); // dye alpha weighs too
    EXPECT_EQ(combineOne(0x00FFFFFF, 0xFFFF0000, 0xFF00FF00, true), 0xFFFF0000u); // empty mask
    // k = 255 replaces the colour fully, while destination alpha 0x40 stays.
    EXPECT_EQ(combineOne(0xFF000000, 0x40FF0000, 0xFF00FF00, true), 0x4000FF00u); // alpha kept
}

// ---- every alpha pairing through the row operations ----

// Each test of the row operations runs once per set of row kernels that this
// processor can run (portable, SSE2, AVX2), so that the narrower sets are
// checked on a machine that would choose a wider one.
class RowKernels : public ::testing::TestWithParam<DETAIL::eRowKernels>
{
protected:
    // A kernel set the processor lacks makes the test skip rather than fail.
    void SetUp() override
    {
        if (!DETAIL::selectRowKernels(GetParam())) {
            GTEST_SKIP() << "row kernels not available here";
        }
    }
    // Restores the automatic choice, so later tests run with the default kernels.
    void TearDown() override { DETAIL::selectBestRowKernels(); }
};

// Names each instantiation after its kernel set in the test output.
std::string kernelName(::testing::TestParamInfo<DETAIL::eRowKernels> const& info)
{
    switch (info.param) {
    case DETAIL::kRowKernelsPortable:
        return "Portable";
    case DETAIL::kRowKernelsSSE2:
        return "SSE2";
    case DETAIL::kRowKernelsAVX2:
        return "AVX2";
    }
    return "Unknown";
}

class RowPairs : public RowKernels
{
protected:
    // Row pixels with alpha (i + shift) & 255 and random colour channels.
    void fillRow(Picture& p, int shift)
    {
        // One row holds all 256 alpha values, rotated by shift.
        fillRow(p, [&](int i) { return (i + shift) & 255; });
    }
    // Destination rows: a run of opaque pixels, a run of transparent ones, then
    // every alpha.
    void fillDestination(Picture& p, int shift)
    {
        // Opaque and transparent runs of 64 make whole vector groups of one class; the last 128
        // pixels mix.
        fillRow(p, [&](int i) { return i < 64 ? 255 : i < 128 ? 0 : (i + shift) & 255; });
    }
    template<class A>
    void fillRow(Picture& p, A alpha)
    {
        ASSERT_TRUE(p.setSize(256, 1));
        for (int i = 0; i < 256; ++i) {
            p.getRow(0)[i] = (std::uint32_t(alpha(i)) << 24) | (m_random() & 0xFFFFFF);
        }
    }
    // The seed is fixed, so a failure repeats with the same pixels.
    std::mt19937 m_random{1234};
};

TEST_P(RowPairs, FillAndPlotMatchTheFormulas)
{
    // Every source alpha from 0 to 255 runs in both modes; fillArea must match drawLineH, except
    // that alpha 0 leaves the row unchanged.
    for (bool legacy : {false, true}) {
        for (int sa = 0; sa < 256; ++sa) {
            Picture fill, plot;
            fillDestination(fill, sa);
            plot.setSize(256, 1);
            std::copy_n(fill.getRow(0), 256, plot.getRow(0));
            fill.setUseLegacyAlphaCompositing(legacy);
            plot.setUseLegacyAlphaCompositing(legacy);
            const std::uint32_t colour = (std::uint32_t(sa) << 24) | (m_random() & 0xFFFFFF);
            std::vector<std::uint32_t> before(fill.getRow(0), fill.getRow(0) + 256);
            fill.fillArea(0, 0, 256, 1, colour);
            plot.drawLineH(0, 0, 256, colour);
            for (int i = 0; i < 256; ++i) {
                const std::uint32_t expected =
                    legacy ? refPlotLegacy(colour, before[i]) : refNormal(colour, before[i]);
                ASSERT_EQ(plot.getPixel(i, 0), expected) << std::hex << colour << " on " << before[i];
                ASSERT_EQ(fill.getPixel(i, 0), sa == 0 ? before[i] : expected);
            }
        }
    }
}

TEST_P(RowPairs, CombinersMatchTheFormulas)
{
    for (int shift = 0; shift < 256; ++shift) {
        Picture src;
        fillRow(src, shift);
        src.setAlphaChannel(true);
        Picture normal, legacy, blend, dye;
        // The destination shift of 3 × shift moves against the source's shift, so the alpha
        // pairings in the mixed part change every round.
        fillDestination(normal, 3 * shift);
        std::vector<std::uint32_t> before(normal.getRow(0), normal.getRow(0) + 256);
        for (Picture* p : {&legacy, &blend, &dye}) {
            ASSERT_TRUE(p->setSize(256, 1));
            std::copy(before.begin(), before.end(), p->getRow(0));
        }
        // Only this copy is in legacy mode, which makes putPicture<Copy> follow refCopyLegacy
        // while copyAreaUC on normal follows refNormal.
        legacy.setUseLegacyAlphaCompositing(true);
        // The dye alpha falls from 255 as shift rises.
        const std::uint32_t dyeColour = (std::uint32_t(255 - shift) << 24) | (m_random() & 0xFFFFFF);
        normal.copyAreaUC(0, 0, 256, 1, src, 0, 0);
        legacy.putPicture<Copy>(0, 0, src, 0);
        blend.putPicture<Blend>(0, 0, src, 0);
        PictureCombiner<Dye>(dye, Dye(dyeColour)).combine(0, 0, 256, 1, src, 0, 0);
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t s = src.getPixel(i, 0), d = before[i];
            ASSERT_EQ(normal.getPixel(i, 0), refNormal(s, d)) << std::hex << s << " on " << d;
            ASSERT_EQ(legacy.getPixel(i, 0), refCopyLegacy(s, d)) << std::hex << s << " on " << d;
            ASSERT_EQ(blend.getPixel(i, 0), refBlend(s, d)) << std::hex << s << " on " << d;
            ASSERT_EQ(dye.getPixel(i, 0), refDye(s, dyeColour, d)) << std::hex << s << " on " << d;
        }
    }
}

// Rows of every length from 0 to 40 at every offset from 0 to 8, so that the
// vector loops meet every remainder; pixel runs of one alpha class (opaque,
// transparent, anything) of random lengths make whole vector groups of each
// class as well as mixed ones. Pixels outside the row stay as they were.
TEST_P(RowPairs, EveryLengthAndOffset)
{
    constexpr int kWidth = 48;
    auto runsOfAlpha = [&](Picture& p) {
        ASSERT_TRUE(p.setSize(kWidth, 1));
        for (int i = 0; i < kWidth;) {
            // Kind 0 is opaque, 1 transparent and 2 random alpha; runs last 1 to 12 pixels and are
            // cut off at the row end.
            const std::uint32_t kind = m_random() % 3;
            for (int run = 1 + int(m_random() % 12); run > 0 && i < kWidth; --run, ++i) {
                const std::uint32_t alpha = kind == 0 ? 255 : kind == 1 ? 0 : m_random() & 255;
                p.getRow(0)[i] = (alpha << 24) | (m_random() & 0xFFFFFF);
            }
        }
    };
    for (int n = 0; n <= 40; ++n) {
        for (int offset = 0; offset <= 8; ++offset) {
            Picture src, dst;
            runsOfAlpha(src);
            runsOfAlpha(dst);
            src.setAlphaChannel(true);
            const std::vector<std::uint32_t> before(dst.getRow(0), dst.getRow(0) + kWidth);
            const std::uint32_t colour = m_random();
            // fillArea must store this opaque variant unchanged.
            const std::uint32_t opaque = colour | 0xFF000000u;
            struct Operation
            {
                char const* name;
                std::function<void(Picture&)> apply;
                std::function<std::uint32_t(std::uint32_t s, std::uint32_t d)> expected;
            };
            // "area colour" sets the words directly, alpha included, without compositing; its
            // rectangle ends, exclusive, at offset + n.
            const Operation operations[] = {
                {"fill", [&](Picture& p) { p.fillArea(offset, 0, n, 1, colour); },
                 [&](std::uint32_t, std::uint32_t d) {
                     return (colour >> 24) == 0 ? d : refNormal(colour, d);
                 }},
                {"fill opaque", [&](Picture& p) { p.fillArea(offset, 0, n, 1, opaque); },
                 [&](std::uint32_t, std::uint32_t) { return opaque; }},
                {"area colour",
                 [&](Picture& p) { p.setAreaColor(GP::Rect(offset, 0, offset + n, 1), colour); },
                 [&](std::uint32_t, std::uint32_t) { return colour; }},
                {"copy", [&](Picture& p) { p.copyAreaUC(offset, 0, n, 1, src, offset, 0); },
                 [&](std::uint32_t s, std::uint32_t d) { return refNormal(s, d); }},
                {"blend",
                 [&](Picture& p) { PictureCombiner<Blend>(p).combine(offset, 0, n, 1, src, offset, 0); },
                 [&](std::uint32_t s, std::uint32_t d) { return refBlend(s, d); }},
                {"dye",
                 [&](Picture& p) {
                     PictureCombiner<Dye>(p, Dye(colour)).combine(offset, 0, n, 1, src, offset, 0);
                 },
                 [&](std::uint32_t s, std::uint32_t d) { return refDye(s, colour, d); }},
            };
            for (Operation const& operation : operations) {
                // Every operation starts from the same destination row.
                std::copy(before.begin(), before.end(), dst.getRow(0));
                operation.apply(dst);
                for (int i = 0; i < kWidth; ++i) {
                    const bool inside = i >= offset && i < offset + n;
                    const std::uint32_t expected =
                        inside ? operation.expected(src.getPixel(i, 0), before[i]) : before[i];
                    ASSERT_EQ(dst.getPixel(i, 0), expected)
                        << operation.name << ", length " << n << ", offset " << offset << ", pixel " << i;
                }
            }
        }
    }
}

// Glyph coverage over every row length from 0 to 40 (the last pixels of a row
// take another path than whole vector groups), with runs of nine pixels
// without coverage.
TEST_P(RowPairs, CoverageMatchesTheFormulaForEveryLength)
{
    for (int n = 0; n <= 40; ++n) {
        std::vector<std::uint32_t> row(48), before;
        std::vector<std::uint8_t> coverage(48);
        for (int i = 0; i < 48; ++i) {
            row[i] = m_random();
            // Coverage is 0 on alternating runs of nine pixels, shifted with n so that run edges
            // fall at different places each round.
            coverage[i] = ((i + n) / 9) % 2 == 0 ? 0 : std::uint8_t(m_random());
        }
        before = row;
        const std::uint32_t colour = m_random();
        DETAIL::coverageRow(row.data(), coverage.data(), n, colour);
        for (int i = 0; i < 48; ++i) {
            std::uint32_t expected = before[i];
            if (i < n) {
                // Weight t = coverage × colour alpha / 255, out of 256; alpha adds t and saturates
                // at 255, so alpha 200 plus t 100 gives 255.
                const std::uint32_t t = coverage[i] * (colour >> 24) / 255;
                expected = perChannel(std::min((before[i] >> 24) + t, 255u), [&](int c) {
                    return (ch(before[i], c) * (256 - t) + ch(colour, c) * t) >> 8;
                });
            }
            ASSERT_EQ(row[i], expected) << "length " << n << ", pixel " << i;
        }
    }
}

// SetUp skips the kernel sets this processor cannot run.
INSTANTIATE_TEST_SUITE_P(EachKernelSet, RowPairs,
                         ::testing::Values(DETAIL::kRowKernelsPortable, DETAIL::kRowKernelsSSE2,
                                           DETAIL::kRowKernelsAVX2),
                         kernelName);

} // namespace
} // namespace BV::UIA
