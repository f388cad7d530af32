#pragma once
// The selector of a stylesheet rule: the type, class and id the widget must
// have, its attribute and state conditions, and conditions on its ancestors
// (nearest first), with the stylesheet and line it came from.

#include "bv/symbol.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace BV::BWL {

class Widget;

// Type, class and id; an empty symbol matches any value.
class ClassSelector
{
public:
    ClassSelector() = default;
    ClassSelector(bv::symbol type, bv::symbol styleClass, bv::symbol id) : m_type(type), m_class(styleClass), m_id(id)
    {}

    bv::symbol getType() const noexcept { return m_type; }
    bv::symbol getClass() const noexcept { return m_class; }
    bv::symbol getId() const noexcept { return m_id; }

    // 0x1000000 for an id, 0x10000 for a class, 1 for a type.
    std::uint32_t getSpecificity() const noexcept;

    // The type against the widget's class name, the class against its style
    // and the id against its name.
    bool doesClassIDapply(Widget const& widget) const;
    // An empty type matches every class name; a type T also matches the
    // template types "T<...>".
    static bool doesTypeApply(bv::symbol type, bv::symbol className) noexcept;

private:
    bv::symbol m_type;
    bv::symbol m_class;
    bv::symbol m_id;
};

// Conditions on the widget's attributes: per attribute name, per operator,
// the expected word.
class AttibuteSelector
{
public:
    enum eRule : std::uint32_t
    {
        eNoRule = 0, // the operator was not read (a broken condition)
        eEquals = 2,     // "="
        eBeginsWith = 3, // "^="
        eEndsWith = 4,   // "$="
        eContains = 5,   // "*="
        eNotEquals = 6,  // "!="
    };
    using tConditions = std::map<bv::symbol, std::map<eRule, std::string>>;

    // A later condition with the same name and operator replaces the earlier.
    void add(bv::symbol name, eRule rule, std::string value);

    tConditions const& getConditions() const noexcept { return m_conditions; }
    bool empty() const noexcept { return m_conditions.empty(); }
    // 0x10 for each distinct attribute name.
    std::uint32_t getSpecificity() const noexcept { return std::uint32_t(m_conditions.size()) * 0x10u; }

    // Every condition holds for the widget's attributes, or for the built-in
    // attributes "getClass", "getStyle", "getId" and "isHorizontal" where the
    // widget has no attribute of that name.
    bool doesApply(Widget const& widget) const;

private:
    tConditions m_conditions;
};

// Conditions on the seven widget states.
class StateSelector
{
public:
    enum eState : std::uint32_t
    {
        eEnabled = 0,
        eSelected,
        eDown,
        eOver,
        eFocus,
        eInput,
        eDormant,
        eStateCount
    };
    enum eCondition : std::uint8_t
    {
        eFalse = 0, // the state must be false
        eTrue = 1,  // the state must be true
        eAny = 2,   // no condition
    };

    // The state's index for its name in a stylesheet ("enabled", "selected",
    // "down", "over", "focus", "input", "dormant"), or -1.
    static int findState(std::string_view name) noexcept;

    void set(eState state, eCondition condition) noexcept { m_conditions[state] = condition; }
    eCondition get(eState state) const noexcept { return m_conditions[state]; }
    // 0x100 for each state with a condition.
    std::uint32_t getSpecificity() const noexcept;
    bool hasConditions() const noexcept { return getSpecificity() != 0; }

    // Every state with a condition has the required value now.
    bool doesApply(Widget const& widget) const;

private:
    std::array<eCondition, eStateCount> m_conditions{eAny, eAny, eAny, eAny, eAny, eAny, eAny};
};

class Selector
{
public:
    // A condition on an ancestor; direct: it must be the parent of the
    // widget (or of the ancestor matched by the condition before it).
    struct tParentSelector
    {
        ClassSelector m_class;
        AttibuteSelector m_attributes;
        bool m_direct = false;
    };

    Selector() = default;
    Selector(bv::symbol fileName, int line) : m_fileName(fileName), m_line(line) {}

    ClassSelector const& getClassSelector() const noexcept { return m_class; }
    AttibuteSelector const& getAttributeSelector() const noexcept { return m_attributes; }
    StateSelector const& getStateSelector() const noexcept { return m_states; }
    std::vector<tParentSelector> const& getParents() const noexcept { return m_parents; }
    bv::symbol getFileName() const noexcept { return m_fileName; }
    int getLine() const noexcept { return m_line; }

    void setClassSelector(ClassSelector const& c) { m_class = c; }
    AttibuteSelector& attributes() noexcept { return m_attributes; }
    StateSelector& states() noexcept { return m_states; }
    void addParent(tParentSelector parent)
    {
        m_parentAttributes = m_parentAttributes || !parent.m_attributes.empty();
        m_parents.push_back(std::move(parent));
    }

    // The sum over the selector and its ancestor conditions of ids, classes,
    // distinct attribute names and types, plus its own state conditions.
    std::uint32_t getSpecificity() const noexcept;

    // The static match: types, classes and ids of the widget and of its
    // ancestors. Attributes and states are not looked at.
    bool doClassIdsApply(Widget const& widget) const;
    // The static match and, with full, the attribute conditions of the widget
    // and of the ancestors matched. States are not looked at.
    bool doesWidgetApply(Widget const& widget, bool full) const;
    // The rest of the full match for a widget that matches statically: the
    // selector's attribute conditions and, when ancestor conditions have
    // attribute conditions too, the ancestors matched again with them.
    bool doAttributesApply(Widget const& widget) const;
    // Whether the selector or one of its ancestor conditions looks at
    // attributes (else the full match is the static match).
    bool hasAttributeConditions() const noexcept { return m_parentAttributes || !m_attributes.empty(); }

private:
    bool doParentsApply(Widget const& widget, bool full) const;

    ClassSelector m_class;
    AttibuteSelector m_attributes;
    std::vector<tParentSelector> m_parents;
    // Some ancestor condition has attribute conditions.
    bool m_parentAttributes = false;
    StateSelector m_states;
    bv::symbol m_fileName;
    int m_line = 0;
};

} // namespace BV::BWL
