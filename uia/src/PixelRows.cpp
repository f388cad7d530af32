/*
 * Blending, filling and premultiplying rows of 0xAARRGGBB pixels, behind one set of row functions.
 * Each row call goes through s_kernels, a table of function pointers that points at the portable,
 * SSE2 or AVX2 kernels; a static object picks the widest set the processor supports when the
 * program starts, and selectRowKernels can switch sets later. The vector kernels handle whole
 * groups of pixels and pass the rest of a row to the next narrower set (AVX2 to SSE2, SSE2 to
 * portable). The single-pixel formulas here define the results that the row kernels follow.
 */
#include "PixelRows.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#define QDQ7_PIXEL_SSE2 1
// The AVX2 kernels are compiled beside the baseline ones and chosen at start
// when the processor has AVX2.
#if defined(__GNUC__) || defined(__clang__)
#define QDQ7_PIXEL_AVX2 1
#endif
#endif

namespace BV::UIA::DETAIL {

namespace {

// ceil(2^32 / d): floor(n / d) == (n * r[d]) >> 32 for every n < 2^32 / d, far
// above the largest numerator of overNormal (about 2^17).
constexpr std::array<uint64_t, 256> makeReciprocals()
{
    // Index 0 stays 0 and is never read: callers divide only by an alpha of at least 1.
    std::array<uint64_t, 256> r{};
    for (uint64_t d = 1; d < 256; ++d) {
        // Rounds up, so the multiply-and-shift never gives a result one too low; for d = 3 the
        // value is 1431655766, and 255 * that >> 32 is 85.
        r[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
    return r;
}
constexpr std::array<uint64_t, 256> s_reciprocals = makeReciprocals();

inline uint32_t channel(uint32_t p, int shift)
{
    return (p >> shift) & 0xFF;
}

inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Source over an opaque destination: outA = 255 and every channel is
// (S * sa + D * (255 - sa) + 127) / 255. Holds for every sa, 0 and 255 included.
inline uint32_t overOpaque(uint32_t s, uint32_t d)
{
    // Example with the formula above: sa = 128, source red 255 over destination red 0 gives (32640
    // + 127) / 255 = 128.
    const uint32_t sa = s >> 24;
    const uint32_t inv = 255 - sa;
    const uint32_t r = div255(channel(s, 16) * sa + channel(d, 16) * inv + 127);
    const uint32_t g = div255(channel(s, 8) * sa + channel(d, 8) * inv + 127);
    const uint32_t b = div255(channel(s, 0) * sa + channel(d, 0) * inv + 127);
    return pack(255, r, g, b);
}

// The general case of overNormal, for a destination that is neither opaque nor
// fully transparent.
inline uint32_t overGeneral(uint32_t s, uint32_t d)
{
    const uint32_t sa = s >> 24;
    // The destination's share of coverage, still scaled by 255 * 255; sa = 128 over da = 128 gives
    // m = 16256 and outA = 128 + 64 = 192.
    const uint32_t m = (255 - sa) * (d >> 24);
    const uint32_t outA = sa + div255(m + 127);
    if (outA == 0) {
        return 0;
    }
    // Dividing by outA through the reciprocal table; adding outA / 2 to the numerator rounds to
    // nearest instead of down.
    const uint64_t recip = s_reciprocals[outA];
    auto mix = [&](int shift) {
        const uint32_t n = channel(s, shift) * sa + (m * channel(d, shift) + 127) / 255 + outA / 2;
        return std::min<uint32_t>(uint32_t((n * recip) >> 32), 255);
    };
    return pack(std::min<uint32_t>(outA, 255), mix(16), mix(8), mix(0));
}

// Runs of destination pixels with equal alpha class are handled by tight loops
// that the compiler vectorises.
template<class Opaque, class Clear, class General>
inline void overRuns(uint32_t* dst, int n, Opaque opaque, Clear clear, General general)
{
    int i = 0;
    while (i < n) {
        // Pixels are classed by destination alpha: runs of opaque or of fully transparent pixels
        // go to one callback each, while a partly transparent pixel goes to general alone.
        const uint32_t a = alphaOf(dst[i]);
        int j = i + 1;
        if (a == 255) {
            while (j < n && alphaOf(dst[j]) == 255) {
                ++j;
            }
            opaque(i, j);
        } else if (a == 0) {
            while (j < n && alphaOf(dst[j]) == 0) {
                ++j;
            }
            clear(i, j);
        } else {
            general(i);
        }
        i = j;
    }
}

void plotConstantLegacy(uint32_t* dst, int n, uint32_t c)
{
    const uint32_t sa = c >> 24;
    // 256 - sa with a shift by 8 instead of a division by 255; sa = 128, colour 255 over 0 gives
    // (255 * 128) >> 8 = 127.
    const uint32_t inv = 256 - sa;
    const uint32_t r0 = channel(c, 16) * sa;
    const uint32_t g0 = channel(c, 8) * sa;
    const uint32_t b0 = channel(c, 0) * sa;
    for (int k = 0; k < n; ++k) {
        const uint32_t d = dst[k];
        dst[k] = pack(0, (r0 + channel(d, 16) * inv) >> 8, (g0 + channel(d, 8) * inv) >> 8,
                      (b0 + channel(d, 0) * inv) >> 8);
    }
}

// The blend of BlendUsingAlpha and DyeUsingAlphaMask: every colour channel
// moves from the destination towards the colour by k / 255 (both products
// divided as div255); the destination's alpha stays.
inline uint32_t weightedMix(uint32_t colour, uint32_t k, uint32_t d)
{
    // With k = 0 the destination colour is kept and with k = 255 the colour replaces it.
    auto mix = [&](int shift) { return div255(channel(d, shift) * (255 - k) + channel(colour, shift) * k); };
    return (d & 0xFF000000u) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

} // namespace

uint32_t overNormal(uint32_t src, uint32_t dst)
{
    // An opaque source hides the destination entirely, whatever its alpha.
    if ((src >> 24) == 255) {
        return src;
    }
    switch (dst >> 24) {
    case 255:
        return overOpaque(src, dst);
    case 0:
        // Over a fully transparent destination the source is taken as it is, except that a fully
        // transparent source becomes 0 rather than keeping its colour bits.
        return (src >> 24) ? src : 0;
    default:
        return overGeneral(src, dst);
    }
}

uint32_t plotLegacy(uint32_t c, uint32_t d)
{
    const uint32_t sa = c >> 24;
    // The two extremes return an input unchanged; only partial alpha uses the shift-by-8 blend.
    if (sa == 255) {
        return c;
    }
    if (sa == 0) {
        return d;
    }
    const uint32_t inv = 256 - sa;
    return pack(0, (channel(c, 16) * sa + channel(d, 16) * inv) >> 8,
                (channel(c, 8) * sa + channel(d, 8) * inv) >> 8,
                (channel(c, 0) * sa + channel(d, 0) * inv) >> 8);
}

uint32_t copyLegacy(uint32_t s, uint32_t d)
{
    const uint32_t sa = s >> 24;
    if (sa == 255) {
        return s;
    }
    if (sa == 0) {
        return d;
    }
    const uint32_t inv = 255 - sa;
    return pack(sa, (channel(d, 16) * inv + channel(s, 16) * sa) >> 8,
                (channel(d, 8) * inv + channel(s, 8) * sa) >> 8,
                (channel(d, 0) * inv + channel(s, 0) * sa) >> 8);
}

uint32_t blendUsingAlpha(uint32_t s, uint32_t d)
{
    // The weight is the product of both alphas, so a fully transparent destination pixel keeps its
    // colour and the source has full effect only where both are opaque.
    return weightedMix(s, div255(alphaOf(s) * alphaOf(d)), d);
}

uint32_t dyeUsingAlphaMask(uint32_t mask, uint32_t dye, uint32_t d)
{
    // The mask supplies only its alpha; the dye's own alpha scales it.
    return weightedMix(dye, div255(alphaOf(mask) * alphaOf(dye)), d);
}

namespace {

// The portable kernels: the formulas pixel by pixel, in loops the compiler may
// vectorise. They also finish the rows of the vector kernels.
namespace portable {

void store(uint32_t* dst, int n, uint32_t colour)
{
    std::fill(dst, dst + n, colour);
}

void plotOver(uint32_t* dst, int n, uint32_t c)
{
    const uint32_t sa = c >> 24;
    const uint32_t inv = 255 - sa;
    // The source terms and the rounding 127 are the same for every pixel, so they are worked out
    // once before the loop.
    const uint32_t r0 = channel(c, 16) * sa + 127;
    const uint32_t g0 = channel(c, 8) * sa + 127;
    const uint32_t b0 = channel(c, 0) * sa + 127;
    overRuns(
        dst, n,
        [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                const uint32_t d = dst[k];
                dst[k] = pack(255, div255(r0 + channel(d, 16) * inv), div255(g0 + channel(d, 8) * inv),
                              div255(b0 + channel(d, 0) * inv));
            }
        },
        [&](int from, int to) { std::fill(dst + from, dst + to, sa ? c : 0u); },
        [&](int k) { dst[k] = overGeneral(c, dst[k]); });
}

void copyOver(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = overNormal(src[k], dst[k]);
    }
}

void blend(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = blendUsingAlpha(src[k], dst[k]);
    }
}

void dye(uint32_t* dst, uint32_t const* mask, int n, uint32_t colour)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = dyeUsingAlphaMask(mask[k], colour, dst[k]);
    }
}

void coverage(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    for (int k = 0; k < n; ++k) {
        // The pixel's weight is its coverage scaled by the colour's alpha, 0 to 255.
        const uint32_t t = div255(coverage[k] * a);
        const uint32_t d = dst[k];
        auto mix = [&](int shift) {
            return (channel(d, shift) * (256 - t) + channel(colour, shift) * t) >> 8;
        };
        // Alpha grows by the weight and is clamped at 255; a destination alpha of 200 with t = 100
        // gives 255.
        dst[k] = pack(std::min<uint32_t>((d >> 24) + t, 255), mix(16), mix(8), mix(0));
    }
}

} // namespace portable

