/*
 * Keeps named string values; setting one reports whether the stored value changed, and looking up
 * an unset name gives null.
 */
#include "BWL/Tree/AttributesMap.h"

namespace BV::BWL {

bool AttributesMap::setAttribute(bv::symbol name, std::string const& value)
{
    auto const [it, inserted] = m_map.try_emplace(name, value);
    if (inserted)
        return true;
    if (it->second == value)
        return false;
    it->second = value;
    return true;
}

std::string const* AttributesMap::getAttribute(bv::symbol name) const
{
    auto const it = m_map.find(name);
    return it == m_map.end() ? nullptr : &it->second;
}

} // namespace BV::BWL
