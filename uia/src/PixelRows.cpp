#include "PixelRows.h"

#include <algorithm>
#include <array>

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

// The rounding blend of BlendUsingAlpha and DyeUsingAlphaMask with weight k.
inline uint32_t weightedChannel(uint32_t d, uint32_t s, uint32_t k)
{
    const uint32_t v = d * (255 - k) + s * k;
    return (v + (v >> 8) + 1) >> 8;
}

inline uint32_t weight(uint32_t a, uint32_t b)
{
    const uint32_t k = a * b;
    return (k + (k >> 8) + 1) >> 8;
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
    const uint32_t k = weight(s >> 24, d >> 24);
    return (d & 0xFF000000u) | (weightedChannel(channel(d, 16), channel(s, 16), k) << 16) |
           (weightedChannel(channel(d, 8), channel(s, 8), k) << 8) |
           weightedChannel(channel(d, 0), channel(s, 0), k);
}

uint32_t dyeUsingAlphaMask(uint32_t mask, uint32_t dye, uint32_t d)
{
    const uint32_t k = weight(mask >> 24, dye >> 24);
    return (d & 0xFF000000u) | (weightedChannel(channel(d, 16), channel(dye, 16), k) << 16) |
           (weightedChannel(channel(d, 8), channel(dye, 8), k) << 8) |
           weightedChannel(channel(d, 0), channel(dye, 0), k);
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
    overRuns(
        dst, n,
        [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                dst[k] = overOpaque(src[k], dst[k]);
            }
        },
        [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                const uint32_t s = src[k];
                dst[k] = (s >> 24) ? s : 0u;
            }
        },
        [&](int k) { dst[k] = overNormal(src[k], dst[k]); });
}

void copyRowLegacy(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = copyLegacy(src[k], dst[k]);
    }
}

void blendRow(uint32_t* dst, uint32_t const* src, int n)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = blendUsingAlpha(src[k], dst[k]);
    }
}

void dyeRow(uint32_t* dst, uint32_t const* mask, int n, uint32_t dye)
{
    for (int k = 0; k < n; ++k) {
        dst[k] = dyeUsingAlphaMask(mask[k], dye, dst[k]);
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
    for (int k = 0; k < n; ++k) {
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
