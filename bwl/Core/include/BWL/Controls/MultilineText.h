#pragma once
// A text wrapped into lines at word boundaries to the widget's inner width:
// the base of MultilineLabel. The text is kept as valid UTF-8 without control
// characters other than '\n'; the line table holds where each line begins,
// then the end of the text. Lines are wrapped only for a widget in a pane
// (fonts and widths are known there) and again after every change of the
// text, the style or the inner width.
//
// A line may end after a space, tab, '-', '/' or '\' that is followed by none
// of these and is not the text's last character; the character stays on the
// ending line. A word wider than the line is cut where it overflows.

#include "BWL/Paint/PanelDrawer.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "GP/Point.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BV::UIA {
class Font;
}

namespace BV::BWL::DETAIL {

class MultilineText : public WidgetTemplate<MultilineText>
{
public:
    // A column in code points from the start of a line (negative: backwards)
    // and a line index.
    struct LineColPosition
    {
        std::int64_t column = 0;
        std::uint64_t line = 0;
    };

    // Walks a text by UTF-8 code points; dereferencing gives the code point
    // at the position (0 at the end).
    class iterator
    {
    public:
        iterator() = default;
        iterator(std::string const& text, std::size_t offset) noexcept : m_text(&text), m_offset(offset) {}

        char32_t operator*() const noexcept;
        iterator& operator++() noexcept;
        iterator& operator--() noexcept;
        std::size_t offset() const noexcept { return m_offset; }
        bool atEnd() const noexcept { return !m_text || m_offset >= m_text->size(); }
        bool operator==(iterator const& other) const noexcept { return m_offset == other.m_offset; }

    private:
        std::string const* m_text = nullptr;
        std::size_t m_offset = 0;
    };

    // A different text is cleaned (invalid UTF-8 and control characters
    // other than '\n' removed), stored and wrapped.
    virtual void setText(std::string const& text);
    std::string const& getText() const noexcept { return m_text; }
    // Builds the line table for the current inner width (only in a pane) and
    // repaints.
    virtual void updateLineBreaks();
    // Whether a line may end after the code point at p.
    bool canLineBreakAt(iterator p) const;
    // The position column code points away from the start of the line; the
    // beginning for an empty text.
    iterator toIteratorInText(LineColPosition const& position) const;
    // Where the position is drawn, in widget coordinates: the top of its line
    // and the x of the column after the style's horizontal alignment.
    GP::Point toPositionInPixel(LineColPosition const& position) const;
    // A new inner width wraps the text again.
    void onAlign() override;
    // The line spacing, the widget's style, then the text wrapped again.
    void onStyleSheetChanged() override;

    iterator begin() const noexcept { return iterator(m_text, 0); }
    iterator end() const noexcept { return iterator(m_text, m_text.size()); }
    // The number of lines (one fewer than the line table's entries).
    std::size_t getLineCount() const noexcept { return m_lines.size() - 1; }
    // The bytes of line i, its closing '\n' included.
    std::string getLine(std::size_t i) const;
    // The line height in logical pixels: the font's character height at the
    // widget's scale.
    int getLineHeight() const;
    int getLineSpacing() const noexcept { return m_lineSpacing; }
    PanelDrawer& getDrawer() noexcept { return m_drawer; }
    PanelDrawer const& getDrawer() const noexcept { return m_drawer; }

protected:
    // The logical width of the bytes [from, to) in the drawer's font (or the
    // font given, already at the widget's scale).
    int measure(std::size_t from, std::size_t to) const;
    int measure(UIA::Font const* font, std::size_t from, std::size_t to) const;
    void readLineSpacing();

    PanelDrawer m_drawer;
    int m_lineSpacing = 0;
    std::string m_text;
    // Byte offsets into m_text: the start of every line, then the end.
    std::vector<std::size_t> m_lines{0};
    int m_lastAvailableWidth = 0;
};

} // namespace BV::BWL::DETAIL
