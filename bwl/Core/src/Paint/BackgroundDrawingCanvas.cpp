// The window's canvas: logical drawing calls become device-pixel operations
// of the picture (its plotting, combiners and the font's text rendering).

#include "BWL/Paint/BackgroundDrawingCanvas.h"

#include "AntiAliasedStroke.h"
#include "BWL/Skin/LazyPicture.h"
#include "BWL/Skin/Lib.h"
#include "UIA/Font.h"

#include <cmath>
#include <vector>

namespace BV::BWL {

Canvas::~Canvas() = default;

namespace {

using UIA::PictureCombinerFunctors::BlendUsingAlpha;
using UIA::PictureCombinerFunctors::CopySource;
using UIA::PictureCombinerFunctors::DyeUsingAlphaMask;

// The top byte is alpha; the drawing calls skip a colour whose alpha is zero.
bool transparent(unsigned colour) noexcept
{
    return (colour >> 24) == 0;
}

} // namespace

BackgroundDrawingCanvas::BackgroundDrawingCanvas()
{
    // The legacy compositing choice is read from the library settings only when the canvas is
    // constructed.
    m_picture.setUseLegacyAlphaCompositing(Lib::isSetUseLegacyAlphaCompositing());
}

BackgroundDrawingCanvas::~BackgroundDrawingCanvas() = default;

// --- coordinates -------------------------------------------------------------------

GP::Rect BackgroundDrawingCanvas::toDevice(GP::Rect const& rect) const noexcept
{
    // Left and top are floored and right and bottom are ceiled, so every device pixel a logical
    // edge touches is covered. At scale 1.5, (1,1,3,3) becomes (1,1,5,5).
    if (m_scale == 1.0f)
        return rect;
    double const s = m_scale;
    return {int(std::floor(rect.left * s)), int(std::floor(rect.top * s)), int(std::ceil(rect.right * s)),
            int(std::ceil(rect.bottom * s))};
}

GP::Point BackgroundDrawingCanvas::toDevice(GP::Point const& point) const noexcept
{
    if (m_scale == 1.0f)
        return point;
    // Points are rounded half away from zero: at scale 1.5, (3,3) becomes (5,5).
    return {int(std::lround(point.x * double(m_scale))), int(std::lround(point.y * double(m_scale)))};
}

void BackgroundDrawingCanvas::setAlphaChannel(bool alpha)
{
    m_picture.setAlphaChannel(alpha);
}

void BackgroundDrawingCanvas::resetClip()
{
    m_picture.resetClipRect();
}

void BackgroundDrawingCanvas::setClip(GP::Rect const& clip)
{
    m_picture.setClipRect(toDevice(clip));
}

void BackgroundDrawingCanvas::resetOrigin()
{
    m_origin = GP::Point();
    applyOrigin();
}

void BackgroundDrawingCanvas::setOrigin(GP::Point const& origin)
{
    // m_origin is kept in device pixels; getOrigin converts back with rounding, so at fractional
    // scales a logical origin may not come back unchanged.
    m_origin = toDevice(origin);
    applyOrigin();
}

GP::Point BackgroundDrawingCanvas::getOrigin() const
{
    if (m_scale == 1.0f)
        return m_origin;
    return {int(std::lround(m_origin.x / double(m_scale))), int(std::lround(m_origin.y / double(m_scale)))};
}

void BackgroundDrawingCanvas::setBaseOrigin(GP::Point const& origin)
{
    m_baseOrigin = origin;
    applyOrigin();
}

void BackgroundDrawingCanvas::applyOrigin()
{
    // The base origin is added without scaling, while m_origin was already converted to device
    // pixels.
    m_picture.setOrigin(m_baseOrigin + m_origin);
}

// --- size and scale ------------------------------------------------------------------

void BackgroundDrawingCanvas::onSize(GP::Point const& size)
{
    m_size = size;
    resizePicture();
}

void BackgroundDrawingCanvas::setBackingScaleFactor(float scale)
{
    // A scale of zero or below, or the current scale, is ignored.
    if (scale <= 0.0f || scale == m_scale)
        return;
    // The origin is kept in device pixels of the old scale.
    GP::Point const origin = getOrigin();
    m_scale = scale;
    // The logical origin, read with the old scale, is converted again with the new one.
    m_origin = toDevice(origin);
    resizePicture();
}

void BackgroundDrawingCanvas::resizePicture()
{
    // The picture is the logical size times the scale, rounded and never negative. For example,
    // 101 at 1.5 gives 152. Any existing pixels are cleared to 0 after the resize.
    int const w = std::max(0, int(std::lround(m_size.x * double(m_scale))));
    int const h = std::max(0, int(std::lround(m_size.y * double(m_scale))));
    m_picture.setSize(w, h);
    if (m_picture.hasPixels())
        m_picture.clear(0);
    applyOrigin();
}

// --- drawing -----------------------------------------------------------------------------

void BackgroundDrawingCanvas::clear(unsigned colour)
{
    if (m_picture.hasPixels())
        m_picture.clear(colour);
}

void BackgroundDrawingCanvas::setPixel(GP::Point const& point, unsigned colour)
{
    // One logical pixel: scale x scale device pixels, inside the clip only.
    fillRect(GP::Rect(point.x, point.y, point.x + 1, point.y + 1), colour);
}

void BackgroundDrawingCanvas::drawLine(GP::Point const& p0, GP::Point const& p1, unsigned colour,
                                       bool lastPoint)
{
    if (transparent(colour))
        return;
    // At scale 1 the picture's own line routine is used. It draws nothing for equal ends, so the
    // end pixel comes only from lastPoint.
    if (m_scale == 1.0f) {
        if (p0 != p1)
            m_picture.drawLine(p0.x, p0.y, p1.x, p1.y, colour);
        if (lastPoint)
            setPixel(p1, colour);
        return;
    }
    // Through the centres of the scaled pixels, from the start pixel's edge
    // to the end pixel's near edge (far edge with lastPoint).
    double const s = m_scale;
    GP::Point const d0 = toDevice(p0);
    GP::Point const d1 = toDevice(p1);
    // Each end's centre is the device top-left of its logical pixel plus half a scaled pixel.
    double const ax = d0.x + s / 2, ay = d0.y + s / 2;
    double const bx = d1.x + s / 2, by = d1.y + s / 2;
    double const length = std::hypot(bx - ax, by - ay);
    if (length == 0) {
        if (lastPoint)
            setPixel(p1, colour);
        return;
    }
    // u is half a scaled pixel along the line. For example, at scale 2 with p0 (0,0) and p1 (3,0):
    // the centres are (1,1) and (7,1) and u = (1,0). The stroke runs from (0,1) to (6,1), covering
    // logical pixels 0 to 2, or to (8,1) with lastPoint.
    double const ux = (bx - ax) / length * (s / 2), uy = (by - ay) / length * (s / 2);
    double const end = lastPoint ? 1.0 : -1.0;
    DETAIL::strokeLineAA(m_picture, ax - ux, ay - uy, bx + end * ux, by + end * uy, s, colour);
}

void BackgroundDrawingCanvas::drawLineV(GP::Point const& point, int length, unsigned colour)
{
    // A negative length reaches upwards and leaves out the point's own row: y 10 with length -3
    // covers rows 7 to 9.
    int const top = length >= 0 ? point.y : point.y + length;
    fillRect(GP::Rect(point.x, top, point.x + 1, top + std::abs(length)), colour);
}

void BackgroundDrawingCanvas::drawLineH(GP::Point const& point, int length, unsigned colour)
{
    int const left = length >= 0 ? point.x : point.x + length;
    fillRect(GP::Rect(left, point.y, left + std::abs(length), point.y + 1), colour);
}

void BackgroundDrawingCanvas::drawLineAA(float x0, float y0, float x1, float y1, unsigned colour)
{
    // Only the coordinates are scaled; the picture's own anti-aliased line draws it, with no alpha
    // check here.
    float const s = m_scale;
    m_picture.drawLineAA(x0 * s, y0 * s, x1 * s, y1 * s, colour);
}

void BackgroundDrawingCanvas::drawRect(GP::Rect const& rect, unsigned colour)
{
    if (rect.isEmpty() || transparent(colour))
        return;
    // The edges of a one-pixel outline, each as thick as a scaled pixel; no
    // pixel is drawn twice.
    int const h = rect.height();
    // The top row is always drawn. The bottom row is added from height 2, and the sides only
    // between them from height 3. The right side is added only when the rectangle is at least 2
    // wide, so a one-wide rectangle is not painted twice.
    fillRect(GP::Rect(rect.left, rect.top, rect.right, rect.top + 1), colour);
    if (h >= 2)
        fillRect(GP::Rect(rect.left, rect.bottom - 1, rect.right, rect.bottom), colour);
    if (h > 2) {
        fillRect(GP::Rect(rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1), colour);
        if (rect.width() >= 2)
            fillRect(GP::Rect(rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1), colour);
    }
}

void BackgroundDrawingCanvas::fillRect(GP::Rect const& rect, unsigned colour)
{
    GP::Rect const d = toDevice(rect);
    if (d.isEmpty() || transparent(colour))
        return;
    m_picture.fillArea(d.left, d.top, d.width(), d.height(), colour);
}

void BackgroundDrawingCanvas::setAreaColor(GP::Rect const& rect, unsigned colour)
{
    // Unlike fillRect, the device rectangle is intersected with the picture's visible area here
    // before the colour is set.
    GP::Rect const d = toDevice(rect).intersection(m_picture.getVisibleArea());
    if (!d.isEmpty())
        m_picture.setAreaColor(d, colour);
}

void BackgroundDrawingCanvas::invertArea(GP::Rect const& rect)
{
    GP::Rect const d = toDevice(rect);
    if (!d.isEmpty())
        m_picture.invertArea(d.left, d.top, d.width(), d.height());
}

void BackgroundDrawingCanvas::drawPicture(GP::Point const& point, LazyPicture const& picture, unsigned index,
                                          GP::Rect const* source, ePictureCombineMode mode)
{
    // resolve picks the picture for the current scale; when it yields none, nothing is drawn.
    if (UIA::Picture const* resolved = picture.resolve(m_scale))
        drawPicture(point, *resolved, index, source, mode);
}

void BackgroundDrawingCanvas::drawPicture(GP::Point const& point, UIA::Picture const& picture, unsigned index,
                                          GP::Rect const* source, ePictureCombineMode mode)
{
    if (!picture.hasPixels())
        return;
    GP::Point const d = toDevice(point);
    GP::Rect scaledSource;
    // The source rectangle is scaled the same way as the target. Blend mode uses alpha blending,
    // and any other mode copies the source.
    if (source)
        scaledSource = toDevice(*source);
    GP::Rect const* const src = source ? &scaledSource : nullptr;
    if (mode == kCombineBlend)
        m_picture.putPicture<BlendUsingAlpha>(d.x, d.y, picture, index, src);
    else
        m_picture.putPicture<CopySource>(d.x, d.y, picture, index, src);
}

void BackgroundDrawingCanvas::drawPictureStretched(GP::Rect const& rect, LazyPicture const& picture,
                                                   unsigned index, ePictureCombineMode mode)
{
    if (UIA::Picture const* resolved = picture.resolve(m_scale))
        drawPictureStretched(rect, *resolved, index, mode);
}

void BackgroundDrawingCanvas::drawPictureStretched(GP::Rect const& rect, UIA::Picture const& picture,
                                                   unsigned index, ePictureCombineMode mode)
{
    GP::Rect const d = toDevice(rect);
    if (d.isEmpty() || !picture.hasPixels())
        return;
    if (mode == kCombineBlend)
        m_picture.putStretched<BlendUsingAlpha>(d, picture, index);
    else
        m_picture.putStretched<CopySource>(d, picture, index);
}

void BackgroundDrawingCanvas::dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour,
                                                         LazyPicture const& mask, unsigned index,
                                                         GP::Rect const* clip)
{
    if (UIA::Picture const* resolved = mask.resolve(m_scale))
        dyeUsingStretchedAlphaMask(rect, colour, *resolved, index, clip);
}