#if QDQ7_PIXEL_SSE2
// Four pixels in 128 bits; a 16-bit lane per channel after unpacking.
struct Vec128
{
    using R = __m128i;
    static constexpr int kPixels = 4;

    static R load(uint32_t const* p) { return _mm_loadu_si128(reinterpret_cast<R const*>(p)); }
    static void store(uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<R*>(p), v); }
    static R zero() { return _mm_setzero_si128(); }
    static R splat32(uint32_t v) { return _mm_set1_epi32(int(v)); }
    static R splat16(uint16_t v) { return _mm_set1_epi16(short(v)); }
    // Bytes widened to 16-bit lanes with zero above; pack narrows them back with unsigned
    // saturation, so lanes above 255 become 255.
    static R lo(R v) { return _mm_unpacklo_epi8(v, zero()); }
    static R hi(R v) { return _mm_unpackhi_epi8(v, zero()); }
    static R pack(R lo, R hi) { return _mm_packus_epi16(lo, hi); }
    static R add(R a, R b) { return _mm_add_epi16(a, b); }
    static R sub(R a, R b) { return _mm_sub_epi16(a, b); }
    static R mul(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R mulhi(R a, R b) { return _mm_mulhi_epu16(a, b); }
    template<int n>
    static R shr(R a)
    {
        return _mm_srli_epi16(a, n);
    }
    static R bitAnd(R a, R b) { return _mm_and_si128(a, b); }
    static R bitOr(R a, R b) { return _mm_or_si128(a, b); }
    static R andNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R eq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    // True only when all four 32-bit lanes match, which is all 16 bytes of the mask.
    static bool allEqual32(R a, R b) { return _mm_movemask_epi8(eq32(a, b)) == 0xFFFF; }
    // Each pixel's alpha lane copied into its four lanes.
    static R alphaLanes(R x16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x16, 0xFF), 0xFF); }
    static R splat64(uint64_t v) { return _mm_set1_epi64x(std::int64_t(v)); }
    // kPixels coverage bytes, each in the alpha byte of its pixel.
    static R coverageInAlpha(uint8_t const* c)
    {
        uint32_t four;
        std::memcpy(&four, c, 4);
        const R bytes = _mm_cvtsi32_si128(int(four));
        // Each byte is widened to 32 bits, then shifted up 24 bits into the alpha position.
        return _mm_slli_epi32(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero()), zero()), 24);
    }
    static bool noCoverage(uint8_t const* c)
    {
        uint32_t four;
        std::memcpy(&four, c, 4);
        // True when all four coverage bytes are zero.
        return four == 0;
    }
};

