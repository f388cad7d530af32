#include "PixelRows.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QDQ7_PIXEL_SSE2 1
#endif

namespace BV::UIA::DETAIL {

namespace {

// ceil(2^32 / d): floor(n / d) == (n * r[d]) >> 32 for every n < 2^32 / d, far
// above the largest numerator of overNormal (about 2^17).
constexpr std::array<uint64_t, 256> makeReciprocals()
{
    std::array<uint64_t, 256> r{};
    for (uint64_t d = 1; d < 256; ++d) {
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

#if QDQ7_PIXEL_SSE2
// Four pixels at a time, every channel in a 16-bit lane. The formulas are the
// scalar ones: no intermediate value exceeds 65535, so the lanes never carry.
namespace sse2 {

inline __m128i load(uint32_t const* p)
{
    return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
}

inline void store(uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i alphaMask()
{
    return _mm_set1_epi32(int(0xFF000000u));
}

// Each pixel's alpha lane copied into its four lanes.
inline __m128i alphaLanes(__m128i x16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x16, 0xFF), 0xFF);
}

// floor(x / 255) per lane, as div255.
inline __m128i div255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// d * (255 - k) + s * k per lane, divided as div255.
inline __m128i weighted(__m128i d16, __m128i s16, __m128i k)
{
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), k);
    return div255(_mm_add_epi16(_mm_mullo_epi16(d16, inv), _mm_mullo_epi16(s16, k)));
}

template<class Half>
inline __m128i perHalf(__m128i a, __m128i b, Half half)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_packus_epi16(lo, hi);
}

// overOpaque of four pixels.
inline __m128i overOpaque(__m128i s, __m128i d)
{
    const __m128i mixed = perHalf(s, d, [](__m128i s16, __m128i d16) {
        const __m128i a = alphaLanes(s16);
        const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, inv));
        return div255(_mm_add_epi16(x, _mm_set1_epi16(127)));
    });
    return _mm_or_si128(mixed, alphaMask());
}

// Over a fully transparent destination: the source, or 0 where its alpha is 0.
inline __m128i overClear(__m128i s)
{
    const __m128i transparent = _mm_cmpeq_epi32(_mm_and_si128(s, alphaMask()), _mm_setzero_si128());
    return _mm_andnot_si128(transparent, s);
}

inline bool allAlpha(__m128i d, __m128i alpha)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alphaMask()), alpha)) == 0xFFFF;
}

// Source over destination for four pixels: vector paths for destinations that
// are all opaque or all transparent, the scalar formula otherwise.
inline void over4(uint32_t* dst, __m128i s, uint32_t const* src)
{
    const __m128i d = load(dst);
    if (allAlpha(d, alphaMask())) {
        store(dst, overOpaque(s, d));
    } else if (allAlpha(d, _mm_setzero_si128())) {
        store(dst, overClear(s));
    } else {
        for (int j = 0; j < 4; ++j) {
            dst[j] = overNormal(src[j], dst[j]);
        }
    }
}

inline __m128i keepAlpha(__m128i mixed, __m128i d)
{
    return _mm_or_si128(_mm_andnot_si128(alphaMask(), mixed), _mm_and_si128(d, alphaMask()));
}

} // namespace sse2
#endif

// Source over an opaque destination: outA = 255 and every channel is
// (S * sa + D * (255 - sa) + 127) / 255. Holds for every sa, 0 and 255 included.
inline uint32_t overOpaque(uint32_t s, uint32_t d)
{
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
    const uint32_t m = (255 - sa) * (d >> 24);
    const uint32_t outA = sa + div255(m + 127);
    if (outA == 0) {
        return 0;
    }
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

void plotConstantNormal(uint32_t* dst, int n, uint32_t c)
{
#if QDQ7_PIXEL_SSE2
    {
        // Four pixels at a time; over opaque pixels the colour's part
        // S * sa + 127 is the same for every pixel.
        const __m128i zero = _mm_setzero_si128();
        const __m128i s = _mm_set1_epi32(int(c));
        const __m128i s16 = _mm_unpacklo_epi8(s, zero);
        const __m128i colourPart =
            _mm_add_epi16(_mm_mullo_epi16(s16, sse2::alphaLanes(s16)), _mm_set1_epi16(127));
        const __m128i inv = _mm_set1_epi16(short(255 - (c >> 24)));
        const __m128i clear = sse2::overClear(s);
        int k = 0;
        for (; k + 4 <= n; k += 4) {
            const __m128i d = sse2::load(dst + k);
            if (sse2::allAlpha(d, sse2::alphaMask())) {
                auto half = [&](__m128i d16) {
                    return sse2::div255(_mm_add_epi16(_mm_mullo_epi16(d16, inv), colourPart));
                };
                const __m128i mixed =
                    _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero)), half(_mm_unpackhi_epi8(d, zero)));
                sse2::store(dst + k, _mm_or_si128(mixed, sse2::alphaMask()));
            } else if (sse2::allAlpha(d, zero)) {
                sse2::store(dst + k, clear);
            } else {
                for (int j = k; j < k + 4; ++j) {
                    dst[j] = overNormal(c, dst[j]);
                }
            }
        }
        dst += k;
        n -= k;
    }
