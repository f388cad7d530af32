// The extent of a text panel's text, shared by every TextPanel<T>.

#include "BWL/Controls/TextPanel.h"

#include "UIA/Font.h"

#include <algorithm>
#include <cmath>

namespace BV::BWL::DETAIL {

namespace {

struct tExtent
{
    int width = 0;  // the widest line
    int height = 0; // all lines
};

// Device pixels of the font to logical pixels, halves away from zero.
int toLogical(float device, float scale)
{
    return int(std::lround(device / scale));
}

tExtent measure(Widget const& widget, std::string const& text)
{
    UIA::Font const* font = widget.getFontProperty();
    if (!font)
        return {};
    float const scale = widget.getBackingScaleFactor();
    font->setBackingScaleFactor(scale);
    auto const lines = 1 + std::count(text.begin(), text.end(), '\n');
    return {toLogical(float(font->getStringWidthMultiline(text)), scale),
            toLogical(float(font->getCharHeight()) * float(lines), scale)};
}

int widthFor(Widget const& widget, tExtent const& extent, eTextRotation rotation)
{
    return widget.getMargin().horizontal() + (rotation == kTextHorizontal ? extent.width : extent.height);
}

int heightFor(Widget const& widget, tExtent const& extent, eTextRotation rotation)
{
    return widget.getMargin().vertical() + (rotation == kTextHorizontal ? extent.height : extent.width);
}

} // namespace

int getWidthForText(Widget const& widget, std::string const& text, eTextRotation rotation)
{
    return widthFor(widget, measure(widget, text), rotation);
}

int getHeightForText(Widget const& widget, std::string const& text, eTextRotation rotation)
{
    return heightFor(widget, measure(widget, text), rotation);
}

void sizeToText(Widget& widget, std::string const& text, eTextRotation rotation)
{
    // The text is measured once for both sides.
    tExtent const extent = measure(widget, text);
    // A maximum of 0 means none; a smaller one limits the size.
    auto const limited = [](int wanted, int maximum) { return maximum != 0 && maximum < wanted ? maximum : wanted; };
    int const width = limited(widthFor(widget, extent, rotation), widget.getMaxSize().x);
    widget.setSize({width, widget.getSize().y});
    int const height = limited(heightFor(widget, extent, rotation), widget.getMaxSize().y);
    widget.setSize({widget.getSize().x, height});
}

} // namespace BV::BWL::DETAIL
