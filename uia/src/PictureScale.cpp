// Scaled copies of pictures: nearest neighbour through boost.gil, smooth through
// pixman's separable-convolution filter (Lanczos-3).

#include "UIA/Picture.h"

#include "PixelRows.h"

#include <boost/gil.hpp>
#include <boost/gil/extension/numeric/resample.hpp>
#include <boost/gil/extension/numeric/sampler.hpp>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace BV::UIA {

namespace {

// The scaled size of a length; -1 when it does not fit an int.
int scaledLength(int v, float factor)
{
    const double s = std::round(double(v) * double(factor));
    return (s >= INT32_MIN && s <= INT32_MAX) ? int(s) : -1;
}

// pixman filters premultiplied pixels; ours are not. The source is
// premultiplied into a copy, filtered with the edges padded (so the border does
// not fade), and the result is divided by its alpha again.
bool smoothScale(Picture const& src, Picture& dst)
{
    const int sw = src.getWidth();
    const int sh = src.getHeight();
    const int dw = dst.getWidth();
    const int dh = dst.getHeight();
    std::vector<std::uint32_t> premultiplied(std::size_t(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        DETAIL::premultiplyRow(&premultiplied[std::size_t(y) * sw], src.getRow(y), sw);
    }
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, premultiplied.data(), sw * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, dst.getPixels(), dw * 4);
    if (!from || !to) {
        if (from) {
            pixman_image_unref(from);
        }
        if (to) {
            pixman_image_unref(to);
        }
        return false;
    }
    const double scaleX = double(sw) / dw; // source pixels per destination pixel
    const double scaleY = double(sh) / dh;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
    pixman_image_set_transform(from, &transform);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    // Shrinking widens the Lanczos window over the source (sampling filter);
    // enlarging interpolates with it (reconstruction filter).
    auto reconstruct = [](double s) { return s > 1 ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_LANCZOS3; };
    auto sample = [](double s) { return s > 1 ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_IMPULSE; };
    int count = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &count, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY), reconstruct(scaleX),
        reconstruct(scaleY), sample(scaleX), sample(scaleY), 4, 4);
    bool ok = params != nullptr;
    if (ok) {
        ok = pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
        std::free(params);
    }
    if (ok) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, dw, dh);
        for (int y = 0; y < dh; ++y) {
            DETAIL::unpremultiplyRow(dst.getRow(y), dst.getRow(y), dw);
        }
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
    return ok;
}

} // namespace

std::unique_ptr<Picture> Picture::cloneAndScale(float factor, Sampling sampling) const
{
    auto out = std::make_unique<Picture>();
    static_cast<PictureProperties&>(*out) = *this;
    if (!std::isfinite(factor) || factor < 0) {
        return out;
    }
    out->m_fixedTop = scaledLength(m_fixedTop, factor);
    out->m_fixedBottom = scaledLength(m_fixedBottom, factor);
    out->m_fixedLeft = scaledLength(m_fixedLeft, factor);
    out->m_fixedRight = scaledLength(m_fixedRight, factor);
    const int w = scaledLength(m_width, factor);
    const int h = scaledLength(m_height, factor);
    if (!hasPixels() || w <= 0 || h <= 0 || !out->setSize(w, h)) {
        return out;
    }
    if (sampling == kSamplingNearest || !smoothScale(*this, *out)) {
        resize_via_gil_nearest(reinterpret_cast<std::uint8_t const*>(m_pixels), m_width, m_height,
                               reinterpret_cast<std::uint8_t*>(out->m_pixels), w, h);
    }
    return out;
}

void resize_via_gil_nearest(std::uint8_t const* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                            int dstWidth, int dstHeight)
{
    using namespace boost::gil;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) {
        return;
    }
    auto from = interleaved_view(srcWidth, srcHeight, reinterpret_cast<rgba8c_pixel_t const*>(src),
                                 std::ptrdiff_t(srcWidth) * 4);
    auto to = interleaved_view(dstWidth, dstHeight, reinterpret_cast<rgba8_pixel_t*>(dst),
                               std::ptrdiff_t(dstWidth) * 4);
    // The corner-to-corner mapping of gil's resize_view, except that a source
    // one pixel wide (or high) maps every column (row) to that pixel:
    // resize_view maps it onto two pixels and leaves half the destination
    // unwritten.
    const double sw = std::max(srcWidth - 1, 0);
    const double sh = std::max(srcHeight - 1, 0);
    const double dw = std::max(dstWidth - 1, 1);
    const double dh = std::max(dstHeight - 1, 1);
    const auto mapping = matrix3x2<double>::get_translate(-dw / 2.0, -dh / 2.0) *
                         matrix3x2<double>::get_scale(sw / dw, sh / dh) *
                         matrix3x2<double>::get_translate(sw / 2.0, sh / 2.0);
    resample_pixels(from, to, mapping, nearest_neighbor_sampler());
}

} // namespace BV::UIA
