// Row kernels of the picture arithmetic: plotting, copying, blending, dyeing.
//
// Pixels are 0xAARRGGBB words, not premultiplied. Every kernel gives, bit for
// bit, the result of the per-pixel formulas below; the row forms only group
// pixels so that the compiler can handle several of them per step.
#pragma once

#include <cstdint>

namespace BV::UIA::DETAIL {

// floor(x / 255), exact for 0 <= x < 65535.
inline uint32_t div255(uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

inline uint32_t alphaOf(uint32_t p)
{
    return p >> 24;
}

// Source over destination for non-premultiplied pixels, rounded to nearest
// (the "normal" arithmetic of plotting and copying).
uint32_t overNormal(uint32_t src, uint32_t dst);

// The legacy plotting arithmetic: colour channels (S * sa + D * (256 - sa)) >> 8,
// alpha byte 0; sa = 255 stores the colour, sa = 0 keeps the pixel.
uint32_t plotLegacy(uint32_t colour, uint32_t dst);

// The legacy copy arithmetic: colour channels (D * (255 - sa) + S * sa) >> 8,
// alpha sa; sa = 255 copies, sa = 0 keeps the pixel.
uint32_t copyLegacy(uint32_t src, uint32_t dst);

// BlendUsingAlpha: the effect is scaled by the destination's alpha, which stays.
uint32_t blendUsingAlpha(uint32_t src, uint32_t dst);

// DyeUsingAlphaMask: the dye's colour through the mask's alpha times the dye's
// alpha; the destination's alpha stays.
uint32_t dyeUsingAlphaMask(uint32_t mask, uint32_t dye, uint32_t dst);

// The row kernels below run on the widest vector unit the processor has,
// chosen once at start: AVX2, else SSE2, else portable code. All give the same
// pixels. Choosing a set (tests run each in turn) answers false when this
// processor or build cannot run it.
enum eRowKernels
{
    kRowKernelsPortable,
    kRowKernelsSSE2,
    kRowKernelsAVX2
};
bool selectRowKernels(eRowKernels kernels);
void selectBestRowKernels();

// Stores the colour word into n pixels (no blending).
void storeRow(uint32_t* dst, int n, uint32_t colour);

// Plots one colour over n pixels (fillAreaUC): legacy or normal arithmetic.
// An opaque colour is stored; a colour with alpha 0 leaves the row alone.
void fillRow(uint32_t* dst, int n, uint32_t colour, bool legacy);

// The same arithmetic as setPixelUC for every pixel (lines): unlike fillRow, a
// colour with alpha 0 still turns fully transparent pixels into 0 in normal mode.
void plotRow(uint32_t* dst, int n, uint32_t colour, bool legacy);

// Plots a colour into n pixels that lie `step` words apart (vertical lines).
void plotColumn(uint32_t* dst, int n, int step, uint32_t colour, bool legacy);

void copyRowNormal(uint32_t* dst, uint32_t const* src, int n);
void copyRowLegacy(uint32_t* dst, uint32_t const* src, int n);
void blendRow(uint32_t* dst, uint32_t const* src, int n);
void dyeRow(uint32_t* dst, uint32_t const* mask, int n, uint32_t dye);
void invertRow(uint32_t* dst, int n);

// Glyph coverage: with t = coverage x colour alpha / 255 (integer division),
// alpha min(dA + t, 255) and each channel (D x (256 - t) + C x t) >> 8. A
// weight t of 0 leaves the pixel as it is.
void coverageRow(uint32_t* dst, uint8_t const* coverage, int n, uint32_t colour);

// Premultiplies a row into cairo's ARGB32 (or makes it opaque when the picture
// has no alpha channel).
void premultiplyRow(uint32_t* dst, uint32_t const* src, int n);
void opaqueRow(uint32_t* dst, uint32_t const* src, int n);
void unpremultiplyRow(uint32_t* dst, uint32_t const* src, int n);

} // namespace BV::UIA::DETAIL
