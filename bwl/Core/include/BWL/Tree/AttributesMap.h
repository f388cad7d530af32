#pragma once
// The attributes of a widget: interned names with text values, which
// attribute selectors of stylesheets match.

#include "bv/symbol.h"

#include <map>
#include <string>

namespace BV::BWL {

class AttributesMap
{
public:
    using Map = std::map<bv::symbol, std::string>;

    // True when the map changed: a new name, or a known name with another value.
    bool setAttribute(bv::symbol name, std::string const& value);
    // The stored value, or null when the name is not set.
    std::string const* getAttribute(bv::symbol name) const;

    bool empty() const noexcept { return m_map.empty(); }
    std::size_t size() const noexcept { return m_map.size(); }
    Map::const_iterator begin() const noexcept { return m_map.begin(); }
    Map::const_iterator end() const noexcept { return m_map.end(); }
    void clear() noexcept { m_map.clear(); }

private:
    Map m_map;
};

} // namespace BV::BWL
