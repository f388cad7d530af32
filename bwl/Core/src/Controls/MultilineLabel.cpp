/*
 * A wrapping text label that reads its alignments from the style sheet, can fit its height to all
 * its lines within the maximum height, and paints one line per step of line height plus spacing.
 * When lines do not fit, the last line drawn ends in "..".
 */
#include "BWL/Controls/MultilineLabel.h"

#include "BWL/Paint/PaintContext.h"
#include "BWL/Style/Properties.h"

#include <algorithm>

namespace BV::BWL {

bv::symbol MultilineLabel::getClass() const
{
    static bv::symbol const s_name("MultilineLabel");
    return s_name;
}

void MultilineLabel::onStyleSheetChanged()
{
    // Missing properties fall back to left and top alignment.
    m_horizontalAlignment = BWL::getHorizontalAlignment(
        getStyleProperty<std::string>(properties::horizontalAlignment, properties::values::left.string()));
    m_verticalAlignment = BWL::getVerticalAlignment(
        getStyleProperty<std::string>(properties::verticalAlignment, properties::values::top.string()));
    MultilineText::onStyleSheetChanged();
}

void MultilineLabel::updateLineBreaks()
{
    if (!getPane())
        return;
    MultilineText::updateLineBreaks();
    if (!m_autoResize)
        return;
    // Example: 3 lines of height 14 with spacing 2 give 48; a maximum height of 40 cuts this to
    // 40, while a maximum of 0 means no cap.
    int height = int(getLineCount()) * (getLineHeight() + m_lineSpacing);
    int const maximum = getMaxSize().y;
    if (maximum != 0 && maximum < height)
        height = maximum;
    setSize({getSize().x, height});
}

void MultilineLabel::onPaint(PaintContext& context)
{
    m_drawer.drawPanelItem(*this, context);
    int const lineStep = getLineHeight() + m_lineSpacing;
    Margin const& m = getMargin();
    GP::Point const size = getSize();
    int const innerWidth = size.x - m.left - m.right;
    std::size_t const lines = getLineCount();

    int offset = 0;
    if (!m_autoResize) {
        // Only a label that does not fit itself needs vertical alignment. Example: height 100,
        // zero margins and 4 lines of step 16 leave 36 free, so centering shifts by 18. If the
        // lines overflow, free is negative and center or bottom shift them upward.
        int const free = size.y - m.top - m.bottom - lineStep * int(lines);
        if (m_verticalAlignment == kAlignCenter)
            offset = free / 2;
        else if (m_verticalAlignment == kAlignBottom)
            offset = free;
    }
    if (lines == 0)
        return;
    // Vertical placement comes from each line's rect, so the text is always aligned to the top of
    // it.
    unsigned const alignment = unsigned(m_horizontalAlignment) | kAlignTop;
    GP::Rect const inner = PanelDrawer::getInnerBox(*this);
    for (std::size_t i = 0; i < lines; ++i) {
        int const top = m.top + int(i) * lineStep + offset;
        // Every alignment, left included, places the line within the inner
        // width from the widget's left edge.
        GP::Rect const rect(0, top, innerWidth, top + lineStep);
        // Lines with no height or width, or lying outside the inner box, are skipped rather than
        // clipped.
        if (lineStep <= 0 || rect.width() <= 0 || inner.isEmpty() || !rect.intersects(inner))
            continue;
        std::string text = getLine(i);
        // When a further line exists but the line after this one would reach the bottom edge, this
        // line ends in ".." and painting stops. Example: height 50, step 16 and top 20 give 52 >=
        // 50.
        if (!m_autoResize && i + 1 < lines && top + 2 * lineStep >= size.y) {
            std::erase(text, '\n');
            m_drawer.drawTextItemInRect(*this, text + "..", rect, context, alignment, kTextHorizontal);
            return;
        }
        m_drawer.drawTextItemInRect(*this, text, rect, context, alignment, kTextHorizontal);
    }
}

} // namespace BV::BWL
