/*
 * Holds UTF-8 text and the byte offsets where its wrapped lines start, so that line i spans
 * m_lines[i] up to m_lines[i + 1]. After updateLineBreaks the list starts with 0 and ends with the
 * text size. Wrapping is computed again when the text, the style sheet or the available width
 * changes, and only once the widget has a pane. Widths come from the font in device pixels,
 * divided by the backing scale factor. The iterator walks code points by byte offset, and line and
 * column positions map onto it.
 */
#include "BWL/Controls/MultilineText.h"

#include "BWL/Style/Properties.h"
#include "GP/StringUtil.h"
#include "UIA/Font.h"
#include "bv/string.h"

#include <algorithm>
#include <cmath>

namespace BV::BWL::DETAIL {

namespace {

bool isContinuationByte(char c) noexcept
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters after which a line may end.
bool isBreakCharacter(char32_t c) noexcept
{
    return c == U' ' || c == U'\t' || c == U'-' || c == U'/' || c == U'\\';
}

} // namespace

// --- iterator ------------------------------------------------------------------

char32_t MultilineText::iterator::operator*() const noexcept
{
    if (atEnd())
        return 0;
    char32_t cp = 0;
    // decode_utf8 gives the number of bytes it consumed, which operator++ adds to the offset.
    bv::string::decode_utf8(m_text->data() + m_offset, m_text->size() - m_offset, cp);
    return cp;
}

MultilineText::iterator& MultilineText::iterator::operator++() noexcept
{
    if (atEnd())
        return *this;
    char32_t cp = 0;
    m_offset += bv::string::decode_utf8(m_text->data() + m_offset, m_text->size() - m_offset, cp);
    return *this;
}

MultilineText::iterator& MultilineText::iterator::operator--() noexcept
{
    if (!m_text || m_offset == 0)
        return *this;
    // Steps back to the lead byte of the previous code point and stops at offset 0.
    do
        --m_offset;
    while (m_offset > 0 && isContinuationByte((*m_text)[m_offset]));
    return *this;
}

// --- text and wrapping ------------------------------------------------------------

void MultilineText::setText(std::string const& text)
{
    // The comparison is with the cleaned text, so input that contains control characters is
    // cleaned again each time.
    if (text == m_text)
        return;
    std::string cleaned = GP::StringUtil::fromUTF_filter(text);
    // Every control character below 32 except newline is dropped, tabs included.
    std::erase_if(cleaned, [](char c) {
        auto const byte = static_cast<unsigned char>(c);
        return byte < 32 && c != '\n';
    });
    m_text = std::move(cleaned);
    // The old offsets mean nothing in the new text.
    m_lines.assign(1, 0);
    updateLineBreaks();
}

bool MultilineText::canLineBreakAt(iterator p) const
{
    if (p.atEnd())
        return false;
    iterator next = p;
    ++next;
    if (next.atEnd())
        return false;
    // Only the last character of a run of break characters qualifies: in "a  b" only the second
    // space does, and the final character never does.
    return isBreakCharacter(*p) && !isBreakCharacter(*next);
}

int MultilineText::measure(std::size_t from, std::size_t to) const
{
    return measure(m_drawer.getFont(*this), from, to);
}

int MultilineText::measure(UIA::Font const* font, std::size_t from, std::size_t to) const
{
    if (to <= from || !font)
        return 0;
    int const device = font->getStringWidth(m_text.data() + from, int(to - from));
    // Example: 45 device pixels at scale 2 give 22.5, which rounds to 23.
    return int(std::lround(float(device) / getBackingScaleFactor()));
}

void MultilineText::updateLineBreaks()
{
    if (!getPane())
        return;
    // For each code point, a newline starts a line after itself. Otherwise, if the text from the
    // line's start through this character is wider than available, the line breaks after the
    // candidate break character. Example: if "ab c" fits but "ab cd" does not, the candidate is
    // the space at 2 and the new line starts at 3.
    int const available = getSize().x - getMargin().left - getMargin().right;
    UIA::Font const* font = m_drawer.getFont(*this);
    m_lines.assign(1, 0);
    std::size_t candidate = 0;
    for (iterator p = begin(); !p.atEnd(); ++p) {
        char32_t const c = *p;
        iterator after = p;
        ++after;
        if (c == U'\n') {
            m_lines.push_back(after.offset());
            candidate = after.offset();
        } else if (measure(font, m_lines.back(), after.offset()) > available) {
            // The candidate equals the line start when no break character has been seen since the
            // line began.
            if (candidate == m_lines.back()) {
                // Nowhere to break: the character begins a new line.
                m_lines.push_back(p.offset());
                candidate = p.offset();
            } else {
                iterator afterCandidate(m_text, candidate);
                ++afterCandidate;
                m_lines.push_back(afterCandidate.offset());
                candidate = afterCandidate.offset();
            }
        }
        if (canLineBreakAt(p))
            candidate = p.offset();
    }
    // The closing entry lets getLine read the last line.
    m_lines.push_back(m_text.size());
    setInvalid(0);
}

void MultilineText::onAlign()
{
    int const available = getSize().x - getMargin().right - getMargin().left;
    // When the width is unchanged, such as after a move, no rewrapping is done.
    if (available == m_lastAvailableWidth)
        return;
    m_lastAvailableWidth = available;
    updateLineBreaks();
}

void MultilineText::readLineSpacing()
{
    m_lineSpacing = getStyleProperty<std::int32_t>(properties::lineSpacing, 0);
}

void MultilineText::onStyleSheetChanged()
{
    readLineSpacing();
    Widget::onStyleSheetChanged();
    updateLineBreaks();
    setInvalid(0);
}

// --- positions ---------------------------------------------------------------------

std::string MultilineText::getLine(std::size_t i) const
{
    // An index past the last line gives an empty string.
    if (i + 1 >= m_lines.size())
        return {};
    return m_text.substr(m_lines[i], m_lines[i + 1] - m_lines[i]);
}

int MultilineText::getLineHeight() const
{
    UIA::Font const* font = m_drawer.getFont(*this);
    if (!font)
        return 0;
    return int(std::lround(float(font->getCharHeight()) / getBackingScaleFactor()));
}

MultilineText::iterator MultilineText::toIteratorInText(LineColPosition const& position) const
{
    if (m_text.empty())
        return begin();
    // The line is clamped to the last entry. The column then steps forward, or back when negative,
    // by code points and stops at either end of the text, so it may run past the end of the line.
    std::size_t const line = std::min<std::size_t>(position.line, m_lines.size() - 1);
    iterator it(m_text, std::min(m_lines[line], m_text.size()));
    for (std::int64_t i = 0; i < position.column && !it.atEnd(); ++i)
        ++it;
    for (std::int64_t i = 0; i > position.column && it.offset() > 0; --i)
        --it;
    return it;
}

GP::Point MultilineText::toPositionInPixel(LineColPosition const& position) const
{
    Margin const& m = getMargin();
    // y uses the requested line number as given, while x uses the clamped line.
    int const y = m.top + (getLineHeight() + m_lineSpacing) * int(position.line);
    int const innerWidth = getSize().x - m.left - m.right;
    std::size_t const line = std::min<std::size_t>(position.line, m_lines.size() - 1);
    std::size_t const start = std::min(m_lines[line], m_text.size());
    std::size_t const column = toIteratorInText(position).offset();
    // The width is negative when a negative column moved the position before the line's start.
    int const width = column >= start ? measure(start, column) : -measure(column, start);
    return {m.left + m_drawer.getHorizontalAlignmentOffset(*this, m_text, innerWidth) + width, y};
}

} // namespace BV::BWL::DETAIL
