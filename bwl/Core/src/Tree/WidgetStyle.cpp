// The stylesheet's side of a widget: reading the style properties that shape
// it, and telling the stylesheets' caches when what they matched for the
// widget may have changed. Everything here talks to the stylesheets; the rest
// of the widget only calls these functions.

#include "BWL/Tree/Widget.h"

namespace BV::BWL {

void Widget::applyStyleSheet()
{
    // Nothing is read until stylesheets exist. In order, this is where the
    // drawing cache is rebuilt and "margin"/"outer-margin" (and their sides),
    // the size limits and "width"/"height", "draw_foreground" and the
    // picture's size are applied (setMargin, setOuterMargin, setMinSize,
    // setMaxSize, setPaintAfterChildren), then setSize(getSize()) so that the
    // limits apply, then "x"/"y" (setPos and setNoAlign(true)) and "z-index"
    // (setZIndex).
}

void Widget::forgetStyleCaches(bool everyStyleSheet)
{
    // No stylesheet caches anything yet.
    (void)everyStyleSheet;
}

void Widget::releaseStyleCaches() noexcept {}

} // namespace BV::BWL
