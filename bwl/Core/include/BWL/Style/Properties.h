/*
 * Declares the stylesheet property names and value words as inline constant symbols, so each one
 * is a single object shared by every translation unit that includes it. Property names sit
 * directly in the namespace; the words a value may hold sit in the nested values namespace.
 */
#pragma once
// The property names the toolkit reads from stylesheets, and the value words
// it understands, interned once so that every lookup compares symbols.

#include "bv/symbol.h"

namespace BV::BWL::properties {
// Each string is the spelling a stylesheet uses, and those spellings mix hyphens, underscores and
// camelCase, so a new constant must take its text exactly as stylesheets write it.
inline bv::symbol const menuOffsetX{"menu-offset-x"};
inline bv::symbol const menuOffsetY{"menu-offset-y"};
inline bv::symbol const isSubMenu{"isSubMenu"};
inline bv::symbol const isSeparator{"isSeparator"};
inline bv::symbol const submenuDelay{"submenu-delay"};
inline bv::symbol const font{"font"};
inline bv::symbol const horizontalAlignment{"horizontal-alignment"};
inline bv::symbol const verticalAlignment{"vertical-alignment"};
inline bv::symbol const picture{"picture"};
inline bv::symbol const animationIndex{"animation-index"};
inline bv::symbol const dyeMaskPicture{"dye-mask-picture"};
inline bv::symbol const dyeMaskAnimationIndex{"dye-mask-animation-index"};
inline bv::symbol const pictureDisplacement{"picture-displacement"};
inline bv::symbol const textDisplacement{"text-displacement"};
// pictureIncludeMargin and pictureIncludesMargin are made from the same text, so either one names
// the "picture-includes-margin" property.
inline bv::symbol const pictureIncludeMargin{"picture-includes-margin"};
inline bv::symbol const pictureIncludesMargin{"picture-includes-margin"};
inline bv::symbol const drawForeground{"draw_foreground"};
inline bv::symbol const height{"height"};
inline bv::symbol const maxHeight{"max-height"};
inline bv::symbol const maxWidth{"max-width"};
inline bv::symbol const minHeight{"min-height"};
inline bv::symbol const minWidth{"min-width"};
inline bv::symbol const width{"width"};
inline bv::symbol const x{"x"};
inline bv::symbol const y{"y"};
inline bv::symbol const zIndex{"z-index"};
inline bv::symbol const animationsForRange{"animations_for_range"};
inline bv::symbol const betweenRows{"between_rows"};
inline bv::symbol const cancelable{"cancelable"};
inline bv::symbol const checkstate{"checkstate"};
inline bv::symbol const color{"color"};
inline bv::symbol const cursorWidth{"cursor-width"};
inline bv::symbol const enabled{"enabled"};
inline bv::symbol const hasFocus{"HasFocus"};
inline bv::symbol const hasMinimumSize{"HasMinimumSize"};
inline bv::symbol const hasTitle{"has_title"};
inline bv::symbol const hasValue{"has_value"};
inline bv::symbol const isActive{"isActive"};
inline bv::symbol const isChecked{"isChecked"};
inline bv::symbol const isHorizontal{"isHorizontal"};
inline bv::symbol const isInput{"isInput"};
inline bv::symbol const lineSpacing{"line-spacing"};
inline bv::symbol const moveBorder{"move-border"};
inline bv::symbol const moveBorderBottom{"move-border-bottom"};
inline bv::symbol const moveBorderLeft{"move-border-left"};
inline bv::symbol const moveBorderRight{"move-border-right"};
inline bv::symbol const moveBorderTop{"move-border-top"};
// properties::row and values::row share the text "row": this one names a property, and the other
// is a value word.
inline bv::symbol const row{"row"};
inline bv::symbol const spacing{"spacing"};
inline bv::symbol const state{"state"};
inline bv::symbol const layout{"layout"};
inline bv::symbol const direction{"direction"};
inline bv::symbol const verticalContentAlignment{"vertical-content-alignment"};
inline bv::symbol const horizontalContentAlignment{"horizontal-content-alignment"};

namespace values {
// The trailing underscore is needed because auto is a C++ keyword; the text is still "auto".
inline bv::symbol const auto_{"auto"};
inline bv::symbol const bottom{"bottom"};
inline bv::symbol const center{"center"};
inline bv::symbol const column{"column"};
// "left", "right", "center", "top" and "bottom" are the words that getHorizontalAlignment and
// getVerticalAlignment turn into alignments.
inline bv::symbol const left{"left"};
// The word "no", which Property::readAs reads as 0 or false.
inline bv::symbol const no{"no"};
inline bv::symbol const right{"right"};
inline bv::symbol const row{"row"};
inline bv::symbol const top{"top"};
} // namespace values

} // namespace BV::BWL::properties
