/*
 * Keeps a 32-bit-per-pixel buffer with a movable origin and an optional clip rectangle, and draws
 * into it: horizontal and vertical runs, Bresenham and antialiased lines, rectangle outlines,
 * fills, inversions and block copies. Each clipped entry point takes visibleArea (the clip when
 * active, else the whole buffer relative to the origin), cuts its shape to it in 64-bit arithmetic
 * and passes the rest to a UC variant, which does no clipping of its own. How each pixel is
 * composited depends on m_useLegacyAlphaCompositing. setSize resets origin and clip, so both must
 * be set after resizing. initEmptyAreaFlags records which nine-slice areas of each animation frame
 * are fully transparent, and resolveHiDPIUrl derives an @2x file name.
 */
#include "UIA/Picture.h"

#include "PixelRows.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace BV::UIA {

using namespace DETAIL;

namespace {

// Rectangles in 64 bits, so that x + w never overflows.
struct Span
{
    // Half-open, so a span is empty when from >= to, which clampSpan yields when the input lies
    // wholly outside [lo, hi).
    std::int64_t from, to; // [from, to)
};

// Intersects [from, to) with [lo, hi) without reordering the ends; e.g. from -5, to 20, lo 0, hi
// 10 gives [0, 10).
Span clampSpan(std::int64_t from, std::int64_t to, std::int32_t lo, std::int32_t hi)
{
    return {std::max<std::int64_t>(from, lo), std::min<std::int64_t>(to, hi)};
}

// Division rounding toward negative infinity, whereas C++ '/' truncates toward zero: a = -7, b = 2
// gives -3 from '/', and the remainder -1 with opposite signs lowers it to -4. The 128-bit
// dividend lets bresenham pass products that would overflow 64 bits.
std::int64_t floorDiv(__int128 a, std::int64_t b)
{
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return std::int64_t(q);
}

} // namespace

Picture::~Picture() = default;

// Delegates to move assignment; other is left with null pixels, zero size and capacity, no clip
// and no empty-area flags.
Picture::Picture(Picture&& other) noexcept
{
    *this = std::move(other);
}

