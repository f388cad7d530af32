// The stylesheet's side of a Bar.

#include "BWL/Layout/Bar.h"
#include "BWL/Style/Properties.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "BWL/Tree/Pane.h"

#include <fmt/format.h>

namespace BV::BWL {

void Bar::applySpacingStyle()
{
    bool found = false;
    // found reports whether the stylesheet sets a spacing at all; only then is the spacing
    // replaced, so a value set in code survives a sheet that says nothing.
    int const spacing = getStyleProperty<std::int32_t>(properties::spacing, m_spacing, &found);
    if (found)
        setSpacing(spacing);
}

void Bar::checkLayoutContradictions()
{
    // Without a pane or a stylesheet there are no rules to compare, so nothing is checked.
    StyleSheet* sheet = getPane() ? getPane()->getStyleSheet() : nullptr;
    if (!sheet)
        return;
    // The rule that gives the size along one axis, as "file:line", or empty.
    auto const givenAt = [&](bv::symbol name) -> std::string {
        std::int32_t value;
        StyleSheet::tRule const* rule =
            sheet->findRuleIf(*this, name, [&value](Property const& p) { return p.readAs(value); });
        if (!rule)
            return {};
        return fmt::format("{0}:{1}", rule->first.getFileName().string(), rule->first.getLine());
    };
    auto const report = [&](bv::symbol name, char const* computedBy) {
        std::string const where = givenAt(name);
        if (!where.empty())
            StyleSheetErrorsLogSource::log(fmt::format(
                "Layout contradiction - {0} of Bar {1} is given at line {2} of the stylesheet but also computed "
                "automatically by {3}!!!",
                name.string(), getName().string(), where, computedBy));
    };
    // Breadth is the height of a horizontal bar and the width of a vertical one; length is the
    // other.
    bv::symbol const breadth = isHorizontal() ? properties::height : properties::width;
    bv::symbol const length = isHorizontal() ? properties::width : properties::height;
    // A size the stylesheet gives is reported with its rule's location when a breadth function or
    // automatic length also sets it. A flexible element is reported under automatic length because
    // both would set the length.
    if (hasBreadthFunction())
        report(breadth, "styleBreadthXXX");
    if (isLengthAuto()) {
        if (getFlexibleElement() >= 0)
            StyleSheetErrorsLogSource::log(fmt::format(
                " Layout contradiction - Bar {0} has a flexible element, but is also computed automatically by "
                "styleLengthXXX!!!",
                getName().string()));
        report(length, "styleLengthXXX");
    }
}

} // namespace BV::BWL
