#pragma once
// The raster image of the user interface: 0xAARRGGBB words (not premultiplied,
// native byte order), rows without gaps, with a drawing origin and an optional
// clip rectangle, and the exact pixel arithmetic of every drawing operation.

#include "GP/Point.h"
#include "GP/Rect.h"
#include "UIA/PictureProperties.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BV::GP {
class Stream;
}

namespace BV::UIA {

namespace PictureCombinerFunctors {
struct CopySource;
struct BlendUsingAlpha;
struct DyeUsingAlphaMask;
} // namespace PictureCombinerFunctors

template<class Functor>
class PictureCombiner;

class Picture : public PictureProperties
{
public:
    enum Sampling
    {
        kSamplingSmooth = 0,
        kSamplingNearest = 1,
    };

    // Readers refuse pictures larger than this (either side) or with more
    // pixels than kMaxReadPixels: a skin file cannot make us allocate more.
    static constexpr int kMaxReadDimension = 16384;
    static constexpr std::int64_t kMaxReadPixels = std::int64_t(1) << 25;

    Picture() = default;
    Picture(Picture const&) = delete;
    Picture& operator=(Picture const&) = delete;
    // Takes over the pixels; the other picture is left empty.
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    ~Picture() override;

    // Makes the buffer fit w x h pixels (see reallocData) and resets size,
    // origin and clip. The pixel contents are not initialised.
    bool setSize(int w, int h, bool force = false);
    // Needs w x h x 4 bytes: an equal capacity keeps the buffer; with force or
    // a capacity too small, a new buffer of exactly that size (16 bytes for 0)
    // replaces it; otherwise the larger buffer stays. False when no buffer
    // exists afterwards (negative sizes and failed allocations included).
    virtual bool reallocData(int w, int h, bool force);

    int getWidth() const noexcept { return m_width; }
    int getHeight() const noexcept { return m_height; }
    std::size_t getCapacity() const noexcept { return m_capacity; }
    bool hasPixels() const noexcept { return m_pixels != nullptr && m_width > 0 && m_height > 0; }
    std::uint32_t* getPixels() noexcept { return m_pixels; }
    std::uint32_t const* getPixels() const noexcept { return m_pixels; }
    // Pixel (x, y) of the buffer, ignoring origin and clip; no range check.
    std::uint32_t getPixel(int x, int y) const noexcept { return m_pixels[std::size_t(y) * m_width + x]; }
    std::uint32_t* getRow(int y) noexcept { return m_pixels + std::size_t(y) * m_width; }
    std::uint32_t const* getRow(int y) const noexcept { return m_pixels + std::size_t(y) * m_width; }

    // The size of one animation frame.
    int getAnimationWidth() const noexcept;
    int getAnimationHeight() const noexcept;
    // The top-left pixel of frame f (limited to the last frame).
    GP::Point getAnimationOffset(unsigned frame) const noexcept;

    // Every pixel becomes the colour word (no blending).
    void clear(std::uint32_t colour);

    // Local (0, 0) is pixel (origin.x, origin.y). With an active clip, the clip
    // is moved so that it stays on the same pixels.
    void setOrigin(GP::Point const& origin);
    GP::Point const& getOrigin() const noexcept { return m_origin; }
    // The clip becomes r intersected with the picture and with x >= 0, y >= 0
    // (local coordinates); active afterwards, possibly empty.
    void setClipRect(GP::Rect const& r);
    void resetClipRect();
    bool isClipActive() const noexcept { return m_clipActive; }
    GP::Rect const& getClipRect() const noexcept { return m_clip; }
    // Where drawing lands, in local coordinates: the clip when active, else the
    // whole picture.
    GP::Rect getVisibleArea() const noexcept { return visibleArea(); }

    bool getUseLegacyAlphaCompositing() const noexcept { return m_useLegacyAlphaCompositing; }
    void setUseLegacyAlphaCompositing(bool legacy) noexcept { m_useLegacyAlphaCompositing = legacy; }