Picture& Picture::operator=(Picture&& other) noexcept
{
    if (this != &other) {
        // other is an lvalue here, so the properties are copied rather than moved; the
        // legacy-compositing flag below is likewise copied and kept by other.
        PictureProperties::operator=(other);
        m_buffer = std::move(other.m_buffer);
        m_pixels = std::exchange(other.m_pixels, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_useLegacyAlphaCompositing = other.m_useLegacyAlphaCompositing;
        m_clipActive = std::exchange(other.m_clipActive, false);
        m_clip = std::exchange(other.m_clip, GP::Rect());
        m_origin = std::exchange(other.m_origin, GP::Point());
        m_emptyAreaFlags = std::move(other.m_emptyAreaFlags);
        other.m_emptyAreaFlags.clear();
    }
    return *this;
}

// Ensures the buffer holds w * h * 4 bytes. It reallocates only when forced or when the capacity
// is too small, so shrinking keeps the larger buffer and its capacity. Reallocation first frees
// the old buffer and zeroes the size, so a failed allocation leaves the picture without pixels.
// Negative sizes and sizes above half of PTRDIFF_MAX return false without touching the buffer.
bool Picture::reallocData(int w, int h, bool force)
{
    if (w < 0 || h < 0) {
        return false;
    }
    // Computed in 64 bits; e.g. 3 x 2 pixels need 24 bytes.
    const std::uint64_t need = std::uint64_t(w) * std::uint64_t(h) * 4;
    if (need > std::uint64_t(PTRDIFF_MAX) / 2) {
        return false;
    }
    // Nothing to change; the result only reports whether a buffer exists.
    if (need == m_capacity) {
        return m_buffer != nullptr;
    }
    if (force || m_capacity < need) {
        m_buffer.reset();
        m_pixels = nullptr;
        m_capacity = 0;
        m_width = m_height = 0;
        // A zero-sized picture still gets 16 bytes, four pixels, so m_pixels is non-null; the
        // allocation is rounded up to whole 32-bit words.
        const std::size_t bytes = need == 0 ? 16 : std::size_t(need);
        m_buffer.reset(new (std::nothrow) std::uint32_t[(bytes + 3) / 4]);
        if (!m_buffer) {
            return false;
        }
        m_pixels = m_buffer.get();
        m_capacity = bytes;
    }
    return m_buffer != nullptr;
}

// On failure the size becomes 0 x 0. Origin and clip are reset in every case.
bool Picture::setSize(int w, int h, bool force)
{
    const bool ok = reallocData(w, h, force);
    m_width = ok ? w : 0;
    m_height = ok ? h : 0;
    m_origin = GP::Point();
    resetClipRect();
    return ok;
}

// In a horizontal strip each frame gets width / count, e.g. 300 pixels and 3 frames give 100; a
// count of 0 counts as 1, and pixels left over by an uneven division belong to no frame.
int Picture::getAnimationWidth() const noexcept
{
    if (m_animationOrientation == kOrientationHorizontal) {
        return int(unsigned(m_width) / std::max(m_numAnimations, 1u));
    }
    return m_width;
}

// Vertical counterpart: the height is split among the frames unless the strip is horizontal.
int Picture::getAnimationHeight() const noexcept
{
    if (m_animationOrientation == kOrientationHorizontal) {
        return m_height;
    }
    return int(unsigned(m_height) / std::max(m_numAnimations, 1u));
}

// Top-left of a frame inside the strip. Frames past the last are clamped to it: frame 5 of 3 in a
// 300-pixel horizontal strip gives (200, 0).
GP::Point Picture::getAnimationOffset(unsigned frame) const noexcept
{
    if (m_numAnimations <= 1) {
        return {};
    }
    const unsigned f = std::min(frame, m_numAnimations - 1);
    if (m_animationOrientation == kOrientationHorizontal) {
        return {int(f * (unsigned(m_width) / m_numAnimations)), 0};
    }
    return {0, int(f * (unsigned(m_height) / m_numAnimations))};
}

// Fills every row through storeRow, regardless of origin and clip.
void Picture::clear(std::uint32_t colour)
{
    if (hasPixels()) {
        for (int y = 0; y < m_height; ++y) {
            storeRow(getRow(y), m_width, colour);
        }
    }
}

// The whole buffer in origin-relative coordinates as (left, top, right, bottom): origin (10, 5) on
// 100 x 50 gives (-10, -5, 90, 45).
GP::Rect Picture::pictureArea() const noexcept
{
    return {-m_origin.x, -m_origin.y, m_width - m_origin.x, m_height - m_origin.y};
}

// The rectangle that every clipped drawing call cuts to; while no clip is active m_clip is not
// consulted.
GP::Rect Picture::visibleArea() const noexcept
{
    return m_clipActive ? m_clip : pictureArea();
}

// Shifts an active clip by old minus new origin so it keeps covering the same pixels: moving the
// origin from (0, 0) to (10, 0) turns a clip (20, 0, 50, 10) into (10, 0, 40, 10), which
// setClipRect then cuts to the new picture area.
void Picture::setOrigin(GP::Point const& origin)
{
    const GP::Point old = m_origin;
    m_origin = origin;
    if (m_clipActive) {
        const GP::Point d = old - origin;
        setClipRect(m_clip.offsetBy(d.x, d.y));
    }
}

// The clip is cut to the picture area and to non-negative coordinates; an empty result becomes a
// default rectangle while the clip stays active, so clipped calls then draw nothing.
void Picture::setClipRect(GP::Rect const& r)
{
    GP::Rect c = r.intersection(pictureArea());
    c = c.intersection(GP::Rect(0, 0, INT32_MAX, INT32_MAX));
    m_clip = c.isEmpty() ? GP::Rect() : c;
    m_clipActive = true;
}

void Picture::resetClipRect()
{
    m_clipActive = false;
    // Only visibleArea reads m_clip, and it ignores it while the clip is inactive.
    m_clip = GP::Rect(0, 0, m_width, m_height);
}

// ---- plotting ---------------------------------------------------------------

void Picture::setPixelUC(int x, int y, std::uint32_t colour)
{
    // No bounds check: the caller must pass a pixel inside the picture. The colour is composited
    // over the old pixel by the legacy or the normal rule.
    std::uint32_t* p = pixelAt(x, y);
    *p = m_useLegacyAlphaCompositing ? plotLegacy(colour, *p) : overNormal(colour, *p);
}

void Picture::plotH(int x, int y, int len, std::uint32_t colour)
{
    plotRow(pixelAt(x, y), len, colour, m_useLegacyAlphaCompositing);
}

void Picture::plotV(int x, int y, int len, std::uint32_t colour)
{
    // m_width serves as the stride for walking down the column.
    plotColumn(pixelAt(x, y), len, m_width, colour, m_useLegacyAlphaCompositing);
}

void Picture::drawLineHUC(int x, int y, int len, std::uint32_t colour)
{
    if (len > 0) {
        plotH(x, y, len, colour);
    }
}

void Picture::drawLineVUC(int x, int y, int len, std::uint32_t colour)
{
    if (len > 0) {
        plotV(x, y, len, colour);
    }
}

// A negative len draws leftwards ending just before x: x = 10, len = -3 plots 7, 8 and 9. The run
// is clamped to the visible columns in 64 bits, so x + len cannot overflow.
void Picture::drawLineH(int x, int y, int len, std::uint32_t colour)
{
    if (!hasPixels() || len == 0) {
        return;
    }
    const GP::Rect area = visibleArea();
    // A row outside the area draws nothing.
    if (y < area.top || y >= area.bottom) {
        return;
    }
    const std::int64_t from = len < 0 ? std::int64_t(x) + len : x;
    const Span s = clampSpan(from, from + std::abs(std::int64_t(len)), area.left, area.right);
    if (s.from < s.to) {
        plotH(int(s.from), y, int(s.to - s.from), colour);
    }
}

// Vertical counterpart of drawLineH, with len measured along y.
void Picture::drawLineV(int x, int y, int len, std::uint32_t colour)
{
    if (!hasPixels() || len == 0) {
        return;
    }
    const GP::Rect area = visibleArea();
    if (x < area.left || x >= area.right) {
        return;
    }
    const std::int64_t from = len < 0 ? std::int64_t(y) + len : y;
    const Span s = clampSpan(from, from + std::abs(std::int64_t(len)), area.top, area.bottom);
    if (s.from < s.to) {
        plotV(x, int(s.from), int(s.to - s.from), colour);
    }
}

// Bresenham with doubled deltas, walked along the major axis. With an area,
// only the steps whose major coordinate lies inside it are walked (the state at
// the first of them is computed in closed form) and the minor coordinate is
// tested per pixel; the pixels drawn are exactly those of the unclipped line
// that lie inside the area.
void Picture::bresenham(int x0, int y0, int x1, int y1, std::uint32_t colour, GP::Rect const* area)
{
    const std::int64_t dx = std::int64_t(x1) - x0;
    const std::int64_t dy = std::int64_t(y1) - y0;
    // Strict comparison, so a 45-degree line is walked along y.
    const bool xMajor = 2 * std::abs(dy) < 2 * std::abs(dx);
    // Here |dy| >= |dx| and dy == 0, so both deltas are zero and a zero-length line plots nothing.
    if (!xMajor && dy == 0) {
        return;
    }
    const std::int64_t a0 = xMajor ? x0 : y0;
    const std::int64_t b0 = xMajor ? y0 : x0;
    const std::int64_t da = std::abs(xMajor ? dx : dy);
    const std::int64_t db = std::abs(xMajor ? dy : dx);
    const int sa = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int sb = (xMajor ? dy : dx) < 0 ? -1 : 1;

    std::int64_t iFrom = 0;
    // Steps run from 0 to da exclusive, so the end point (x1, y1) is never plotted: (0, 0) to (4,
    // 2) plots four pixels.
    std::int64_t iTo = da; // steps [iFrom, iTo); step i has major coordinate a0 + sa * i
    std::int64_t bLo = INT64_MIN;
    std::int64_t bHi = INT64_MAX;
    if (area) {
        if (area->isEmpty()) {
            return;
        }
        const std::int64_t aLo = xMajor ? area->left : area->top;
        const std::int64_t aHi = xMajor ? area->right : area->bottom;
        bLo = xMajor ? area->top : area->left;
        bHi = xMajor ? area->bottom : area->right;
        // Keeps only steps whose major coordinate lies in [aLo, aHi). Walking backwards, a0 - i <
        // aHi needs i >= a0 - aHi + 1, and a0 - i >= aLo needs i < a0 - aLo + 1.
        if (sa > 0) {
            iFrom = std::max<std::int64_t>(iFrom, aLo - a0);
            iTo = std::min<std::int64_t>(iTo, aHi - a0);
        } else {
            iFrom = std::max<std::int64_t>(iFrom, a0 - aHi + 1);
            iTo = std::min<std::int64_t>(iTo, a0 - aLo + 1);
        }
    }
    // The minor coordinate is tested per pixel; without an area bLo and bHi span all of int64.
    auto plot = [&](std::int64_t a, std::int64_t b) {
        if (b >= bLo && b < bHi) {
            setPixelUC(int(xMajor ? a : b), int(xMajor ? b : a), colour);
        }
    };

    // Doubled error term, so all arithmetic stays integral.
    const std::int64_t e0 = 2 * db - da;
    std::int64_t i = iFrom;
    std::int64_t b = b0;
    std::int64_t e = e0;
    if (i >= iTo) {
        return;
    }
    if (i == 0) {
        plot(a0, b0);
        i = 1;
    } else {
        // Minor steps taken after step i - 1: floor(t / 2da) + 1 with
        // t = e0 + (i - 2) * 2db (none before step 1).
        const std::int64_t k = i == 1 ? 0 : floorDiv(__int128(e0) + __int128(i - 2) * 2 * db, 2 * da) + 1;
        // With da = 4, db = 2 (e0 = 0) and iFrom = 3: k = floor(4 / 8) + 1 = 1, so b = b0 + sb and
        // e = 0 + 2 * 4 - 8 = 0, the state the loop would reach by walking from step 0.
        b = b0 + sb * k;
        e = std::int64_t(__int128(e0) + __int128(i - 1) * 2 * db - __int128(2 * da) * k);
    }
    for (; i < iTo; ++i) {
        // A non-negative error means the ideal line has moved half a pixel or more, so the minor
        // coordinate steps before plotting.
        if (e >= 0) {
            b += sb;
            e -= 2 * da;
        }
        plot(a0 + sa * i, b);
        e += 2 * db;
    }
}

// Unclipped: every plotted pixel must lie inside the picture.
void Picture::drawLineUC(int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    bresenham(x0, y0, x1, y1, colour, nullptr);
}

// Clipping leaves the pixel pattern unchanged, so a clipped line matches the visible part of the
// unclipped one.
void Picture::drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    if (hasPixels()) {
        const GP::Rect area = visibleArea();
        bresenham(x0, y0, x1, y1, colour, &area);
    }
}

