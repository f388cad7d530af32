/*
 * Applies a row functor to blocks of a destination picture: it receives a destination row, a
 * source row and a pixel count and decides how they merge, by copying, alpha blending or dyeing
 * through a mask. combine cuts a block to the destination's visible area and to the source picture
 * before applyBlock walks its rows; combineAndRepeatSource tiles a source rectangle across a
 * block. The animation variants select a frame of a strip, and the stretched one draws it as nine
 * areas with corners copied once and edges and centre repeated. Source rows are read through
 * SourceRows, which copies them when source and destination are the same picture. Template
 * definitions live here and are instantiated for the three functors at the end.
 */
#include "UIA/Picture.h"

#include "PixelRows.h"
#include "ScopedClip.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace BV::UIA {

using namespace DETAIL;

namespace PictureCombinerFunctors {

void CopySource::operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const& dstPicture,
                            Picture const& srcPicture) const
{
    if (!srcPicture.hasAlphaChannel()) {
        // Without alpha the row is copied as raw bytes; memmove tolerates overlapping rows.
        std::memmove(dst, src, std::size_t(n) * 4);
    } else if (dstPicture.getUseLegacyAlphaCompositing() || srcPicture.getUseLegacyAlphaCompositing()) {
        // Legacy copying is used when either picture asks for it.
        copyRowLegacy(dst, src, n);
    } else {
        copyRowNormal(dst, src, n);
    }
}

void BlendUsingAlpha::operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const&,
                                 Picture const&) const
{
    blendRow(dst, src, n);
}

void DyeUsingAlphaMask::operator()(std::uint32_t* dst, std::uint32_t const* src, int n, Picture const&,
                                   Picture const&) const
{
    dyeRow(dst, src, n, m_dye);
}

} // namespace PictureCombinerFunctors

namespace {

// A block in 64 bits: destination (x, y), size (w, h), source (sx, sy).
struct Block
{
    // 64-bit so that position plus size cannot overflow while cutting.
    std::int64_t x, y, w, h, sx, sy;
};

// Cuts the block to the destination area, moving the source position along,
// then to the source picture, moving the destination along. False when nothing
// is left.
bool cutBlock(Block& b, GP::Rect const& area, int srcWidth, int srcHeight)
{
    const std::int64_t l = std::max<std::int64_t>(b.x, area.left);
    const std::int64_t t = std::max<std::int64_t>(b.y, area.top);
    const std::int64_t r = std::min<std::int64_t>(b.x + b.w, area.right);
    const std::int64_t bottom = std::min<std::int64_t>(b.y + b.h, area.bottom);
    // E.g. x = -5, w = 20 against an area [0, 10) becomes x = 0, w = 10 and moves sx right by 5.
    b.sx += l - b.x;
    b.sy += t - b.y;
    b.x = l;
    b.y = t;
    b.w = r - l;
    b.h = bottom - t;
    // A negative source start moves the destination right: x = 4, sx = -3, w = 10 becomes x = 7,
    // sx = 0, w = 7.
    if (b.sx < 0) {
        b.x -= b.sx;
        b.w += b.sx;
        b.sx = 0;
    }
    if (b.sy < 0) {
        b.y -= b.sy;
        b.h += b.sy;
        b.sy = 0;
    }
    // The size only shrinks here, so the block stays inside the area cut above.
    b.w = std::min<std::int64_t>(b.w, srcWidth - b.sx);
    b.h = std::min<std::int64_t>(b.h, srcHeight - b.sy);
    return b.w > 0 && b.h > 0;
}

// The source rows of a block; a copy when source and destination are the same
// picture, so that overlapping blocks read the original pixels.
class SourceRows
{
public:
    // Copying depends only on object identity; the copy holds just the w x h block, with stride w.
    SourceRows(Picture const& src, Picture const& dst, int sx, int sy, int w, int h)
        : m_first(src.getRow(sy) + sx), m_stride(std::size_t(src.getWidth()))
    {
        if (&src == &dst) {
            m_copy.resize(std::size_t(w) * h);
            for (int j = 0; j < h; ++j) {
                std::memcpy(&m_copy[std::size_t(j) * w], m_first + j * m_stride, std::size_t(w) * 4);
            }
            m_first = m_copy.data();
            m_stride = std::size_t(w);
        }
    }
    std::uint32_t const* row(int j) const { return m_first + std::size_t(j) * m_stride; }

private:
    std::uint32_t const* m_first;
    std::size_t m_stride;
    std::vector<std::uint32_t> m_copy;
};

// Tiles narrower than this are laid out into row buffers first, so that the
// functor runs once per destination row instead of once per tile; up to this
// many pixels of such rows are kept for the rows of the tile.
constexpr int kNarrowTile = 64;
// 2^20 pixels, which is 4 MiB of cached row buffers.
constexpr std::int64_t kMaxTiledLinePixels = std::int64_t(1) << 20;

// width pixels of the tile row repeated, starting at column phase of the tile.
void layOutTiles(std::uint32_t* line, int width, std::uint32_t const* tileRow, int tileWidth, int phase)
{
    // Tile abc, phase 1, width 8: bc is laid first, then abc, then the abc already laid is copied
    // once more, giving bcabcabc.
    const int first = std::min(tileWidth - phase, width);
    std::memcpy(line, tileRow + phase, std::size_t(first) * 4);
    if (first == width) {
        return;
    }
    std::memcpy(line + first, tileRow, std::size_t(std::min(tileWidth, width - first)) * 4);
    // The pattern from `first` on repeats every tileWidth pixels: double it.
    for (int done = std::min(tileWidth, width - first); first + done < width;) {
        const int n = std::min(done, width - first - done);
        std::memcpy(line + first + done, line + first, std::size_t(n) * 4);
        done += n;
    }
}

} // namespace

