#pragma once
// A stylesheet's rules, ready for lookups: per property name, the (selector,
// property) pairs of every rule that declares it, most specific first, equal
// specificity in source order. Next to the declared properties each rule
// contributes the composite values assembled from several declarations: its
// font, its picture and dye mask, its picture and text displacements.
//
// Lookups are split so that the expensive part runs once per widget and
// property name: the static match (types, classes, ids, ancestors) is cached
// per widget; attribute conditions are checked on every read; states are left
// to the caller (DrawingCache, or findProperty at the moment of the read).

#include "BWL/Style/Property.h"
#include "BWL/Style/Selector.h"
#include "BWL/Style/StyleParser2.h"
#include "GP/CharSequence.h"
#include "bv/symbol.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace BV::BWL {

class ManagerContainer;
class Widget;

class StyleSheet
{
public:
    using tRule = std::pair<Selector, Property>;
    using tRules = std::vector<tRule>;
    using tCachedRules = std::vector<tRule const*>;

    explicit StyleSheet(ManagerContainer& resources);
    StyleSheet(StyleSheet const&) = delete;
    StyleSheet& operator=(StyleSheet const&) = delete;

    // Reads the named stylesheet through the resource manager. A parse that
    // succeeds replaces the rules and the errors; a missing stylesheet leaves
    // both as they were. The property cache is emptied in every case.
    void load(std::string const& name);
    // Parses the text; on success its rules replace the current ones. The
    // property cache is emptied in every case.
    bool createDirect(GP::CharSequence<char> const& text);

    // The property that applies to the widget now (attributes and states
    // included), or null.
    Property const* findProperty(Widget const& widget, bv::symbol name);
    // The first property that applies to the widget now and that accept
    // takes, or null: a value of the wrong type lets the next rule apply.
    template<class Accept>
    Property const* findPropertyIf(Widget const& widget, bv::symbol name, Accept&& accept)
    {
        tRule const* rule = findRuleIf(widget, name, accept);
        return rule ? &rule->second : nullptr;
    }
    // The same, with the selector (its file and line) of the rule.
    template<class Accept>
    tRule const* findRuleIf(Widget const& widget, bv::symbol name, Accept&& accept)
    {
        for (tRule const* rule : getPropertyCache(widget, name)) {
            if (appliesNow(rule->first, widget) && accept(rule->second))
                return rule;
        }
        return nullptr;
    }
    // Every pair that matches the widget apart from its states, in
    // resolution order.
    tCachedRules collectPropertyRules(Widget const& widget, bv::symbol name);
    // The same pairs handed to visit one by one, without collecting them.
    template<class Visit>
    void visitPropertyRules(Widget const& widget, bv::symbol name, Visit&& visit)
    {
        for (tRule const* rule : getPropertyCache(widget, name)) {
            if (fullyApplies(rule->first, widget))
                visit(*rule);
        }
    }
    // The pairs whose selector matches the widget statically, computed on
    // first use for the widget and name.
    tCachedRules const& getPropertyCache(Widget const& widget, bv::symbol name);

    // The widget's cached matches are dropped (restyled, moved or destroyed).
    void forgetWidget(Widget const* widget);
    void clearPropertyCache();
    bool hasCachedWidget(Widget const* widget) const { return m_cache.count(widget) != 0; }

    // The pairs of one property name, or null.
    tRules const* getRules(bv::symbol name) const;
    std::map<bv::symbol, tRules> const& getAllRules() const noexcept { return m_rules; }
    StyleParser2::tErrorMap const& getErrors() const noexcept { return m_errors; }
    ManagerContainer& getResourceManager() const noexcept { return m_resources; }

private:
    void transferParsedRules(std::vector<StyleParser2::tRule>& rules);
    bool fullyApplies(Selector const& selector, Widget const& widget) const;
    bool appliesNow(Selector const& selector, Widget const& widget) const;

    ManagerContainer& m_resources;
    std::map<bv::symbol, tRules> m_rules;
    // Per property name, the positions in its rules by the selector's own
    // type, so that a widget is matched only against rules of its type (and
    // of any type).
    std::map<bv::symbol, std::unordered_map<bv::symbol, std::vector<std::uint32_t>>> m_byType;
    StyleParser2::tErrorMap m_errors;
    std::unordered_map<Widget const*, std::map<bv::symbol, tCachedRules>> m_cache;
};

} // namespace BV::BWL