// Xiaolin Wu's line. Pixel centres lie on integer coordinates; each pixel gets
// the colour with alpha a x coverage, rounded to the nearest integer.
void Picture::drawLineAA(float fx0, float fy0, float fx1, float fy1, std::uint32_t colour)
{
    // Alpha and colour are split so each pixel's alpha can be scaled by its coverage.
    const std::uint32_t a = colour >> 24;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    if (a == 0 || !hasPixels()) {
        return;
    }
    double x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
    // Infinite or NaN coordinates draw nothing.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return;
    }
    const GP::Rect area = visibleArea();
    if (area.isEmpty()) {
        return;
    }
    // With a clip, a line whose bounding box misses it is dropped at once; other outside pixels
    // are rejected one by one in plot.
    if (m_clipActive && (std::max(x0, x1) < area.left || std::min(x0, x1) >= area.right ||
                         std::max(y0, y1) < area.top || std::min(y0, y1) >= area.bottom)) {
        return;
    }
    // Steep lines are walked along y by swapping axes; the ends are then ordered so the walk runs
    // toward increasing major coordinate.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double dx = x1 - x0;
    // a is non-zero here, so this only rejects a line whose two ends coincide.
    if (dx * a == 0) {
        return;
    }
    const double gradient = (y1 - y0) / dx;
    // Major-axis range of the area, to walk only what can be visible.
    const double majorLo = steep ? area.top : area.left;
    const double majorHi = steep ? area.bottom : area.right;
    const double minorLo = steep ? area.left : area.top;
    const double minorHi = steep ? area.right : area.bottom;

    auto plot = [&](double major, double minor, double coverage) {
        if (major < majorLo || major >= majorHi || minor < minorLo || minor >= minorHi) {
            return;
        }
        // Coverage 0.75 with alpha 200 gives alpha 150; a result of 0 is not drawn.
        const auto alpha = std::uint32_t(std::lround(a * std::clamp(coverage, 0.0, 1.0)));
        if (alpha != 0) {
            setPixelUC(int(steep ? minor : major), int(steep ? major : minor), (alpha << 24) | rgb);
        }
    };
    auto fpart = [](double v) { return v - std::floor(v); };
    // Splits weight between the two pixels straddling minor: minor 3.25 gives pixel 3 three
    // quarters and pixel 4 one quarter.
    auto plotPair = [&](double major, double minor, double weight) {
        const double base = std::floor(minor);
        const double f = minor - base;
        plot(major, base, (1 - f) * weight);
        plot(major, base + 1, f * weight);
    };

    // End points, weighted by their coverage along the major axis.
    const double xEnd1 = std::floor(x0 + 0.5);
    const double yEnd1 = y0 + gradient * (xEnd1 - x0);
    // x0 = 2.2 rounds to 2 with weight 1 - 0.7 = 0.3; x1 = 5.2 rounds to 5 with weight 0.7.
    plotPair(xEnd1, yEnd1, 1 - fpart(x0 + 0.5));
    const double xEnd2 = std::floor(x1 + 0.5);
    const double yEnd2 = y1 + gradient * (xEnd2 - x1);
    plotPair(xEnd2, yEnd2, fpart(x1 + 0.5));

    // Interior pixels lie strictly between the rounded ends and start no earlier than the area's
    // first column; for the ends above they are x = 3 and 4.
    const double from = std::max(xEnd1 + 1, std::floor(majorLo));
    const double to = std::min(xEnd2, majorHi); // exclusive
    for (double x = from; x < to; x += 1) {
        plotPair(x, yEnd1 + gradient * (x - xEnd1), 1.0);
    }
}

