#pragma once
// The drawing surface widgets paint on, in logical pixels: an implementation
// maps them to the device pixels of its backing scale factor. Drawing lands
// only inside the clip rectangle; coordinates are relative to the origin.

#include "GP/Point.h"
#include "GP/Rect.h"

#include <cstdint>
#include <string>

namespace BV::UIA {
class Font;
class Picture;
} // namespace BV::UIA

namespace BV::BWL {

class LazyPicture;

// How a picture meets what is already drawn.
enum ePictureCombineMode : int
{
    // Source over destination (a picture without alpha channel is copied).
    kCombineCopy = 0,
    // The source's colour weighted by its alpha and the destination's alpha;
    // the destination's alpha stays.
    kCombineBlend = 1,
};

// The direction of text.
enum eTextRotation : int
{
    kTextHorizontal = 0,
    // Turned by 90 degrees counter-clockwise: the text reads upwards.
    kTextRotated90 = 1,
};

class Canvas
{
public:
    Canvas() = default;
    virtual ~Canvas();
    Canvas(Canvas const&) = delete;
    Canvas& operator=(Canvas const&) = delete;

    // Whether the pixels carry meaningful alpha.
    virtual void setAlphaChannel(bool alpha) = 0;
    virtual void resetClip() = 0;
    // Relative to the current origin.
    virtual void setClip(GP::Rect const& clip) = 0;
    virtual void resetOrigin() = 0;
    // Absolute: where local (0, 0) lies on the canvas.
    virtual void setOrigin(GP::Point const& origin) = 0;
    virtual GP::Point getOrigin() const = 0;
    // The logical size; the content is cleared to 0.
    virtual void onSize(GP::Point const& size) = 0;
    // Every pixel becomes the colour (no blending, no clip).
    virtual void clear(unsigned colour) = 0;
    virtual void setPixel(GP::Point const& point, unsigned colour) = 0;
    // From p0 towards p1; p1 itself only with lastPoint.
    virtual void drawLine(GP::Point const& p0, GP::Point const& p1, unsigned colour, bool lastPoint) = 0;
    // length pixels down (up for a negative length) or right (left).
    virtual void drawLineV(GP::Point const& point, int length, unsigned colour) = 0;
    virtual void drawLineH(GP::Point const& point, int length, unsigned colour) = 0;
    virtual void drawLineAA(float x0, float y0, float x1, float y1, unsigned colour) = 0;
    // An outline one logical pixel wide inside the rectangle.
    virtual void drawRect(GP::Rect const& rect, unsigned colour) = 0;
    // Blended with what is there.
    virtual void fillRect(GP::Rect const& rect, unsigned colour) = 0;
    // Stores the colour without blending.
    virtual void setAreaColor(GP::Rect const& rect, unsigned colour) = 0;
    virtual void invertArea(GP::Rect const& rect) = 0;
    // Frame `index` of the picture 1:1 with its top-left at point; only the
    // part source (frame coordinates, logical) when given.
    virtual void drawPicture(GP::Point const& point, LazyPicture const& picture, unsigned index,
                             GP::Rect const* source, ePictureCombineMode mode) = 0;
    virtual void drawPicture(GP::Point const& point, UIA::Picture const& picture, unsigned index,
                             GP::Rect const* source, ePictureCombineMode mode) = 0;
    // Frame `index` into rect, nine-slice stretched when the picture is
    // resizable (its fixed borders stay unscaled).
    virtual void drawPictureStretched(GP::Rect const& rect, LazyPicture const& picture, unsigned index,
                                      ePictureCombineMode mode) = 0;
    virtual void drawPictureStretched(GP::Rect const& rect, UIA::Picture const& picture, unsigned index,
                                      ePictureCombineMode mode) = 0;
    // Fills rect with the colour through the alpha of the mask's frame,
    // stretched as above; only within clip (local) when given.
    virtual void dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, LazyPicture const& mask,
                                            unsigned index, GP::Rect const* clip) = 0;
    virtual void dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, UIA::Picture const& mask,
                                            unsigned index, GP::Rect const* clip) = 0;
    // UTF-8 text in rect; alignment takes the eWidgetAlignment bits.
    virtual void drawText(std::string const& text, GP::Rect const& rect, UIA::Font const& font,
                          unsigned colour, unsigned alignment, eTextRotation rotation) = 0;
    // Device pixels per logical pixel.
    virtual void setBackingScaleFactor(float scale) = 0;
    virtual float getBackingScaleFactor() const = 0;
    virtual UIA::Picture& getPicture() = 0;
    // The pixels (0xAARRGGBB words, rows without gaps) or null.
    virtual std::uint32_t* getRawData() = 0;
};

} // namespace BV::BWL
