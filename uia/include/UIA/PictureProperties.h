#pragma once
// The per-picture description of animation strips and nine-slice margins, with
// its version-1 serialisation.

#include <compare>
#include <cstdint>

namespace BV::GP {
class Stream;
}

namespace BV::UIA {

class PictureProperties
{
public:
    enum eOrientation : std::uint32_t
    {
        kOrientationVertical = 1,   // frames stacked top to bottom
        kOrientationHorizontal = 2, // frames side by side
    };
    // Bits of the resizable flags.
    static constexpr std::uint32_t kResizableVert = 1; // nine-slice rows (fixedTop, fixedBottom)
    static constexpr std::uint32_t kResizableHorz = 2; // nine-slice columns (fixedLeft, fixedRight)

    PictureProperties() = default;
    PictureProperties(PictureProperties const&) = default;
    PictureProperties& operator=(PictureProperties const&) = default;
    virtual ~PictureProperties() = default;

    virtual void setAlphaChannel(bool alpha);
    virtual void setHorizontalAnimation(bool horizontal);
    virtual void setAnimationOrientation(eOrientation orientation);
    virtual void setNumAnimations(unsigned count);
    virtual void setVertResizable(bool resizable);
    virtual void setHorzResizable(bool resizable);
    virtual void setFixedTop(int pixels);
    virtual void setFixedBottom(int pixels);
    virtual void setFixedLeft(int pixels);
    virtual void setFixedRight(int pixels);
    // Version 1: version (u32, ignored when read), alphaChannel (boolean),
    // orientation, numAnimations, resizableFlags (u32 each), fixedTop,
    // fixedBottom, fixedLeft, fixedRight (s32 each). Both answer false when
    // the stream failed (a short read or write).
    virtual bool read(GP::Stream& stream);
    virtual bool write(GP::Stream& stream);
    // Called after every change; does nothing here.
    virtual void propertiesChanged() {}

    bool hasAlphaChannel() const noexcept { return m_alphaChannel; }
    eOrientation getAnimationOrientation() const noexcept { return eOrientation(m_animationOrientation); }
    bool isHorizontalAnimation() const noexcept { return m_animationOrientation == kOrientationHorizontal; }
    unsigned getNumAnimations() const noexcept { return m_numAnimations; }
    std::uint32_t getResizableFlags() const noexcept { return m_resizableFlags; }
    bool isVertResizable() const noexcept { return (m_resizableFlags & kResizableVert) != 0; }
    bool isHorzResizable() const noexcept { return (m_resizableFlags & kResizableHorz) != 0; }
    int getFixedTop() const noexcept { return m_fixedTop; }
    int getFixedBottom() const noexcept { return m_fixedBottom; }
    int getFixedLeft() const noexcept { return m_fixedLeft; }
    int getFixedRight() const noexcept { return m_fixedRight; }

    // Field by field, in the order of the members (picture cache keys).
    friend bool operator==(PictureProperties const& a, PictureProperties const& b) noexcept
    {
        return a.tie() == b.tie();
    }
    friend std::strong_ordering operator<=>(PictureProperties const& a, PictureProperties const& b) noexcept
    {
        return a.tie() <=> b.tie();
    }

protected:
    struct tFields
    {
        bool alphaChannel;
        std::uint32_t animationOrientation, numAnimations, resizableFlags;
        std::int32_t fixedTop, fixedBottom, fixedLeft, fixedRight;
        auto operator<=>(tFields const&) const = default;
    };
    tFields tie() const noexcept
    {
        return {m_alphaChannel, m_animationOrientation, m_numAnimations, m_resizableFlags,
                m_fixedTop,     m_fixedBottom,          m_fixedLeft,     m_fixedRight};
    }

    bool m_alphaChannel = false;
    std::uint32_t m_animationOrientation = kOrientationVertical;
    std::uint32_t m_numAnimations = 0;
    std::uint32_t m_resizableFlags = 0;
    std::int32_t m_fixedTop = 0;
    std::int32_t m_fixedBottom = 0;
    std::int32_t m_fixedLeft = 0;
    std::int32_t m_fixedRight = 0;
};

} // namespace BV::UIA