namespace sse2 {
using V = Vec128;
namespace Tail = portable;
#include "PixelRowKernels.inc"

// The coverage tail of the SSE2 set stays pixel by pixel in the portable kernel.
void coverageTail(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour)
{
    portable::coverage(dst, coverage, n, colour);
}
} // namespace sse2
#endif

#if QDQ7_PIXEL_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// Eight pixels in 256 bits; unpacking and packing work within each 128-bit
// half, as the kernels expect.
struct Vec256
{
    using R = __m256i;
    static constexpr int kPixels = 8;

    static R load(uint32_t const* p) { return _mm256_loadu_si256(reinterpret_cast<R const*>(p)); }
    static void store(uint32_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<R*>(p), v); }
    static R zero() { return _mm256_setzero_si256(); }
    static R splat32(uint32_t v) { return _mm256_set1_epi32(int(v)); }
    static R splat16(uint16_t v) { return _mm256_set1_epi16(short(v)); }
    static R lo(R v) { return _mm256_unpacklo_epi8(v, zero()); }
    static R hi(R v) { return _mm256_unpackhi_epi8(v, zero()); }
    static R pack(R lo, R hi) { return _mm256_packus_epi16(lo, hi); }
    static R add(R a, R b) { return _mm256_add_epi16(a, b); }
    static R sub(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R mul(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R mulhi(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    template<int n>
    static R shr(R a)
    {
        return _mm256_srli_epi16(a, n);
    }
    static R bitAnd(R a, R b) { return _mm256_and_si256(a, b); }
    static R bitOr(R a, R b) { return _mm256_or_si256(a, b); }
    static R andNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R eq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    // The 256-bit movemask gives a 32-bit int, so all bytes equal shows as -1.
    static bool allEqual32(R a, R b) { return _mm256_movemask_epi8(eq32(a, b)) == -1; }
    static R alphaLanes(R x16) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x16, 0xFF), 0xFF); }
    static R splat64(uint64_t v) { return _mm256_set1_epi64x(std::int64_t(v)); }
    static R coverageInAlpha(uint8_t const* c)
    {
        // Eight coverage bytes read as one 64-bit load and each widened to a 32-bit lane.
        return _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(c))),
                                 24);
    }
    static bool noCoverage(uint8_t const* c)
    {
        uint64_t eight;
        std::memcpy(&eight, c, 8);
        return eight == 0;
    }
};

