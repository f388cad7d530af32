#pragma once
// The base of widgets that show one text in the standard panel look: the
// text, its rotation, the drawer that paints panel and text, and the
// optional sizing of the panel to its text (within the maximum size).

#include "BWL/Paint/PanelDrawer.h"
#include "BWL/Tree/WidgetTemplate.h"

#include <string>

namespace BV::BWL {

namespace DETAIL {
// The extent of text in the widget's font ("font", else the default font) at
// its backing scale factor, in logical pixels, margins included; the text
// has one line more than it has '\n' bytes. Horizontal text is as wide as its
// widest line and as high as its lines; turned text the other way round.
int getWidthForText(Widget const& widget, std::string const& text, eTextRotation rotation);
int getHeightForText(Widget const& widget, std::string const& text, eTextRotation rotation);
// Sizes the widget to the text: first the width (the maximum width when it
// is set and smaller), then the height likewise.
void sizeToText(Widget& widget, std::string const& text, eTextRotation rotation);
} // namespace DETAIL

template<class T>
class TextPanel : public WidgetTemplate<T>
{
public:
    // A different text is stored and repainted; an auto-sized panel in a pane
    // is then sized to the text.
    void setText(std::string const& text)
    {
        if (text != m_text) {
            m_text = text;
            this->setInvalid(0);
        }
        if (m_autoSize && this->getPane())
            DETAIL::sizeToText(*this, m_text, m_rotation);
    }
    std::string const& getText() const noexcept { return m_text; }

    int getWidthForText(std::string const& text) const { return DETAIL::getWidthForText(*this, text, m_rotation); }
    int getHeightForText(std::string const& text) const
    {
        return DETAIL::getHeightForText(*this, text, m_rotation);
    }

    // The widget's style, then the size of an auto-sized panel in a pane.
    void onStyleSheetChanged() override
    {
        Widget::onStyleSheetChanged();
        if (m_autoSize && this->getPane())
            DETAIL::sizeToText(*this, m_text, m_rotation);
    }

    // Options, off and horizontal by default.
    void setAutoSize(bool autoSize) noexcept { m_autoSize = autoSize; }
    bool isAutoSize() const noexcept { return m_autoSize; }
    void setRotation(eTextRotation rotation)
    {
        if (rotation != m_rotation) {
            m_rotation = rotation;
            this->setInvalid(0);
        }
    }
    eTextRotation getRotation() const noexcept { return m_rotation; }

    PanelDrawer& getDrawer() noexcept { return m_drawer; }
    PanelDrawer const& getDrawer() const noexcept { return m_drawer; }

private:
    std::string m_text;
    bool m_autoSize = false;
    PanelDrawer m_drawer;
    eTextRotation m_rotation = kTextHorizontal;
};

} // namespace BV::BWL