#endif
    const uint32_t sa = c >> 24;
    const uint32_t inv = 255 - sa;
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

void plotConstantLegacy(uint32_t* dst, int n, uint32_t c)
{
    const uint32_t sa = c >> 24;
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
    auto mix = [&](int shift) { return div255(channel(d, shift) * (255 - k) + channel(colour, shift) * k); };
    return (d & 0xFF000000u) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

} // namespace

uint32_t overNormal(uint32_t src, uint32_t dst)
{
    if ((src >> 24) == 255) {
        return src;
    }
    switch (dst >> 24) {
    case 255:
        return overOpaque(src, dst);
    case 0:
        return (src >> 24) ? src : 0;
    default:
        return overGeneral(src, dst);
    }
}

uint32_t plotLegacy(uint32_t c, uint32_t d)
{
    const uint32_t sa = c >> 24;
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
    return weightedMix(s, div255(alphaOf(s) * alphaOf(d)), d);
}

uint32_t dyeUsingAlphaMask(uint32_t mask, uint32_t dye, uint32_t d)
{
    return weightedMix(dye, div255(alphaOf(mask) * alphaOf(dye)), d);
}

void plotRow(uint32_t* dst, int n, uint32_t colour, bool legacy)
{
    const uint32_t sa = colour >> 24;
    if (sa == 255) {
        std::fill(dst, dst + n, colour);
    } else if (legacy) {
        if (sa != 0) {
            plotConstantLegacy(dst, n, colour);
        }
    } else {
        plotConstantNormal(dst, n, colour);
    }
}

void fillRow(uint32_t* dst, int n, uint32_t colour, bool legacy)
{
    if ((colour >> 24) != 0) {
        plotRow(dst, n, colour, legacy);
    }
}

void plotColumn(uint32_t* dst, int n, int step, uint32_t colour, bool legacy)
{
    for (int k = 0; k < n; ++k, dst += step) {
        *dst = legacy ? plotLegacy(colour, *dst) : overNormal(colour, *dst);
    }
}

void copyRowNormal(uint32_t* dst, uint32_t const* src, int n)
{
#if QDQ7_PIXEL_SSE2
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        sse2::over4(dst + k, sse2::load(src + k), src + k);
    }
    dst += k;
    src += k;
    n -= k;
#endif
    for (int k = 0; k < n; ++k) {
        dst[k] = overNormal(src[k], dst[k]);
    }
}

void copyRowLegacy(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = copyLegacy(src[k], dst[k]);
    }
}

void blendRow(uint32_t* dst, uint32_t const* src, int n)
{
    int k = 0;
#if QDQ7_PIXEL_SSE2
    for (; k + 4 <= n; k += 4) {
        const __m128i d = sse2::load(dst + k);
        const __m128i mixed = sse2::perHalf(sse2::load(src + k), d, [](__m128i s16, __m128i d16) {
            const __m128i weight =
                sse2::div255(_mm_mullo_epi16(sse2::alphaLanes(s16), sse2::alphaLanes(d16)));
            return sse2::weighted(d16, s16, weight);
        });
        sse2::store(dst + k, sse2::keepAlpha(mixed, d));
    }
#endif
    for (; k < n; ++k) {
        dst[k] = blendUsingAlpha(src[k], dst[k]);
    }
}