namespace avx2 {
using V = Vec256;
namespace Tail = sse2;
#include "PixelRowKernels.inc"

// The last one to seven pixels as one group, through masked loads and stores
// (no bytes outside the row are touched).
void coverageTail(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour)
{
    if (n <= 0) {
        return;
    }
    uint64_t weights = 0;
    // Gathers only the n bytes that belong to the row, so no coverage byte past its end is read.
    for (int i = 0; i < n; ++i) {
        weights |= uint64_t(coverage[i]) << (8 * i);
    }
    // No coverage means no change, so the destination is not loaded at all.
    if (weights == 0) {
        return;
    }
    const tLanes c{};
    // Lane i is enabled exactly when i < n; masked-off lanes load as zero and are not stored.
    const R first = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const R x = _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_set_epi64x(0, std::int64_t(weights))), 24);
    const R d = _mm256_maskload_epi32(reinterpret_cast<int const*>(dst), first);
    const R mixed = coverageGroup(x, d, V::lo(V::splat32(colour)), V::splat16(uint16_t(colour >> 24)), c);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), first, mixed);
}
} // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// One entry per row operation that has vector versions; the three sets fill the same slots in the
// same order.
struct tRowKernels
{
    void (*store)(uint32_t*, int, uint32_t);
    void (*plotOver)(uint32_t*, int, uint32_t);
    void (*copyOver)(uint32_t*, uint32_t const*, int);
    void (*blend)(uint32_t*, uint32_t const*, int);
    void (*dye)(uint32_t*, uint32_t const*, int, uint32_t);
    void (*coverage)(uint32_t*, uint8_t const*, int, uint32_t);
};