// Outline only: a one-pixel-high rectangle is a single line, and the vertical sides leave out the
// top and bottom rows so no corner is plotted twice by them.
void Picture::drawRectangle(int x, int y, int w, int h, std::uint32_t colour)
{
    if (w <= 0 || h <= 0) {
        return;
    }
    drawLineH(x, y, w, colour);
    if (h >= 2) {
        drawLineH(x, y + h - 1, w, colour);
    }
    if (h > 2) {
        drawLineV(x, y + 1, h - 2, colour);
        drawLineV(x + w - 1, y + 1, h - 2, colour);
    }
}

// No clipping; a colour with zero alpha returns before touching any pixel.
void Picture::fillAreaUC(int x, int y, int w, int h, std::uint32_t colour)
{
    if (w <= 0 || h <= 0 || (colour >> 24) == 0) {
        return;
    }
    std::uint32_t* row = pixelAt(x, y);
    for (int j = 0; j < h; ++j, row += m_width) {
        fillRow(row, w, colour, m_useLegacyAlphaCompositing);
    }
}

namespace {

// Normalises negative sizes and cuts the rectangle to the area; false when
// nothing is left.
bool cutRect(int x, int y, int w, int h, GP::Rect const& area, GP::Rect& out)
{
    // x = 10, w = -3 becomes [7, 10).
    std::int64_t l = x, t = y, r = std::int64_t(x) + w, b = std::int64_t(y) + h;
    if (w < 0) {
        std::swap(l, r);
    }
    if (h < 0) {
        std::swap(t, b);
    }
    const Span sx = clampSpan(l, r, area.left, area.right);
    const Span sy = clampSpan(t, b, area.top, area.bottom);
    if (sx.from >= sx.to || sy.from >= sy.to) {
        return false;
    }
    out = GP::Rect(int(sx.from), int(sy.from), int(sx.to), int(sy.to));
    return true;
}

} // namespace

