#pragma once
// A static text in the standard panel look.

#include "BWL/Controls/TextPanel.h"

namespace BV::BWL {

class Label : public TextPanel<Label>
{
public:
    // "Label".
    bv::symbol getClass() const override;

    // Installs the label's painter (panel, then text), repaints, sets the
    // text and takes the style class (none for null) with the widget's
    // defaults.
    virtual Label& style(std::string const& text, char const* styleName);
};

} // namespace BV::BWL