constexpr tRowKernels s_portableKernels{portable::store, portable::plotOver, portable::copyOver,
                                        portable::blend, portable::dye,      portable::coverage};
#if QDQ7_PIXEL_SSE2
constexpr tRowKernels s_sse2Kernels{sse2::store, sse2::plotOver, sse2::copyOver,
                                    sse2::blend, sse2::dye,      sse2::coverage};
#endif
#if QDQ7_PIXEL_AVX2
constexpr tRowKernels s_avx2Kernels{avx2::store, avx2::plotOver, avx2::copyOver,
                                    avx2::blend, avx2::dye,      avx2::coverage};
#endif

// The baseline until the choice at start (and for anything painted before it).
#if QDQ7_PIXEL_SSE2
tRowKernels const* s_kernels = &s_sse2Kernels;
#else
tRowKernels const* s_kernels = &s_portableKernels;
#endif

// The widest kernels this processor runs, chosen once at start.
struct tKernelChoice
{
    // Runs during static initialisation; rows painted by other static initialisers before this one
    // use the baseline above.
    tKernelChoice() { selectBestRowKernels(); }
} s_kernelChoice;

} // namespace

bool selectRowKernels(eRowKernels kernels)
{
    // Returns false and leaves the current set unchanged when the set is not compiled in or the
    // processor lacks it.
    switch (kernels) {
    case kRowKernelsPortable:
        s_kernels = &s_portableKernels;
        return true;
    case kRowKernelsSSE2:
#if QDQ7_PIXEL_SSE2
        s_kernels = &s_sse2Kernels;
        return true;
#else
        return false;
#endif
    case kRowKernelsAVX2:
#if QDQ7_PIXEL_AVX2
        // The processor feature data must be initialised before __builtin_cpu_supports can be
        // trusted from code that runs during static initialisation.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) {
            s_kernels = &s_avx2Kernels;
            return true;
        }
#endif
        return false;
    }
    return false;
}

void selectBestRowKernels()
{
    // Widest first; the portable set always succeeds, so the loop always selects something.
    for (eRowKernels kernels : {kRowKernelsAVX2, kRowKernelsSSE2, kRowKernelsPortable}) {
        if (selectRowKernels(kernels)) {
            return;
        }
    }
}

void storeRow(uint32_t* dst, int n, uint32_t colour)
{
    s_kernels->store(dst, n, colour);
}

void plotRow(uint32_t* dst, int n, uint32_t colour, bool legacy)
{
    const uint32_t sa = colour >> 24;
    // An opaque colour covers every pixel, so a plain store is enough in both modes.
    if (sa == 255) {
        s_kernels->store(dst, n, colour);
    } else if (legacy) {
        // A fully transparent colour leaves legacy rows untouched; the normal path still runs and
        // sets fully transparent destination pixels to 0.
        if (sa != 0) {
            plotConstantLegacy(dst, n, colour);
        }
    } else {
        s_kernels->plotOver(dst, n, colour);
    }
}

