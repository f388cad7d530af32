// Pictures shown through cairo: premultiplied ARGB32, only the painted area
// converted, device scale.

#include "UIA/Picture.h"
#include "gtk/PictureSurface_UIA_GTK.h"

#include <gtest/gtest.h>

namespace BV::UIA {
namespace {

// Reads pixel (x, y) as one native 32-bit word, which in cairo's ARGB32 format is 0xAARRGGBB with
// colour already multiplied by alpha. Rows are found through the stride, which may be wider than
// width times four.
std::uint32_t surfacePixel(cairo_surface_t* s, int x, int y)
{
    // Flushing makes any pending cairo drawing visible in the memory read below.
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<std::uint32_t const*>(data +
                                                  std::ptrdiff_t(y) * cairo_image_surface_get_stride(s))[x];
}

Picture picture(int w, int h, std::uint32_t colour)
{
    Picture p;
    // EXPECT rather than ASSERT, so a failed resize is recorded while the helper still returns a
    // picture.
    EXPECT_TRUE(p.setSize(w, h));
    p.clear(colour);
    return p;
}

TEST(PictureSurface, PremultipliesOrMakesOpaque)
{
    // Five pixels: the row kernels handle groups of four and a rest.
    Picture p = picture(5, 1, 0);
    std::uint32_t* row = p.getRow(0);
    // Half-transparent red: 0xFF scaled by 0x80/0xFF gives 0x80, so the surface should hold
    // 0x80800000.
    row[0] = 0x80FF0000;
    // With alpha kept, zero alpha turns every colour channel to zero.
    row[1] = 0x00123456;
    row[2] = 0xFF123456;
    // The same pixel sits last in the group of four and alone in the rest, and both must give
    // 0x40201008: 0x80, 0x40 and 0x20 scaled by 0x40/0xFF round to 0x20, 0x10 and 0x08.
    row[3] = 0x40804020;
    row[4] = 0x40804020;
    GTK::PictureSurface s;
    // true keeps and premultiplies alpha; a non-null result is the converted surface.
    ASSERT_NE(s.update(p, {0, 0, 5, 1}, true), nullptr);
    EXPECT_EQ(surfacePixel(s.surface(), 0, 0), 0x80800000u);
    EXPECT_EQ(surfacePixel(s.surface(), 1, 0), 0x00000000u);
    EXPECT_EQ(surfacePixel(s.surface(), 2, 0), 0xFF123456u);
    EXPECT_EQ(surfacePixel(s.surface(), 3, 0), 0x40201008u);
    EXPECT_EQ(surfacePixel(s.surface(), 4, 0), 0x40201008u);
    // With false, alpha becomes 0xFF and colour bits are copied unscaled, so the transparent pixel
    // keeps its colour.
    s.update(p, {0, 0, 5, 1}, false);
    EXPECT_EQ(surfacePixel(s.surface(), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(surfacePixel(s.surface(), 1, 0), 0xFF123456u);
}

TEST(PictureSurface, OnlyTheGivenAreaIsConverted)
{
    Picture p = picture(6, 4, 0xFF0000FF);
    GTK::PictureSurface s;
    s.update(p, {0, 0, 1, 1}, false); // a new surface is converted whole
    p.clear(0xFF00FF00);
    s.update(p, {2, 1, 4, 3}, false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Areas are left, top, right, bottom with right and bottom excluded, so {2, 1, 4, 3}
            // covers columns 2–3 of rows 1–2.
            const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(surfacePixel(s.surface(), x, y), inside ? 0xFF00FF00u : 0xFF0000FFu) << x << "," << y;
        }
    }
    s.update(p, {-10, -10, 100, 100}, false); // cut to the picture
    // (5, 3) lay outside the earlier area and turns green only because the cut area spans the
    // whole 6 x 4 picture.
    EXPECT_EQ(surfacePixel(s.surface(), 5, 3), 0xFF00FF00u);
    Picture bigger = picture(7, 4, 0xFFFF0000);
    s.update(bigger, {0, 0, 0, 0}, false); // another size: made anew, converted whole
    EXPECT_EQ(cairo_image_surface_get_width(s.surface()), 7);
    EXPECT_EQ(surfacePixel(s.surface(), 6, 3), 0xFFFF0000u);
    // An empty picture gives no surface.
    EXPECT_EQ(s.update(Picture(), {0, 0, 1, 1}, true), nullptr);
}

TEST(PictureSurface, DrawsTheClippedPartAtTheDeviceScale)
{
    // A 20 x 12 picture at scale 2 covers 10 x 6 logical units.
    Picture p = picture(20, 12, 0xFF00FF00);
    p.getRow(5)[7] = 0xFFFF0000;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 12);
    // The target is 20 x 12 device pixels; scale 2 makes its user space 10 x 6.
    cairo_surface_set_device_scale(target, 2, 2);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, 3, 2, 2, 2); // device pixels 6..9, 4..7
    cairo_clip(cr);
    GTK::PictureSurface s;
    // Passing the same scale 2.0 maps each picture pixel onto one device pixel, so the red pixel
    // at (7, 5) lands inside the clip at device (7, 5).
    s.draw(cr, p, false, 2.0);
    cairo_destroy(cr);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 6 && x < 10 && y >= 4 && y < 8;
            const std::uint32_t expected = !inside              ? 0xFF0000FFu
                                           : (x == 7 && y == 5) ? 0xFFFF0000u
                                                                : 0xFF00FF00u;
            EXPECT_EQ(surfacePixel(target, x, y), expected) << x << "," << y;
        }
    }
    cairo_surface_destroy(target);
}

TEST(PictureSurface, SurfaceOfOneArea)
{
    Picture p = picture(8, 8, 0x80FFFFFF);
    p.getRow(3)[2] = 0xFF000000;
    // The bottom edge 9 is cut to the picture's 8, leaving 3 x 5 pixels starting at (2, 3).
    cairo_surface_t* part = GTK::createSurfaceFromPictureArea(p, {2, 3, 5, 9}, true, 2.0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(part), 3);
    EXPECT_EQ(cairo_image_surface_get_height(part), 5);
    EXPECT_EQ(surfacePixel(part, 0, 0), 0xFF000000u);
    // 0x80FFFFFF premultiplied: each 0xFF channel scaled by 0x80/0xFF becomes 0x80.
    EXPECT_EQ(surfacePixel(part, 1, 0), 0x80808080u);
    // Painted at its own position: device pixel (2, 3) of a scale-2 target.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_set_device_scale(target, 2, 2);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    EXPECT_EQ(surfacePixel(target, 2, 3), 0xFF000000u);
    // Device pixel (1, 3) lies left of the part, so it is not painted and stays zero.
    EXPECT_EQ(surfacePixel(target, 1, 3), 0u);
    cairo_surface_destroy(target);
    cairo_surface_destroy(part);
    // An area starting at x = 8 lies wholly outside the 8-wide picture and gives no surface.
    EXPECT_EQ(GTK::createSurfaceFromPictureArea(p, {8, 0, 9, 1}, true, 1.0), nullptr);
}

} // namespace
} // namespace BV::UIA