// The rectangle, possibly with negative sizes, is cut to the visible area before fillAreaUC runs.
void Picture::fillArea(int x, int y, int w, int h, std::uint32_t colour)
{
    GP::Rect r;
    if (hasPixels() && cutRect(x, y, w, h, visibleArea(), r)) {
        fillAreaUC(r.left, r.top, r.width(), r.height(), colour);
    }
}

// Clipped like fillArea; each remaining row goes to invertRow.
void Picture::invertArea(int x, int y, int w, int h)
{
    GP::Rect r;
    if (hasPixels() && cutRect(x, y, w, h, visibleArea(), r)) {
        std::uint32_t* row = pixelAt(r.left, r.top);
        for (int j = 0; j < r.height(); ++j, row += m_width) {
            invertRow(row, r.width());
        }
    }
}

// Cut to the picture area only, so an active clip does not limit it; rows go through storeRow as
// in clear.
void Picture::setAreaColor(GP::Rect const& rect, std::uint32_t colour)
{
    if (!hasPixels() || rect.isEmpty()) {
        return;
    }
    const GP::Rect r = rect.intersection(pictureArea());
    if (r.isEmpty()) {
        return;
    }
    std::uint32_t* row = pixelAt(r.left, r.top);
    for (int j = 0; j < r.height(); ++j, row += m_width) {
        storeRow(row, r.width(), colour);
    }
}