// Unclipped: the block must lie inside both pictures. Destination rows advance by the destination
// width.
template<class Functor>
void PictureCombiner<Functor>::applyBlock(int x, int y, int w, int h, Picture const& src, int sx, int sy)
{
    Picture& dst = m_destination;
    const SourceRows rows(src, dst, sx, sy, w, h);
    std::uint32_t* d = dst.pixelAt(x, y);
    for (int j = 0; j < h; ++j, d += dst.m_width) {
        m_functor(d, rows.row(j), w, dst, src);
    }
}

template<class Functor>
void PictureCombiner<Functor>::combine(int x, int y, int w, int h, Picture const& src, int sx, int sy)
{
    Picture& dst = m_destination;
    if (!dst.hasPixels() || !src.hasPixels()) {
        return;
    }
    Block b{x, y, w, h, sx, sy};
    // Without a clip, non-positive sizes draw nothing; with one, negative sizes are flipped, so x
    // = 10, w = -4 covers [6, 10). Zero sizes are then dropped by cutBlock.
    if (!dst.m_clipActive) {
        if (w <= 0 || h <= 0) {
            return;
        }
    } else {
        if (b.w < 0) {
            b.x += b.w;
            b.w = -b.w;
        }
        if (b.h < 0) {
            b.y += b.h;
            b.h = -b.h;
        }
    }
    if (cutBlock(b, dst.visibleArea(), src.getWidth(), src.getHeight())) {
        applyBlock(int(b.x), int(b.y), int(b.w), int(b.h), src, int(b.sx), int(b.sy));
    }
}

