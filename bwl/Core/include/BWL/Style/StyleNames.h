/*
 * Defines the interned property names the style code looks up, as inline constants that every
 * including translation unit shares. They cover margins and outer margins, the per-role colour and
 * palette names, and the declarations a rule combines into its font, pictures and displacements.
 * Each is a bv::symbol built once from its text, so maps keyed by bv::symbol can be searched
 * without building names on each read.
 */
#pragma once
// Further property names the toolkit reads (margins, colours and palettes)
// and the declarations that only feed the composite values of a rule (font,
// pictures, displacements), interned once.

#include "bv/symbol.h"

namespace BV::BWL::styleNames {

// The shorthand and the four per-side names; a widget keeps the result as its Margin.
inline bv::symbol const margin{"margin"};
inline bv::symbol const marginLeft{"margin-left"};
inline bv::symbol const marginRight{"margin-right"};
inline bv::symbol const marginTop{"margin-top"};
inline bv::symbol const marginBottom{"margin-bottom"};
// The same set for the outer margin, which the widget keeps apart from its inner margin.
inline bv::symbol const outerMargin{"outer-margin"};
inline bv::symbol const outerMarginLeft{"outer-margin-left"};
inline bv::symbol const outerMarginRight{"outer-margin-right"};
inline bv::symbol const outerMarginTop{"outer-margin-top"};
inline bv::symbol const outerMarginBottom{"outer-margin-bottom"};

// Colours and palette selectors, in the order of DrawingCache::eRole.
inline bv::symbol const colors[7] = {
    bv::symbol("background-color"),           bv::symbol("selection-background-color"),
    bv::symbol("foreground-color"),           bv::symbol("selection-foreground-color"),
    bv::symbol("dye-color"),                  bv::symbol("background-border-color"),
    bv::symbol("foreground-border-color"),
};
// Parallel to colors: palettes[i] selects the palette for the role whose colour is colors[i], so
// both arrays must keep the same order and length.
inline bv::symbol const palettes[7] = {
    bv::symbol("background-color-palette"),           bv::symbol("selection-background-color-palette"),
    bv::symbol("foreground-color-palette"),           bv::symbol("selection-foreground-color-palette"),
    bv::symbol("dye-color-palette"),                  bv::symbol("background-border-color-palette"),
    bv::symbol("foreground-border-color-palette"),
};

// Declarations that make up a rule's font, pictures and displacements.
inline bv::symbol const fontSize{"font-size"};
// Together with fontSize, these feed a rule's composite font value.
inline bv::symbol const fontHinting{"font-hinting"};
inline bv::symbol const fontStyle{"font-style"};
inline bv::symbol const fontResId{"font-resid"};
inline bv::symbol const fontName{"font-name"};
inline bv::symbol const fontFamily{"font-family"};
// The picture, the dye mask and their animations, which feed the rule's picture values.
inline bv::symbol const image{"image"};
inline bv::symbol const dyeMask{"dye-mask"};
inline bv::symbol const animations{"animations"};
inline bv::symbol const dyeMaskAnimations{"dye-mask-animations"};
// The fixed and relative names feed the rule's picture and text displacements.
inline bv::symbol const fixed{"fixed"};
inline bv::symbol const fixedTop{"fixed-top"};
inline bv::symbol const fixedBottom{"fixed-bottom"};
inline bv::symbol const fixedLeft{"fixed-left"};
inline bv::symbol const fixedRight{"fixed-right"};
inline bv::symbol const relativeLeft{"relative-left"};
inline bv::symbol const relativeTop{"relative-top"};
inline bv::symbol const foregroundRelativeLeft{"foreground-relative-left"};
inline bv::symbol const foregroundRelativeTop{"foreground-relative-top"};

} // namespace BV::BWL::styleNames
