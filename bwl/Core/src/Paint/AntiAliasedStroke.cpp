// Anti-Grain Geometry turns the stroke into coverage spans (stroke generator,
// scanline rasteriser with clipping, solid anti-aliased renderer); a pixel
// format adaptor over the picture's 32-bit BGRA words composites each span
// pixel with the picture's plotting arithmetic, so strokes blend exactly as
// every other drawing (legacy compositing included).

#include "AntiAliasedStroke.h"

#include "UIA/Picture.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

namespace BV::BWL::DETAIL {

namespace {

// The compositing adaptor: AGG's pixel coordinates are the picture's buffer
// pixels; every covered pixel is plotted with the colour's alpha scaled by
// its coverage.
class PicturePixelFormat
{
public:
    using color_type = agg::rgba8;
    using value_type = agg::int8u;
    using row_data = agg::const_row_info<agg::int8u>;

    PicturePixelFormat(UIA::Picture& picture, std::uint32_t colour) noexcept
        : m_picture(picture), m_origin(picture.getOrigin()), m_rgb(colour & 0x00FFFFFFu)
    {}

    unsigned width() const noexcept { return unsigned(m_picture.getWidth()); }
    unsigned height() const noexcept { return unsigned(m_picture.getHeight()); }

    void blend_hline(int x, int y, unsigned len, color_type const& c, agg::int8u cover)
    {
        std::uint32_t const word = colourFor(c, cover);
        if (word >> 24)
            m_picture.drawLineHUC(x - m_origin.x, y - m_origin.y, int(len), word);
    }
    void blend_solid_hspan(int x, int y, unsigned len, color_type const& c, agg::int8u const* covers)
    {
        for (unsigned i = 0; i < len; ++i) {
            std::uint32_t const word = colourFor(c, covers[i]);
            if (word >> 24)
                m_picture.setPixelUC(x + int(i) - m_origin.x, y - m_origin.y, word);
        }
    }
    void blend_solid_vspan(int x, int y, unsigned len, color_type const& c, agg::int8u const* covers)
    {
        for (unsigned i = 0; i < len; ++i) {
            std::uint32_t const word = colourFor(c, covers[i]);
            if (word >> 24)
                m_picture.setPixelUC(x - m_origin.x, y + int(i) - m_origin.y, word);
        }
    }

private:
    std::uint32_t colourFor(color_type const& c, agg::int8u cover) const noexcept
    {
        unsigned const alpha = (unsigned(c.a) * cover + 127) / 255;
        return (alpha << 24) | m_rgb;
    }

    UIA::Picture& m_picture;
    GP::Point m_origin;
    std::uint32_t m_rgb;
};

} // namespace

void strokeLineAA(UIA::Picture& picture, double x0, double y0, double x1, double y1, double width,
                  std::uint32_t colour)
{
    if (!picture.hasPixels() || (colour >> 24) == 0 || width <= 0)
        return;
    GP::Rect const visible = picture.getVisibleArea();
    if (visible.isEmpty())
        return;
    GP::Point const origin = picture.getOrigin();

    agg::path_storage path;
    path.move_to(x0 + origin.x, y0 + origin.y);
    path.line_to(x1 + origin.x, y1 + origin.y);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    stroke.line_cap(agg::butt_cap);

    PicturePixelFormat format(picture, colour);
    agg::renderer_base<PicturePixelFormat> base(format);
    // AGG's clip boxes are inclusive.
    base.clip_box(visible.left + origin.x, visible.top + origin.y, visible.right - 1 + origin.x,
                  visible.bottom - 1 + origin.y);
    agg::renderer_scanline_aa_solid<agg::renderer_base<PicturePixelFormat>> renderer(base);
    renderer.color(agg::rgba8(agg::int8u(colour >> 16), agg::int8u(colour >> 8), agg::int8u(colour),
                              agg::int8u(colour >> 24)));

    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.clip_box(visible.left + origin.x, visible.top + origin.y, visible.right + origin.x,
                        visible.bottom + origin.y);
    rasterizer.add_path(stroke);
    agg::scanline_u8 scanline;
    agg::render_scanlines(rasterizer, scanline, renderer);
}

} // namespace BV::BWL::DETAIL
