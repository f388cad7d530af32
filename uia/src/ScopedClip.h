// Drawing confined to a rectangle for a while: the picture's clip narrowed to
// it (within the clip already active) and restored afterwards.
#pragma once

#include "UIA/Picture.h"

namespace BV::UIA::DETAIL {

class ScopedClip
{
public:
    ScopedClip(Picture& picture, GP::Rect const& rect)
        : m_picture(picture), m_wasActive(picture.isClipActive()), m_saved(picture.getClipRect())
    {
        picture.setClipRect(m_wasActive ? rect.intersection(m_saved) : rect);
    }
    ~ScopedClip()
    {
        if (m_wasActive) {
            m_picture.setClipRect(m_saved);
        } else {
            m_picture.resetClipRect();
        }
    }
    ScopedClip(ScopedClip const&) = delete;
    ScopedClip& operator=(ScopedClip const&) = delete;

private:
    Picture& m_picture;
    bool m_wasActive;
    GP::Rect m_saved;
};

} // namespace BV::UIA::DETAIL
