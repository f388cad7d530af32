/*
 * Decides whether a style selector matches a widget, and how specific it is. A Selector combines a
 * class/id check, attribute conditions and state conditions on the widget itself with a chain of
 * ancestor conditions, matched by walking up through getParent. Attribute conditions read a stored
 * attribute of the widget, or else one of a few built-in values. Specificity adds a weight for
 * each part set, with an id counting for more than a style class, a state or a type.
 */
#include "BWL/Style/Selector.h"

#include "BWL/Layout/Bar.h"
#include "BWL/Style/Properties.h"
#include "BWL/Tree/Widget.h"

#include <optional>
#include <string_view>

namespace BV::BWL {

namespace {

// Names answered from the widget itself when it stores no attribute of that name.
bv::symbol const kGetClass("getClass");
bv::symbol const kGetStyle("getStyle");
bv::symbol const kGetId("getId");

// The value of a built-in attribute: a text, a truth value, or none.
struct tBuiltin
{
    std::optional<std::string_view> text;
    std::optional<bool> truth;
};

// "isHorizontal": a Bar that arranges its children side by side; no value
// for other widgets.
std::optional<bool> horizontalOf(Widget const& widget)
{
    if (auto const* bar = dynamic_cast<Bar const*>(&widget))
        return bar->isHorizontal();
    return std::nullopt;
}

// Any other name gives both members empty, which makes the condition fail in
// AttibuteSelector::doesApply.
tBuiltin builtinAttribute(Widget const& widget, bv::symbol name)
{
    if (name == kGetClass)
        return {widget.getClass().string(), {}};
    if (name == kGetStyle)
        return {widget.getStyle().string(), {}};
    if (name == kGetId)
        return {widget.getName().string(), {}};
    if (name == properties::isHorizontal)
        return {{}, horizontalOf(widget)};
    return {};
}

bool textConditionHolds(AttibuteSelector::eRule rule, std::string_view value, std::string_view expected)
{
    switch (rule) {
    case AttibuteSelector::eEquals:
        return value == expected;
    case AttibuteSelector::eBeginsWith:
        return value.starts_with(expected);
    case AttibuteSelector::eEndsWith:
        return value.ends_with(expected);
    case AttibuteSelector::eContains:
        return value.find(expected) != std::string_view::npos;
    case AttibuteSelector::eNotEquals:
        return value != expected;
    // An eNoRule condition holds for any value.
    case AttibuteSelector::eNoRule:
        break;
    }
    return true;
}

} // namespace

// An empty type matches every class; otherwise the class must be the type itself or the type
// followed directly by a template argument, e.g. type "Bar" matches "Bar<X>" (c[3] is '<' and the
// first 3 characters agree) but not "Barrel".
bool ClassSelector::doesTypeApply(bv::symbol type, bv::symbol className) noexcept
{
    if (type.empty() || type == className)
        return true;
    std::string const& t = type.string();
    std::string const& c = className.string();
    return c.size() > t.size() && c[t.size()] == '<' && c.compare(0, t.size(), t) == 0;
}

// Each of id, style class and type is checked only when set, so a selector with all three empty
// matches any widget.
bool ClassSelector::doesClassIDapply(Widget const& widget) const
{
    return (m_id.empty() || m_id == widget.getName()) && (m_class.empty() || m_class == widget.getStyle()) &&
           doesTypeApply(m_type, widget.getClass());
}

// Every named attribute must meet all of its rules; a stored attribute hides a built-in one of the
// same name, and a name with neither fails the selector.
bool AttibuteSelector::doesApply(Widget const& widget) const
{
    for (auto const& [name, rules] : m_conditions) {
        tBuiltin value;
        if (std::string const* stored = widget.getAttribute(name))
            value.text = *stored;
        else
            value = builtinAttribute(widget, name);
        if (value.truth) {
            // A truth value: the expected word decides, the operator does not.
            for (auto const& [rule, expected] : rules) {
                // E.g. [isHorizontal=yes] on a vertical Bar: wanted is true, the truth false, so
                // the selector fails; any word other than true or yes means false.
                bool const wanted = expected == "true" || expected == "yes";
                if (*value.truth != wanted)
                    return false;
            }
        } else if (value.text) {
            for (auto const& [rule, expected] : rules) {
                if (!textConditionHolds(rule, *value.text, expected))
                    return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Each state whose condition is not eAny must agree with it: eTrue needs the state set, the other
// condition needs it clear.
bool StateSelector::doesApply(Widget const& widget) const
{
    for (int s = 0; s < int(eStateCount); ++s) {
        eCondition const condition = m_conditions[s];
        if (condition == eAny)
            continue;
        bool state = false;
        switch (eState(s)) {
        case eEnabled:
            state = widget.isEnabled();
            break;
        case eSelected:
            state = widget.isSelected();
            break;
        case eDown:
            state = widget.isDown();
            break;
        case eOver:
            state = widget.isOver();
            break;
        case eFocus:
            state = widget.isFocus();
            break;
        case eInput:
            state = widget.isInput();
            break;
        case eDormant:
            state = widget.isDormant();
            break;
        case eStateCount:
            break;
        }
        if (state != (condition == eTrue))
            return false;
    }
    return true;
}

// E.g. a selector with id and style class gives 0x1010000, a bare type gives 1.
std::uint32_t ClassSelector::getSpecificity() const noexcept
{
    return (m_id.empty() ? 0u : 0x1000000u) + (m_class.empty() ? 0u : 0x10000u) + (m_type.empty() ? 0u : 1u);
}

void AttibuteSelector::add(bv::symbol name, eRule rule, std::string value)
{
    // A second condition with the same name and rule replaces the value of the first.
    m_conditions[name][rule] = std::move(value);
}

// Returns the index in eState order, or -1 for an unknown name; kNames must stay in eState order,
// as the index is used as an eState.
int StateSelector::findState(std::string_view name) noexcept
{
    static constexpr std::string_view kNames[eStateCount] = {"enabled", "selected", "down",   "over",
                                                             "focus",   "input",    "dormant"};
    for (int i = 0; i < int(eStateCount); ++i) {
        if (kNames[i] == name)
            return i;
    }
    return -1;
}

// Adds 0x100 per constrained state, whether it must be set or clear.
std::uint32_t StateSelector::getSpecificity() const noexcept
{
    std::uint32_t result = 0;
    for (eCondition c : m_conditions) {
        if (c != eAny)
            result += 0x100u;
    }
    return result;
}

// Parent conditions add their class and attribute weights but no state weights, as they carry no
// state conditions.
std::uint32_t Selector::getSpecificity() const noexcept
{
    std::uint32_t result = m_class.getSpecificity() + m_attributes.getSpecificity() + m_states.getSpecificity();
    for (tParentSelector const& parent : m_parents)
        result += parent.m_class.getSpecificity() + parent.m_attributes.getSpecificity();
    return result;
}

// The widget's own class and id are not checked; parents are walked only when m_parentAttributes
// is set, and then with full matching, which checks their classes too.
bool Selector::doAttributesApply(Widget const& widget) const
{
    return m_attributes.doesApply(widget) && (!m_parentAttributes || doParentsApply(widget, true));
}

// Ignores every attribute condition, on the widget and on its parents.
bool Selector::doClassIdsApply(Widget const& widget) const
{
    return m_class.doesClassIDapply(widget) && doParentsApply(widget, false);
}

// full adds attribute checks on the widget and its parents; state conditions are not checked here
// in either case.
bool Selector::doesWidgetApply(Widget const& widget, bool full) const
{
    if (!m_class.doesClassIDapply(widget))
        return false;
    if (full && !m_attributes.doesApply(widget))
        return false;
    return doParentsApply(widget, full);
}

// The conditions are matched in turn, each by walking up from where the one
// before it matched. An attempt that fails on a direct condition is repeated
// from one level higher, unless the nearest condition itself is direct.
bool Selector::doParentsApply(Widget const& widget, bool full) const
{
    if (m_parents.empty())
        return true;
    auto const matches = [full](tParentSelector const& condition, Widget const& ancestor) {
        return condition.m_class.doesClassIDapply(ancestor) &&
               (!full || condition.m_attributes.doesApply(ancestor));
    };
    for (Widget const* start = &widget; start; start = start->getParent()) {
        Widget const* position = start;
        bool failedOnDirect = false;
        for (tParentSelector const& condition : m_parents) {
            Widget const* ancestor = position->getParent();
            for (;;) {
                // Running out of ancestors ends the whole match at once, with no retry from higher
                // up.
                if (!ancestor)
                    return false;
                if (matches(condition, *ancestor))
                    break;
                // A direct condition only looks at the immediate parent of the previous match.
                if (condition.m_direct) {
                    failedOnDirect = true;
                    break;
                }
                ancestor = ancestor->getParent();
            }
            if (failedOnDirect)
                break;
            position = ancestor;
        }
        if (!failedOnDirect)
            return true;
        // A direct first condition must match the widget's own parent, so moving the start up
        // cannot help.
        if (m_parents.front().m_direct)
            return false;
    }
    return false;
}

} // namespace BV::BWL