// Unclipped copy through the CopySource combiner.
void Picture::copyAreaUC(int x, int y, int w, int h, Picture const& src, int sx, int sy)
{
    if (w > 0 && h > 0) {
        PictureCombiner<PictureCombinerFunctors::CopySource>(*this).applyBlock(x, y, w, h, src, sx, sy);
    }
}

// ---- empty-area flags -------------------------------------------------------

void Picture::initEmptyAreaFlags()
{
    // Rebuilt from scratch; stays empty for pictures without pixels, without an alpha channel or
    // without a resizable axis.
    m_emptyAreaFlags.clear();
    if (!hasPixels() || m_resizableFlags == 0 || !m_alphaChannel) {
        return;
    }
    // A non-resizable axis has zero margins, so all its rows or columns fall in the middle band or
    // column.
    const int left = isHorzResizable() ? m_fixedLeft : 0;
    const int right = isHorzResizable() ? m_fixedRight : 0;
    const int top = isVertResizable() ? m_fixedTop : 0;
    const int bottom = isVertResizable() ? m_fixedBottom : 0;
    const int fw = getAnimationWidth();
    const int fh = getAnimationHeight();
    // A strip declaring more frames than it has pixels has no frame to scan
    // (and negative margins must not make its centre look non-empty).
    if (fw < 1 || fh < 1 || std::int64_t(fw) - left - right < 1 || std::int64_t(fh) - top - bottom < 1) {
        return;
    }
    const unsigned frames = std::max(m_numAnimations, 1u);
    // One word per frame, bit 3 * band + area set while that area is fully transparent; 511 sets
    // all nine bits and any pixel with non-zero alpha clears its bit.
    m_emptyAreaFlags.assign(frames, 511);
    // Column bounds of the three areas of a row, inside the frame.
    const int columns[4] = {0, std::clamp(left, 0, fw),
                            int(std::clamp<std::int64_t>(std::int64_t(fw) - right, 0, fw)), fw};
    // For fw = 30, left = 10, right = 5 the columns are {0, 10, 25, 30}; negative margins clamp to
    // the frame edges.
    const std::int64_t middleEnd = std::int64_t(fh) - bottom; // rows from here on: bottom band
    for (unsigned f = 0; f < frames; ++f) {
        std::uint32_t& word = m_emptyAreaFlags[f];
        const GP::Point offset = getAnimationOffset(f);
        for (int y = 0; y < fh; ++y) {
            const int band = y < top ? 0 : (y < middleEnd ? 1 : 2);
            // Rows of a band whose three bits are already clear are skipped without reading
            // pixels.
            if ((word & (7u << (3 * band))) == 0) {
                continue;
            }
            std::uint32_t const* row = getRow(offset.y + y) + offset.x;
            for (int area = 0; area < 3; ++area) {
                const std::uint32_t bit = 1u << (3 * band + area);
                if ((word & bit) == 0) {
                    continue;
                }
                // The first pixel with non-zero alpha clears the bit and ends the scan of that
                // area in this row.
                for (int x = columns[area]; x < columns[area + 1]; ++x) {
                    if (alphaOf(row[x]) != 0) {
                        word &= ~bit;
                        break;
                    }
                }
            }
        }
    }
}

// ---- hi-dpi names -----------------------------------------------------------

std::string resolveHiDPIUrl(std::string const& path, float scale)
{
    if (scale == 1.0f) {
        return path;
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot before the last slash or at the start of the name is not an extension: dir.v/file
    // becomes dir.v/file@2x and img/.hidden becomes img/.hidden@2x.
    if (dot == std::string::npos || dot <= nameStart) {
        dot = path.size(); // no extension (a leading dot starts the name)
    }
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

} // namespace BV::UIA