void fillRow(uint32_t* dst, int n, uint32_t colour, bool legacy)
{
    // Unlike plotRow, a fully transparent colour skips the row in both modes, so even fully
    // transparent pixels keep their colour bits.
    if ((colour >> 24) != 0) {
        plotRow(dst, n, colour, legacy);
    }
}

void plotColumn(uint32_t* dst, int n, int step, uint32_t colour, bool legacy)
{
    // step is counted in pixels, so a row stride moves down a column.
    for (int k = 0; k < n; ++k, dst += step) {
        *dst = legacy ? plotLegacy(colour, *dst) : overNormal(colour, *dst);
    }
}

void copyRowNormal(uint32_t* dst, uint32_t const* src, int n)
{
    s_kernels->copyOver(dst, src, n);
}

void copyRowLegacy(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = copyLegacy(src[k], dst[k]);
    }
}

void blendRow(uint32_t* dst, uint32_t const* src, int n)
{
    s_kernels->blend(dst, src, n);
}

void dyeRow(uint32_t* dst, uint32_t const* mask, int n, uint32_t dye)
{
    s_kernels->dye(dst, mask, n, dye);
}

void coverageRow(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour)
{
    s_kernels->coverage(dst, coverage, n, colour);
}

void invertRow(uint32_t* dst, int n)
{
    for (int k = 0; k < n; ++k) {
        // Only the colour channels are flipped; alpha is kept.
        dst[k] ^= 0x00FFFFFFu;
    }
}

void premultiplyRow(uint32_t* dst, uint32_t const* src, int n)
{
    int k = 0;
#if QDQ7_PIXEL_SSE2
    using V = Vec128;
    const sse2::tLanes lanes{};
    for (; k + V::kPixels <= n; k += V::kPixels) {
        const V::R s = V::load(src + k);
        auto premultiplied = [&](V::R s16) {
            // Each channel is multiplied by its own pixel's alpha; the alpha lane is multiplied by
            // itself, and keepAlpha puts back the original alpha.
            return sse2::div255(V::add(V::mul(s16, V::alphaLanes(s16)), lanes.half), lanes);
        };
        V::store(dst + k,
                 sse2::keepAlpha(V::pack(premultiplied(V::lo(s)), premultiplied(V::hi(s))), s, lanes));
    }
#endif
    for (; k < n; ++k) {
        const uint32_t s = src[k];
        const uint32_t a = s >> 24;
        // Rounded to nearest: alpha 128 with channel 255 gives (32640 + 127) / 255 = 128.
        dst[k] = pack(a, div255(channel(s, 16) * a + 127), div255(channel(s, 8) * a + 127),
                      div255(channel(s, 0) * a + 127));
    }
}

void opaqueRow(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        // Forces alpha to 255 and keeps the colour bits as stored.
        dst[k] = src[k] | 0xFF000000u;
    }
}

void unpremultiplyRow(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        // Each source pixel is read before its destination is written, so dst may equal src, as
        // the smooth scaler uses it.
        const uint32_t s = src[k];
        const uint32_t a = s >> 24;
        if (a == 0) {
            dst[k] = 0;
        } else if (a == 255) {
            dst[k] = s;
        } else {
            auto un = [&](int shift) {
                // Rounded with a / 2 and clamped, since a filtered channel can exceed its alpha;
                // alpha 128 with channel 128 gives (32640 + 64) / 128 = 255.
                return std::min<uint32_t>((channel(s, shift) * 255 + a / 2) / a, 255);
            };
            dst[k] = pack(a, un(16), un(8), un(0));
        }
    }
}

} // namespace BV::UIA::DETAIL