// Fills the block with copies of the source rectangle (sx, sy, sw, sh), tiled from the block's
// top-left; the tile is cut to the source picture first.
template<class Functor>
void PictureCombiner<Functor>::combineAndRepeatSource(int x, int y, int w, int h, Picture const& src, int sx,
                                                      int sy, int sw, int sh)
{
    Picture& dst = m_destination;
    if (!dst.hasPixels() || !src.hasPixels() || w <= 0 || h <= 0) {
        return;
    }
    // The tile never reaches outside the source picture.
    const GP::Rect tile = GP::Rect::fromPosSize({sx, sy}, {std::max(sw, 0), std::max(sh, 0)})
                              .intersection(GP::Rect(0, 0, src.getWidth(), src.getHeight()));
    if (tile.isEmpty()) {
        return;
    }
    const int tw = tile.width();
    const int th = tile.height();
    const GP::Rect area = dst.visibleArea();
    const std::int64_t left = std::max<std::int64_t>(x, area.left);
    const std::int64_t top = std::max<std::int64_t>(y, area.top);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + w, area.right);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + h, area.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    const int cw = int(right - left);
    const int ch = int(bottom - top);
    // The tile phase of the first visible pixel, as without clipping.
    const int phaseX = int((left - x) % tw);
    int tileRow = int((top - y) % th);

    const SourceRows rows(src, dst, tile.left, tile.top, tw, th);
    // Narrow tiles: each tile row laid out once over the block width.
    const bool narrow = tw < kNarrowTile && cw > tw;
    // When th * cw exceeds kMaxTiledLinePixels a single buffer is kept and rebuilt on every row,
    // since built then stays false.
    const bool keepLines = std::int64_t(th) * cw <= kMaxTiledLinePixels;
    std::vector<std::uint32_t> lines;
    std::vector<bool> built;
    if (narrow) {
        lines.resize(std::size_t(keepLines ? th : 1) * std::size_t(cw));
        built.assign(keepLines ? std::size_t(th) : 1, false);
    }
    std::uint32_t* d = dst.pixelAt(int(left), int(top));
    for (int j = 0; j < ch; ++j, d += dst.m_width) {
        std::uint32_t const* s = rows.row(tileRow);
        if (narrow) {
            const std::size_t slot = keepLines ? std::size_t(tileRow) : 0;
            std::uint32_t* line = &lines[slot * std::size_t(cw)];
            if (!built[slot]) {
                layOutTiles(line, cw, s, tw, phaseX);
                built[slot] = keepLines;
            }
            m_functor(d, line, cw, dst, src);
        } else {
            // Wide tiles: the functor is called once per tile segment, the first starting at the
            // phase.
            int offset = phaseX;
            for (int i = 0; i < cw;) {
                const int len = std::min(tw - offset, cw - i);
                m_functor(d + i, s + offset, len, dst, src);
                i += len;
                offset = 0;
            }
        }
        if (++tileRow == th) {
            tileRow = 0;
        }
    }
}

// sourceRect, if given, is relative to the frame; otherwise the whole frame is used. A rectangle
// starting beyond the strip draws nothing, and combine clips the rest.
template<class Functor>
void PictureCombiner<Functor>::combineApplySourceAnimations(int x, int y, Picture const& src, unsigned frame,
                                                            GP::Rect const* sourceRect)
{
    const GP::Point offset = src.getAnimationOffset(frame);
    GP::Rect area =
        sourceRect ? *sourceRect : GP::Rect(0, 0, src.getAnimationWidth(), src.getAnimationHeight());
    area = GP::Rect::fromPosSize(area.topLeft() + offset, area.size());
    if (area.left >= src.getWidth() || area.top >= src.getHeight()) {
        return;
    }
    combine(x, y, area.width(), area.height(), src, area.left, area.top);
}

