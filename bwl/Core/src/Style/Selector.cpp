#include "BWL/Style/Selector.h"

namespace BV::BWL {

std::uint32_t ClassSelector::getSpecificity() const noexcept
{
    return (m_id.empty() ? 0u : 0x1000000u) + (m_class.empty() ? 0u : 0x10000u) + (m_type.empty() ? 0u : 1u);
}

void AttibuteSelector::add(bv::symbol name, eRule rule, std::string value)
{
    m_conditions[name][rule] = std::move(value);
}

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

std::uint32_t StateSelector::getSpecificity() const noexcept
{
    std::uint32_t result = 0;
    for (eCondition c : m_conditions) {
        if (c != eAny)
            result += 0x100u;
    }
    return result;
}

std::uint32_t Selector::getSpecificity() const noexcept
{
    std::uint32_t result = m_class.getSpecificity() + m_attributes.getSpecificity() + m_states.getSpecificity();
    for (tParentSelector const& parent : m_parents)
        result += parent.m_class.getSpecificity() + parent.m_attributes.getSpecificity();
    return result;
}

} // namespace BV::BWL
