#pragma once
// A static text wrapped into lines (see MultilineText), painted line by line
// in the standard panel look. Its lines are aligned by "horizontal-alignment"
// (left by default) and, when it does not size itself, placed in its inner
// box by "vertical-alignment" (top by default); lines that do not fit end in
// ".." on the last line shown. With auto-resize its height follows the lines,
// limited by a maximum height.

#include "BWL/Controls/MultilineText.h"

namespace BV::BWL {

class MultilineLabel : public DETAIL::MultilineText
{
public:
    // "MultilineLabel".
    bv::symbol getClass() const override;
    void onPaint(PaintContext& context) override;
    // The alignments and line spacing, the widget's style, then the text
    // wrapped again and repainted.
    void onStyleSheetChanged() override;
    // Wraps the text; with auto-resize the height becomes the number of lines
    // times (line height + line spacing), or the maximum height when one is
    // set and smaller.
    void updateLineBreaks() override;

    // Takes effect at the next wrapping.
    void setAutoResize(bool autoResize) noexcept { m_autoResize = autoResize; }
    bool isAutoResize() const noexcept { return m_autoResize; }
    int getHorizontalAlignment() const noexcept { return m_horizontalAlignment; }
    int getVerticalAlignment() const noexcept { return m_verticalAlignment; }

private:
    bool m_autoResize = false;
    int m_horizontalAlignment = kAlignLeft;
    int m_verticalAlignment = kAlignTop;
};

} // namespace BV::BWL
