#pragma once
// The paint surface of one paint pass of a window.

namespace BV::UIA {

class Picture;

class DeviceContext
{
public:
    virtual ~DeviceContext() = default;
    // Draws the whole picture with its top-left at the view's top-left, one
    // picture pixel per device pixel: the picture covers (width / scale,
    // height / scale) view points. With alpha the picture's alpha is used
    // (not premultiplied), without it the picture is opaque.
    virtual void updateFromPicture(Picture const& picture, bool alpha) = 0;
    virtual float getBackingScaleFactor() const = 0;
};

} // namespace BV::UIA
