#pragma once
// The canvas of a window: an offscreen picture in device pixels. Logical
// coordinates are multiplied by the backing scale factor; rectangles take
// the floor of their scaled left and top and the ceiling of their scaled
// right and bottom, points are rounded to the nearest pixel. The content
// persists between paints, so only what changed needs drawing again.

#include "BWL/Paint/Canvas.h"
#include "UIA/Picture.h"

namespace BV::BWL {

class BackgroundDrawingCanvas : public Canvas
{
public:
    // The picture uses the toolkit's legacy alpha compositing setting.
    BackgroundDrawingCanvas();
    ~BackgroundDrawingCanvas() override;

    void setAlphaChannel(bool alpha) override;
    void resetClip() override;
    void setClip(GP::Rect const& clip) override;
    void resetOrigin() override;
    void setOrigin(GP::Point const& origin) override;
    GP::Point getOrigin() const override;
    void onSize(GP::Point const& size) override;
    void clear(unsigned colour) override;
    void setPixel(GP::Point const& point, unsigned colour) override;
    // At scale 1 the picture's own line; at any other scale an anti-aliased
    // stroke as wide as the scale factor through the centres of the scaled
    // pixels, blended over the picture.
    void drawLine(GP::Point const& p0, GP::Point const& p1, unsigned colour, bool lastPoint) override;
    void drawLineV(GP::Point const& point, int length, unsigned colour) override;
    void drawLineH(GP::Point const& point, int length, unsigned colour) override;
    void drawLineAA(float x0, float y0, float x1, float y1, unsigned colour) override;
    void drawRect(GP::Rect const& rect, unsigned colour) override;
    void fillRect(GP::Rect const& rect, unsigned colour) override;
    // Within the clip (the whole picture without one).
    void setAreaColor(GP::Rect const& rect, unsigned colour) override;
    void invertArea(GP::Rect const& rect) override;
    void drawPicture(GP::Point const& point, LazyPicture const& picture, unsigned index,
                     GP::Rect const* source, ePictureCombineMode mode) override;
    // The picture's pixels are device pixels.
    void drawPicture(GP::Point const& point, UIA::Picture const& picture, unsigned index,
                     GP::Rect const* source, ePictureCombineMode mode) override;
    void drawPictureStretched(GP::Rect const& rect, LazyPicture const& picture, unsigned index,
                              ePictureCombineMode mode) override;
    void drawPictureStretched(GP::Rect const& rect, UIA::Picture const& picture, unsigned index,
                              ePictureCombineMode mode) override;
    void dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, LazyPicture const& mask,
                                    unsigned index, GP::Rect const* clip) override;
    void dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, UIA::Picture const& mask,
                                    unsigned index, GP::Rect const* clip) override;
    // Rendered by the font at the canvas's scale; rotated text is rendered
    // into a turned copy of the area and turned back.
    void drawText(std::string const& text, GP::Rect const& rect, UIA::Font const& font, unsigned colour,
                  unsigned alignment, eTextRotation rotation) override;
    // A different scale resizes the picture and clears it.
    void setBackingScaleFactor(float scale) override;
    float getBackingScaleFactor() const override { return m_scale; }
    UIA::Picture& getPicture() override { return m_picture; }
    std::uint32_t* getRawData() override { return m_picture.getPixels(); }

    UIA::Picture const& getPicture() const noexcept { return m_picture; }
    GP::Point getSize() const noexcept { return m_size; }
    // Where the canvas's (0, 0) lies in the picture, in device pixels.
    void setBaseOrigin(GP::Point const& origin);
    GP::Point getBaseOrigin() const noexcept { return m_baseOrigin; }

    // Logical to device pixels, in the canvas's local space.
    GP::Rect toDevice(GP::Rect const& rect) const noexcept;
    GP::Point toDevice(GP::Point const& point) const noexcept;

private:
    void resizePicture();
    void applyOrigin();
    void drawTextRotated(std::string const& text, GP::Rect const& device, UIA::Font const& font,
                         unsigned colour, unsigned alignment);

    UIA::Picture m_picture;
    GP::Point m_baseOrigin; // device pixels
    GP::Point m_origin;     // device pixels, relative to the base origin
    GP::Point m_size;       // logical
    float m_scale = 1.0f;
};

} // namespace BV::BWL
