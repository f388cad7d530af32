// Drawing for one widget, confined to its clip rectangle and the region.

#include "BWL/Paint/PaintContext.h"

namespace BV::BWL {

// The backing scale factor is read from the canvas once, here, so a context made before the canvas
// scale changes keeps the old value.
PaintContext::PaintContext(Canvas& canvas, GP::Region const& region, GP::Rect const& clip)
    : m_canvas(canvas), m_region(region), m_clip(clip), m_scale(canvas.getBackingScaleFactor())
{}

// A colour counts only if its top byte is non-zero. For example, 0x80FF0000 shifts to 0x80 and is
// drawn, while 0x00FF0000 shifts to 0 and is skipped. With both colours skipped, no piece is
// visited at all.
void PaintContext::drawFillRect(GP::Rect const& rect, unsigned fill, unsigned border)
{
    bool const filled = (fill >> 24) != 0;
    bool const outlined = (border >> 24) != 0;
    if (!filled && !outlined)
        return;
    // On each visit the fill goes into the piece, while the outline is given the whole rectangle.
    forEachPiece(rect, [&](GP::Rect const& piece) {
        if (filled)
            m_canvas.fillRect(piece, fill);
        if (outlined)
            m_canvas.drawRect(rect, border);
    });
}

void PaintContext::drawText(std::string const& text, GP::Rect const& rect, UIA::Font const& font,
                            unsigned colour, unsigned alignment, eTextRotation rotation)
{
    // Empty text, or a colour with a zero top byte, returns before any piece is visited.
    if (text.empty() || (colour >> 24) == 0)
        return;
    forEachPiece(rect,
                 [&](GP::Rect const&) { m_canvas.drawText(text, rect, font, colour, alignment, rotation); });
}

void PaintContext::drawPictureImpl(GP::Rect const& rect, UIA::Picture const* picture, unsigned index,
                                   ePictureCombineMode mode)
{
    if (!picture)
        return;
    // A null picture returns early; otherwise the picture is stretched over the whole rectangle on
    // each visit.
    forEachPiece(rect, [&](GP::Rect const&) { m_canvas.drawPictureStretched(rect, *picture, index, mode); });
}

void PaintContext::dyeUsingStretchedAlphaMask(GP::Rect const& rect, unsigned colour, LazyPicture const& mask,
                                              unsigned index)
{
    if ((colour >> 24) == 0)
        return;
    forEachPiece(rect, [&](GP::Rect const& piece) {
        // Both the whole rectangle and the current piece are passed, the piece by address.
        m_canvas.dyeUsingStretchedAlphaMask(rect, colour, mask, index, &piece);
    });
}

} // namespace BV::BWL