    // Pixel operations. Coordinates are local. "UC" operations do no clipping
    // and expect arguments inside the picture; the others draw only inside the
    // active clip (inside the picture when no clip is active).
    void setPixelUC(int x, int y, std::uint32_t colour);
    void drawLineHUC(int x, int y, int len, std::uint32_t colour);
    void drawLineVUC(int x, int y, int len, std::uint32_t colour);
    // A negative len covers the len pixels before x (or y).
    void drawLineH(int x, int y, int len, std::uint32_t colour);
    void drawLineV(int x, int y, int len, std::uint32_t colour);
    // Bresenham; the start point is drawn, the end point is not.
    void drawLineUC(int x0, int y0, int x1, int y1, std::uint32_t colour);
    void drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour);
    // Anti-aliased (Wu) line on float end points.
    void drawLineAA(float x0, float y0, float x1, float y1, std::uint32_t colour);
    void drawRectangle(int x, int y, int w, int h, std::uint32_t colour);
    void fillAreaUC(int x, int y, int w, int h, std::uint32_t colour);
    // Negative w or h extend the rectangle left or up.
    void fillArea(int x, int y, int w, int h, std::uint32_t colour);
    // XOR of every pixel with 0x00FFFFFF.
    void invertArea(int x, int y, int w, int h);
    // Stores the colour word (no blending) into the rectangle, ignoring the
    // clip rectangle (but never outside the picture).
    void setAreaColor(GP::Rect const& r, std::uint32_t colour);
    // Copies a w x h block of src, from its pixel (sx, sy), with the copy
    // arithmetic.
    void copyAreaUC(int x, int y, int w, int h, Picture const& src, int sx, int sy);

    // Bits 0..8 per frame: that nine-slice area of the frame is fully
    // transparent (top-left, top, top-right, left, centre, right, bottom-left,
    // bottom, bottom-right).
    void initEmptyAreaFlags();
    std::vector<std::uint32_t> const& getEmptyAreaFlags() const noexcept { return m_emptyAreaFlags; }
    // The word of frame `frame`, limited to the last frame as when drawing; 0
    // when none was computed.
    std::uint32_t getEmptyAreaFlags(unsigned frame) const noexcept
    {
        return m_emptyAreaFlags.empty()
                   ? 0
                   : m_emptyAreaFlags[std::min<std::size_t>(frame, m_emptyAreaFlags.size() - 1)];
    }

    // A scaled copy with the same properties (margins scaled too).
    std::unique_ptr<Picture> cloneAndScale(float factor, Sampling sampling) const;

    // Readers: true on success; on failure the contents are undefined. The
    // orientation is not used. With detectAlpha, alphaChannel tells whether
    // some pixel is not opaque (see each reader).
    bool readDetect(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readPNG(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readJPG(GP::Stream& stream, eOrientation orientation, bool detectAlpha);
    bool readTGA(GP::Stream& stream, eOrientation orientation, bool detectAlpha);

    // Draws frame `frame` of src with its top-left at (x, y); only the part
    // sourceRect (frame coordinates) when given.
    template<class Functor>
    void putPicture(int x, int y, Picture const& src, unsigned frame, GP::Rect const* sourceRect = nullptr);
    // Draws frame `frame` of src into dst, nine-slice stretched when src is
    // resizable, clipped to clip when given.
    template<class Functor>
    void putStretched(GP::Rect const& dst, Picture const& src, unsigned frame,
                      GP::Rect const* clip = nullptr);

private:
    template<class Functor>
    friend class PictureCombiner;

    // The drawable area in local coordinates: the clip when active, else the
    // whole picture.
    GP::Rect visibleArea() const noexcept;
    // The whole picture in local coordinates.
    GP::Rect pictureArea() const noexcept;
    std::uint32_t* pixelAt(int x, int y) noexcept
    {
        return m_pixels + (std::ptrdiff_t(y) + m_origin.y) * m_width + (std::ptrdiff_t(x) + m_origin.x);
    }
    void plotH(int x, int y, int len, std::uint32_t colour);
    void plotV(int x, int y, int len, std::uint32_t colour);
    void bresenham(int x0, int y0, int x1, int y1, std::uint32_t colour, GP::Rect const* area);

    std::unique_ptr<std::uint32_t[]> m_buffer; // capacity bytes, in whole words
    std::uint32_t* m_pixels = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::size_t m_capacity = 0;
    bool m_useLegacyAlphaCompositing = false;
    bool m_clipActive = false;
    GP::Rect m_clip;
    GP::Point m_origin;
    std::vector<std::uint32_t> m_emptyAreaFlags;
};

// "button.png" at any scale other than exactly 1 becomes "button@2x.png" in the
// same directory.
std::string resolveHiDPIUrl(std::string const& path, float scale);

// Nearest-neighbour resampling of a 4-byte-per-pixel image over the whole source.
void resize_via_gil_nearest(std::uint8_t const* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                            int dstWidth, int dstHeight);

} // namespace BV::UIA

#include "UIA/PictureCombiner.h"

namespace BV::UIA {

template<class Functor>
void Picture::putPicture(int x, int y, Picture const& src, unsigned frame, GP::Rect const* sourceRect)
{
    PictureCombiner<Functor>(*this).combineApplySourceAnimations(x, y, src, frame, sourceRect);
}

template<class Functor>
void Picture::putStretched(GP::Rect const& dst, Picture const& src, unsigned frame, GP::Rect const* clip)
{
    PictureCombiner<Functor>(*this).combineStretchedApplySourceAnimation(dst, src, frame, clip);
}

} // namespace BV::UIA
