#pragma once
// Showing a picture with cairo: its pixels (0xAARRGGBB, not premultiplied)
// converted into a cairo image surface (premultiplied ARGB32) with the window's
// device scale. Only the area being painted is converted.
//
// In a GtkDrawingArea "draw" handler:
//     m_surface.draw(cr, canvasPicture, hasAlphaBlending(), gtk_widget_get_scale_factor(widget));

#include "GP/Rect.h"

#include <cairo.h>

namespace BV::UIA {
class Picture;
}

namespace BV::UIA::GTK {

class PictureSurface
{
public:
    PictureSurface() = default;
    ~PictureSurface();
    PictureSurface(PictureSurface const&) = delete;
    PictureSurface& operator=(PictureSurface const&) = delete;

    // Converts the pixels of `area` (picture pixels, cut to the picture) into
    // the surface, which is made anew at the picture's size when that changed
    // (and then converted whole). Without alpha every pixel is shown opaque.
    // Answers the surface (owned here), or null for a picture without pixels.
    cairo_surface_t* update(Picture const& picture, GP::Rect const& area, bool alpha);

    // Converts the part of the picture under cr's clip and paints it with its
    // top-left at cr's origin; `scale` device pixels per logical unit.
    void draw(cairo_t* cr, Picture const& picture, bool alpha, double scale);

    cairo_surface_t* surface() const noexcept { return m_surface; }

private:
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
};

// A new surface (the caller destroys it) holding only `area` of the picture,
// with device scale `scale` and placed so that it paints at the area's
// position. Null when the area holds no pixel of the picture.
cairo_surface_t* createSurfaceFromPictureArea(Picture const& picture, GP::Rect const& area, bool alpha,
                                              double scale);

} // namespace BV::UIA::GTK
