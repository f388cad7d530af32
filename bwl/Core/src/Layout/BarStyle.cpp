// The stylesheet's side of a Bar.

#include "BWL/Layout/Bar.h"

namespace BV::BWL {

void Bar::applySpacingStyle()
{
    // Nothing is read until stylesheets are resolved: "spacing", when given,
    // goes to setSpacing.
}

void Bar::checkLayoutContradictions()
{
    // Nothing is read until stylesheets are resolved. The stylesheet must not
    // give what the bar computes itself: the breadth ("height" of a
    // horizontal bar, "width" of a vertical one) with hasBreadthFunction(),
    // the length with isLengthAuto(); and a length-auto bar must not have a
    // flexible element (getFlexibleElement() >= 0). Each contradiction is
    // reported to the StyleSheetErrorsLogSource sinks; the computed size wins.
}

} // namespace BV::BWL