void BackgroundDrawingCanvas::dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour,
                                                         UIA::Picture const& mask, unsigned index,
                                                         GP::Rect const* clip)
{
    GP::Rect const d = toDevice(rect);
    if (d.isEmpty() || transparent(colour) || !mask.hasPixels())
        return;
    GP::Rect scaledClip;
    if (clip)
        scaledClip = toDevice(*clip);
    // The mask is stretched over the device rectangle, and the colour is applied through its
    // alpha; a given clip is scaled first.
    UIA::PictureCombiner<DyeUsingAlphaMask>(m_picture, DyeUsingAlphaMask(colour))
        .combineStretchedApplySourceAnimation(d, mask, index, clip ? &scaledClip : nullptr);
}

void BackgroundDrawingCanvas::drawText(std::string const& text, GP::Rect const& rect, UIA::Font const& font,
                                       unsigned colour, unsigned alignment, eTextRotation rotation)
{
    if (text.empty() || transparent(colour) || !m_picture.hasPixels())
        return;
    // The font gets the canvas scale before it renders, so glyphs match the device pixels.
    font.setBackingScaleFactor(m_scale);
    GP::Rect const d = toDevice(rect);
    if (d.isEmpty())
        return;
    // Only horizontal text and the 90-degree rotation draw anything; other rotations draw nothing.
    if (rotation == kTextHorizontal)
        font.renderTextMultiline(m_picture, d, text, colour, UIA::Font::eAlignment(alignment), 0);
    else if (rotation == kTextRotated90)
        drawTextRotated(text, d, font, colour, alignment);
}

