#pragma once
// The paint surface of one GTK draw pass: the window's picture goes to the
// cairo context one picture pixel per device pixel, through the window's
// picture surface (only the painted area is converted).

#include "UIA/DeviceContext.h"
#include "gtk/PictureSurface_UIA_GTK.h"

#include <cairo.h>

namespace BV::UIA::GTK {

class DeviceContextImpl : public DeviceContext
{
public:
    DeviceContextImpl(cairo_t* cr, float scale, PictureSurface& surface)
        : m_cr(cr), m_scale(scale), m_surface(surface)
    {}

    void updateFromPicture(Picture const& picture, bool alpha) override
    {
        m_surface.draw(m_cr, picture, alpha, m_scale);
    }
    float getBackingScaleFactor() const override { return m_scale; }

private:
    cairo_t* m_cr;
    float m_scale;
    PictureSurface& m_surface;
};

} // namespace BV::UIA::GTK
