#pragma once
// What one widget's onPaint draws with: the canvas (its origin at the
// widget's window position), the region being painted and the widget's clip
// rectangle, both in window coordinates. Every drawing operation takes a
// rectangle in widget-local coordinates and draws only where it meets both
// the clip rectangle and the region: once per rectangle of the region, with
// the canvas clipped to that piece.

#include "BWL/Paint/Canvas.h"
#include "GP/Rect.h"
#include "GP/Region.h"

#include <string>

namespace BV::BWL {

class PaintContext
{
public:
    enum eMode : int
    {
        kModeBackground = 1, // onPaint before the children
        kModeForeground = 2, // onPaint after the children
    };

    PaintContext(Canvas& canvas, GP::Region const& region, GP::Rect const& clip);

    Canvas& getCanvas() const noexcept { return m_canvas; }
    GP::Region const& getRegion() const noexcept { return m_region; }
    GP::Rect const& getClip() const noexcept { return m_clip; }
    float getBackingScaleFactor() const noexcept { return m_scale; }
    int getMode() const noexcept { return m_mode; }
    void setMode(int mode) noexcept { m_mode = mode; }

    // The rectangle filled with fill (unless its alpha is 0) and outlined
    // with border (unless its alpha is 0).
    void drawFillRect(GP::Rect const& rect, unsigned fill, unsigned border);
    // alignment: eWidgetAlignment bits.
    void drawText(std::string const& text, GP::Rect const& rect, UIA::Font const& font, unsigned colour,
                  unsigned alignment, eTextRotation rotation);
    // Frame `index` of the picture stretched into rect (nine-slice borders
    // unscaled). Nothing for a null picture.
    void drawPictureImpl(GP::Rect const& rect, UIA::Picture const* picture, unsigned index,
                         ePictureCombineMode mode);
    // rect filled with the colour through the alpha of the mask's frame.
    void dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, LazyPicture const& mask,
                                    unsigned index);

    // Runs draw once for every piece of the local rectangle that lies in the
    // clip and the region, with the canvas clipped to that piece (local
    // coordinates); the canvas clip is reset afterwards.
    template<class Draw>
    void forEachPiece(GP::Rect const& rect, Draw&& draw)
    {
        GP::Point const origin = m_canvas.getOrigin();
        GP::Rect const area = rect.offsetBy(origin.x, origin.y).intersection(m_clip);
        if (area.isEmpty())
            return;
        for (GP::Region::const_intersector it(m_region, area, origin); !it.done(); it.next()) {
            m_canvas.setClip(it.rect());
            draw(it.rect());
        }
        m_canvas.resetClip();
    }

private:
    Canvas& m_canvas;
    GP::Region const& m_region;
    GP::Rect m_clip;
    float m_scale;
    int m_mode = kModeBackground;
};

} // namespace BV::BWL
