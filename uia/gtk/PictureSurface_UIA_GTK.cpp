/*
 * Converts picture pixels into cairo ARGB32 image surfaces. PictureSurface keeps one surface the
 * size of the picture and rewrites only the requested area on each update. draw derives that area
 * from the cairo clip and paints the whole surface, leaving the clip to limit it.
 * createSurfaceFromPictureArea builds a separate surface for a single area. Both go through
 * convert, which writes rows straight into the surface's memory.
 */
#include "gtk/PictureSurface_UIA_GTK.h"

#include "PixelRows.h"
#include "UIA/Picture.h"

#include <cmath>

namespace BV::UIA::GTK {

namespace {

// Converts area (inside the picture) into the surface, whose pixel (0, 0) is
// picture pixel (dx, dy).
void convert(Picture const& picture, GP::Rect const& area, bool alpha, cairo_surface_t* surface, int dx,
             int dy)
{
    // cairo must finish pending drawing before its data is written directly, and must be told
    // afterwards which rectangle changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = area.top; y < area.bottom; ++y) {
        // Picture pixel (x, y) goes to surface pixel (x - dx, y - dy): with dx = 10 and dy = 20,
        // picture column 10 of row 20 lands at the surface's top-left.
        auto* out =
            reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y - dy) * stride) + (area.left - dx);
        std::uint32_t const* in = picture.getRow(y) + area.left;
        if (alpha) {
            DETAIL::premultiplyRow(out, in, area.width());
        } else {
            DETAIL::opaqueRow(out, in, area.width());
        }
    }
    cairo_surface_mark_dirty_rectangle(surface, area.left - dx, area.top - dy, area.width(), area.height());
}

GP::Rect insidePicture(Picture const& picture, GP::Rect const& area)
{
    // Clamps the area to the picture's bounds; an area wholly outside the picture gives an empty
    // rectangle.
    return area.intersection(GP::Rect(0, 0, picture.getWidth(), picture.getHeight()));
}

} // namespace

PictureSurface::~PictureSurface()
{
    if (m_surface) {
        cairo_surface_destroy(m_surface);
    }
}

cairo_surface_t* PictureSurface::update(Picture const& picture, GP::Rect const& area, bool alpha)
{
    // A picture without pixels leaves any existing surface untouched.
    if (!picture.hasPixels()) {
        return nullptr;
    }
    GP::Rect part = insidePicture(picture, area);
    if (!m_surface || m_width != picture.getWidth() || m_height != picture.getHeight()) {
        if (m_surface) {
            cairo_surface_destroy(m_surface);
        }
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.getWidth(), picture.getHeight());
        // On failure the stored size is reset to zero, so the next call tries to create the
        // surface again.
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
            m_width = m_height = 0;
            return nullptr;
        }
        m_width = picture.getWidth();
        m_height = picture.getHeight();
        // A new surface holds no earlier content, so every pixel is converted, not only the
        // requested area.
        part = GP::Rect(0, 0, m_width, m_height);
    }
    if (!part.isEmpty()) {
        convert(picture, part, alpha, m_surface, 0, 0);
    }
    return m_surface;
}

void PictureSurface::draw(cairo_t* cr, Picture const& picture, bool alpha, double scale)
{
    // This check also catches NaN, which fails every comparison.
    if (!(scale > 0)) {
        scale = 1;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // The clip in picture pixels, widened to whole pixels.
    const GP::Rect area(int(std::floor(std::max(x1 * scale, -1.0))),
                        int(std::floor(std::max(y1 * scale, -1.0))),
                        int(std::ceil(std::min(x2 * scale, double(INT32_MAX)))),
                        int(std::ceil(std::min(y2 * scale, double(INT32_MAX)))));
    // Clamping to -1 and INT32_MAX keeps the int conversions in range. For example, a clip from
    // 10.5 to 20.25 at scale 2 gives pixels 21 to 41.
    cairo_surface_t* surface = update(picture, area, alpha);
    if (!surface) {
        return;
    }
    // With this device scale, one surface pixel covers 1/scale logical units, so the fill
    // rectangle is the picture size divided by scale.
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_save(cr);
    // SOURCE replaces the destination, so transparent pixels replace what lies beneath instead of
    // blending; NEAREST keeps the pixels unsmoothed; save and restore keep both settings off cr.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, picture.getWidth() / scale, picture.getHeight() / scale);
    cairo_fill(cr);
    cairo_restore(cr);
}

cairo_surface_t* createSurfaceFromPictureArea(Picture const& picture, GP::Rect const& area, bool alpha,
                                              double scale)
{
    const GP::Rect part = insidePicture(picture, area);
    // Null also comes back for a picture without pixels.
    if (!picture.hasPixels() || part.isEmpty()) {
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, part.width(), part.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    convert(picture, part, alpha, surface, part.left, part.top);
    if (!(scale > 0)) {
        scale = 1;
    }
    cairo_surface_set_device_scale(surface, scale, scale);
    // The negative area origin as the offset makes the surface paint where the area lies in the
    // picture.
    cairo_surface_set_device_offset(surface, -part.left, -part.top);
    return surface;
}

} // namespace BV::UIA::GTK