// A picture with no resizable axis is drawn at natural size at dst's top-left, inside clip when
// one is given.
template<class Functor>
void PictureCombiner<Functor>::combineStretchedApplySourceAnimation(GP::Rect const& dst, Picture const& src,
                                                                    unsigned frame, GP::Rect const* clip)
{
    if (src.getResizableFlags() == 0) {
        std::optional<ScopedClip> clipped;
        if (clip) {
            clipped.emplace(m_destination, *clip);
        }
        combineApplySourceAnimations(dst.left, dst.top, src, frame, nullptr);
        return;
    }

    // Margins count only along resizable axes; the centre, cw x ch, must be at least one pixel
    // each way.
    const int left = src.isHorzResizable() ? src.getFixedLeft() : 0;
    const int right = src.isHorzResizable() ? src.getFixedRight() : 0;
    const int top = src.isVertResizable() ? src.getFixedTop() : 0;
    const int bottom = src.isVertResizable() ? src.getFixedBottom() : 0;
    const int fw = src.getAnimationWidth();
    const int fh = src.getAnimationHeight();
    const std::int64_t cw64 = std::int64_t(fw) - left - right;
    const std::int64_t ch64 = std::int64_t(fh) - top - bottom;
    if (fw < 1 || fh < 1 || cw64 < 1 || ch64 < 1 || cw64 > INT32_MAX || ch64 > INT32_MAX) {
        return;
    }
    const int cw = int(cw64);
    const int ch = int(ch64);
    const GP::Point f = src.getAnimationOffset(frame);
    // A set bit n skips area n, numbered row by row from 0 top-left to 8 bottom-right as the calls
    // below use them.
    const std::uint32_t empty = src.getEmptyAreaFlags(frame);
    auto visible = [&](int bit) { return (empty & (1u << bit)) == 0; };

    // Inner edges of the nine areas in the destination and in the frame;
    // margins that push them out of range draw nothing.
    const std::int64_t inner[8] = {std::int64_t(dst.left) + left, std::int64_t(dst.right) - right,
                                   std::int64_t(dst.top) + top,   std::int64_t(dst.bottom) - bottom,
                                   std::int64_t(f.x) + left,      std::int64_t(f.x) + fw - right,
                                   std::int64_t(f.y) + top,       std::int64_t(f.y) + fh - bottom};
    // Keeping each edge within half the int range keeps differences such as xr - xl within int.
    for (std::int64_t v : inner) {
        if (v < INT32_MIN / 2 || v > INT32_MAX / 2) {
            return;
        }
    }
    const int xl = int(inner[0]); // start of the top and bottom edges and the centre
    const int xr = int(inner[1]);
    const int yt = int(inner[2]);
    const int yb = int(inner[3]);
    const int sl = int(inner[4]); // the same in the frame: f.x + left, f.x + left + cw, ...
    const int sr = int(inner[5]);
    const int st = int(inner[6]);
    const int sb = int(inner[7]);
    // Without an explicit clip, dst itself is the clip, so repeated tiles stop at its edges.
    const ScopedClip clipped(m_destination, clip ? *clip : dst);
    if (top > 0) {
        // Corners are copied once; edges and centre are repeated, not scaled, to fill the space
        // between the corners.
        if (left > 0 && visible(0)) {
            combine(dst.left, dst.top, left, top, src, f.x, f.y);
        }
        if (visible(1)) {
            combineAndRepeatSource(xl, dst.top, xr - xl, top, src, sl, f.y, cw, top);
        }
        if (right > 0 && visible(2)) {
            combine(xr, dst.top, right, top, src, sr, f.y);
        }
    }
    if (left > 0 && visible(3)) {
        combineAndRepeatSource(dst.left, yt, left, yb - yt, src, f.x, st, left, ch);
    }
    if (visible(4)) {
        combineAndRepeatSource(xl, yt, xr - xl, yb - yt, src, sl, st, cw, ch);
    }
    if (right > 0 && visible(5)) {
        combineAndRepeatSource(xr, yt, right, yb - yt, src, sr, st, right, ch);
    }
    if (bottom > 0) {
        if (left > 0 && visible(6)) {
            combine(dst.left, yb, left, bottom, src, f.x, sb);
        }
        if (visible(7)) {
            combineAndRepeatSource(xl, yb, xr - xl, bottom, src, sl, sb, cw, bottom);
        }
        if (right > 0 && visible(8)) {
            combine(xr, yb, right, bottom, src, sr, sb);
        }
    }
}

// Only these functors can be used, since the template definitions are in this file.
template class PictureCombiner<PictureCombinerFunctors::CopySource>;
template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

} // namespace BV::UIA