// The visible part of the area is copied into a turned picture, the text is rendered there
// horizontally, and the result is copied back, so the text blends over what was already drawn. For
// example, with left 10 and bottom 50, area pixel (12,40) is turned row 2, column 9.
void BackgroundDrawingCanvas::drawTextRotated(std::string const& text, GP::Rect const& device,
                                              UIA::Font const& font, unsigned colour, unsigned alignment)
{
    GP::Rect const visible = device.intersection(m_picture.getVisibleArea());
    if (visible.isEmpty())
        return;
    // The text runs upwards: the turned picture's x axis goes from the
    // bottom of the area to its top, its y axis from left to right. Local
    // pixel (x, y) of the area is turned pixel (bottom - 1 - y, x - left).
    int const w = device.width();
    int const h = device.height();
    UIA::Picture turned;
    // If the turned picture cannot be sized, no text is drawn.
    if (!turned.setSize(h, w))
        return;
    turned.clear(0);
    GP::Point const origin = m_picture.getOrigin();
    auto destination = [&](int x, int y) -> std::uint32_t& {
        // The visible area is in local coordinates, so the picture origin is added to reach buffer
        // rows and columns.
        return m_picture.getRow(y + origin.y)[x + origin.x];
    };
    for (int y = visible.top; y < visible.bottom; ++y)
        for (int x = visible.left; x < visible.right; ++x)
            turned.getRow(x - device.left)[device.bottom - 1 - y] = destination(x, y);
    font.renderTextMultiline(turned, GP::Rect(0, 0, h, w), text, colour, UIA::Font::eAlignment(alignment), 0);
    for (int y = visible.top; y < visible.bottom; ++y)
        for (int x = visible.left; x < visible.right; ++x)
            destination(x, y) = turned.getRow(x - device.left)[device.bottom - 1 - y];
}

} // namespace BV::BWL
