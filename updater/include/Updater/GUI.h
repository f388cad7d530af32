#pragma once
// Small builders of the updater's widget tree.

#include "BWL/Layout/Bar.h"

#include <memory>
#include <string>

namespace BV::GUI {

// A row of two labels side by side whose breadth follows them: the value
// label first (named "Value", with the value class and no text, stored in
// `value`), then the caption (named "Label", with the caption class and
// text). The caller inserts the row.
template<class T>
std::shared_ptr<BWL::Bar> createControlWithLabel(std::shared_ptr<T>& value, char const* valueClass,
                                                 char const* captionClass, std::string const& caption)
{
    auto row = std::make_shared<BWL::Bar>();
    row->styleBreadthMax();
    row->style(BWL::kAlignRight, nullptr);
    value = std::make_shared<T>();
    row->insertChildWidget(value, "Value");
    value->style(std::string(), valueClass);
    auto label = std::make_shared<T>();
    row->insertChildWidget(label, "Label");
    label->style(caption, captionClass);
    return row;
}

} // namespace BV::GUI