void dyeRow(uint32_t* dst, uint32_t const* mask, int n, uint32_t dye)
{
    int k = 0;
#if QDQ7_PIXEL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i dye16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(dye)), zero);
    const __m128i dyeAlpha = _mm_set1_epi16(short(dye >> 24));
    for (; k + 4 <= n; k += 4) {
        const __m128i d = sse2::load(dst + k);
        const __m128i mixed = sse2::perHalf(sse2::load(mask + k), d, [&](__m128i m16, __m128i d16) {
            const __m128i weight = sse2::div255(_mm_mullo_epi16(sse2::alphaLanes(m16), dyeAlpha));
            return sse2::weighted(d16, dye16, weight);
        });
        sse2::store(dst + k, sse2::keepAlpha(mixed, d));
    }
#endif
    for (; k < n; ++k) {
        dst[k] = dyeUsingAlphaMask(mask[k], dye, dst[k]);
    }
}

void coverageRow(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour)
{
    const uint32_t a = colour >> 24;
    int k = 0;
#if QDQ7_PIXEL_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero);
    const __m128i alpha = _mm_set1_epi16(short(a));
    const __m128i full = _mm_set1_epi16(256);
    for (; k + 4 <= n; k += 4) {
        uint32_t four;
        std::memcpy(&four, coverage + k, 4);
        // t of the four pixels in lanes 0..3, then each spread over its channels.
        const __m128i t =
            sse2::div255(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero), alpha));
        const __m128i pairs = _mm_unpacklo_epi16(t, t);
        const __m128i tLo = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i tHi = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i d = sse2::load(dst + k);
        auto mix = [&](__m128i d16, __m128i t16) {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, t16)), _mm_mullo_epi16(colour16, t16)),
                8);
        };
        const __m128i mixed =
            _mm_packus_epi16(mix(_mm_unpacklo_epi8(d, zero), tLo), mix(_mm_unpackhi_epi8(d, zero), tHi));
        const __m128i tAlpha = _mm_slli_epi32(_mm_unpacklo_epi16(t, zero), 24);
        const __m128i outAlpha = _mm_adds_epu8(_mm_and_si128(d, sse2::alphaMask()), tAlpha);
        sse2::store(dst + k, _mm_or_si128(_mm_andnot_si128(sse2::alphaMask(), mixed), outAlpha));
    }
#endif
    for (; k < n; ++k) {
        const uint32_t t = div255(coverage[k] * a);
        const uint32_t d = dst[k];
        auto mix = [&](int shift) {
            return (channel(d, shift) * (256 - t) + channel(colour, shift) * t) >> 8;
        };
        dst[k] = pack(std::min<uint32_t>((d >> 24) + t, 255), mix(16), mix(8), mix(0));
    }
}

void invertRow(uint32_t* dst, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] ^= 0x00FFFFFFu;
    }
}

void premultiplyRow(uint32_t* dst, uint32_t const* src, int n)
{
    int k = 0;
#if QDQ7_PIXEL_SSE2
    for (; k + 4 <= n; k += 4) {
        const __m128i s = sse2::load(src + k);
        const __m128i mixed = sse2::perHalf(s, s, [](__m128i s16, __m128i) {
            return sse2::div255(
                _mm_add_epi16(_mm_mullo_epi16(s16, sse2::alphaLanes(s16)), _mm_set1_epi16(127)));
        });
        sse2::store(dst + k, sse2::keepAlpha(mixed, s));
    }
#endif
    for (; k < n; ++k) {
        const uint32_t s = src[k];
        const uint32_t a = s >> 24;
        dst[k] = pack(a, div255(channel(s, 16) * a + 127), div255(channel(s, 8) * a + 127),
                      div255(channel(s, 0) * a + 127));
    }
}

void opaqueRow(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = src[k] | 0xFF000000u;
    }
}

void unpremultiplyRow(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        const uint32_t s = src[k];
        const uint32_t a = s >> 24;
        if (a == 0) {
            dst[k] = 0;
        } else if (a == 255) {
            dst[k] = s;
        } else {
            auto un = [&](int shift) {
                return std::min<uint32_t>((channel(s, shift) * 255 + a / 2) / a, 255);
            };
            dst[k] = pack(a, un(16), un(8), un(0));
        }
    }
}

} // namespace BV::UIA::DETAIL
