#pragma once
// Anti-aliased strokes rasterised by Anti-Grain Geometry and blended over a
// picture with the picture's own plotting arithmetic.

#include "GP/Rect.h"

#include <cstdint>

namespace BV::UIA {
class Picture;
}

namespace BV::BWL::DETAIL {

// A straight stroke of the given width between two points with butt ends, in
// the picture's local coordinates (device pixels; pixel (x, y) covers the
// square from (x, y) to (x + 1, y + 1)). Only pixels inside the picture's
// visible area (its clip when active) are touched.
void strokeLineAA(UIA::Picture& picture, double x0, double y0, double x1, double y1, double width,
                  std::uint32_t colour);

} // namespace BV::BWL::DETAIL
