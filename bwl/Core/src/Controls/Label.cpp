/*
 * Label's class name and its style operation, which installs a painter drawing the panel and then
 * the text at the label's rotation, sets the text and applies the named style.
 */
#include "BWL/Controls/Label.h"

namespace BV::BWL {

bv::symbol Label::getClass() const
{
    static bv::symbol const s_name("Label");
    return s_name;
}

Label& Label::style(std::string const& text, char const* styleName)
{
    setPainter([](Label const& label, PaintContext& context) {
        PanelDrawer const& drawer = label.getDrawer();
        drawer.drawPanelItem(label, context);
        drawer.drawTextItem(label, label.getText(), context, label.getRotation());
    });
    setInvalid(0);
    setText(text);
    styleDefault(styleName);
    return *this;
}

} // namespace BV::BWL
