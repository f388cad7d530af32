/*
 * Holds how a picture's pixels are to be interpreted: alpha channel, animation strip orientation
 * and frame count, and the resizable axes with their fixed margins. Every setter stores its value
 * and then calls propertiesChanged, and read and write serialise all fields in one fixed order
 * after a version word.
 */
#include "UIA/PictureProperties.h"

#include "GP/Stream.h"

namespace BV::UIA {

void PictureProperties::setAlphaChannel(bool alpha)
{
    m_alphaChannel = alpha;
    propertiesChanged();
}

void PictureProperties::setHorizontalAnimation(bool horizontal)
{
    m_animationOrientation = horizontal ? kOrientationHorizontal : kOrientationVertical;
    propertiesChanged();
}

void PictureProperties::setAnimationOrientation(eOrientation orientation)
{
    m_animationOrientation = orientation;
    propertiesChanged();
}

void PictureProperties::setNumAnimations(unsigned count)
{
    m_numAnimations = count;
    propertiesChanged();
}

void PictureProperties::setVertResizable(bool resizable)
{
    m_resizableFlags = resizable ? (m_resizableFlags | kResizableVert) : (m_resizableFlags & ~kResizableVert);
    propertiesChanged();
}

void PictureProperties::setHorzResizable(bool resizable)
{
    m_resizableFlags = resizable ? (m_resizableFlags | kResizableHorz) : (m_resizableFlags & ~kResizableHorz);
    propertiesChanged();
}

void PictureProperties::setFixedTop(int pixels)
{
    m_fixedTop = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedBottom(int pixels)
{
    m_fixedBottom = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedLeft(int pixels)
{
    m_fixedLeft = pixels;
    propertiesChanged();
}

void PictureProperties::setFixedRight(int pixels)
{
    m_fixedRight = pixels;
    propertiesChanged();
}

// The version word is read but not checked. The stream state is tested once after all reads, so
// the fields are committed together or not at all; an error or closed stream returns false.
bool PictureProperties::read(GP::Stream& stream)
{
    // Read into a copy so that a truncated record leaves the properties as
    // they were instead of half overwritten with zeros.
    tFields f{};
    (void)stream.readU32(); // version
    f.alphaChannel = stream.readBoolean();
    f.animationOrientation = stream.readU32();
    f.numAnimations = stream.readU32();
    f.resizableFlags = stream.readU32();
    f.fixedTop = stream.readS32();
    f.fixedBottom = stream.readS32();
    f.fixedLeft = stream.readS32();
    f.fixedRight = stream.readS32();
    if (stream.getState() == GP::IStorage::eError || stream.getState() == GP::IStorage::eClosed) {
        return false;
    }
    m_alphaChannel = f.alphaChannel;
    m_animationOrientation = f.animationOrientation;
    m_numAnimations = f.numAnimations;
    m_resizableFlags = f.resizableFlags;
    m_fixedTop = f.fixedTop;
    m_fixedBottom = f.fixedBottom;
    m_fixedLeft = f.fixedLeft;
    m_fixedRight = f.fixedRight;
    propertiesChanged();
    return true;
}

// Field order must match read. Writes version 1 and reports success when the stream is open or at
// its end.
bool PictureProperties::write(GP::Stream& stream)
{
    stream.writeU32(1);
    stream.writeBoolean(m_alphaChannel);
    stream.writeU32(m_animationOrientation);
    stream.writeU32(m_numAnimations);
    stream.writeU32(m_resizableFlags);
    stream.writeS32(m_fixedTop);
    stream.writeS32(m_fixedBottom);
    stream.writeS32(m_fixedLeft);
    stream.writeS32(m_fixedRight);
    return stream.getState() == GP::IStorage::eOpen || stream.getState() == GP::IStorage::eEnd;
}

} // namespace BV::UIA
