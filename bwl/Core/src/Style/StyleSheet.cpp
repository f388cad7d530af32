/*
 * Turns a parsed stylesheet's rules into one list per property name of selector and property
 * pairs, ordered by falling specificity, plus an index of each list by selector type. Alongside
 * each rule's own declarations, tComposite derives picture, displacement and font properties from
 * them, which are added afterwards. getPropertyCache picks, per widget and name, the entries whose
 * type and class ids can match and caches pointers to them. Those pointers point into m_rules, so
 * every reload clears the cache, and a widget must be forgotten before its address is reused.
 */
#include "BWL/Style/StyleSheet.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/Properties.h"
#include "BWL/Style/StyleNames.h"
#include "BWL/Tree/Widget.h"
#include "GP/Stream.h"
#include "UIA/Font.h"
#include "UIA/PictureProperties.h"

#include <algorithm>

namespace BV::BWL {

namespace {

using namespace styleNames;

// What one rule's declarations say about its font, pictures and
// displacements.
class tComposite
{
public:
    // m_font starts as a copy of the default so fields no declaration sets keep their default; the
    // referenced default must outlive the composite.
    explicit tComposite(UIA::Font::CreateData const& defaultFont) : m_font(defaultFont), m_defaultFont(defaultFont) {}

    // Declarations come in source order, so a later one of the same name overwrites an earlier
    // one; a name with an unexpected unit or value type is ignored.
    void collect(Property const& p)
    {
        bv::symbol const name = p.getName();
        Property::eUnit const unit = p.getUnit();
        auto const* integer = p.get<std::int32_t>();
        bool const sizeUnit = integer && (unit == Property::eNone || unit == Property::ePixels);
        auto const* text = p.get<std::string>();
        bool const word = text && unit == Property::eString;

        // Font size takes a plain or pixel integer; font style only ever adds bits, so "bold" and
        // "italic" in two declarations combine, and other words are ignored.
        if (name == fontSize && sizeUnit) {
            m_font.size = *integer;
        } else if (name == fontHinting && unit == Property::eBoolean && p.get<bool>()) {
            setStyleBit(UIA::Font::kFontHinting, *p.get<bool>());
        } else if (name == fontStyle && word) {
            if (*text == "bold")
                setStyleBit(UIA::Font::kFontBold, true);
            else if (*text == "italic")
                setStyleBit(UIA::Font::kFontItalic, true);
            else if (*text == "underline")
                setStyleBit(UIA::Font::kFontUnderline, true);
        } else if (name == fontResId && integer && unit == Property::eNone) {
            m_font.resourceId = *integer;
        } else if (name == fontName && text && unit == Property::eURL) {
            // A font name and a font family share m_font.name; whichever comes last decides
            // whether deriveFont sets the family bit.
            m_font.name = *text;
            m_fontNamed = true;
            m_familyName = false;
        } else if (name == fontFamily && word) {
            m_font.name = *text;
            m_fontNamed = true;
            m_familyName = true;
        } else if (name == image || name == dyeMask) {
            collectPicture(name == image ? m_picture : m_dyeMask, p);
        } else if ((name == animations || name == dyeMaskAnimations) && integer && unit == Property::eNone) {
            // A negative count would read as billions of frames.
            (name == animations ? m_picture : m_dyeMask).properties.setNumAnimations(unsigned(std::max(0, *integer)));
        } else if (sizeUnit && (name == fixed || name == fixedTop || name == fixedBottom || name == fixedLeft ||
                                name == fixedRight)) {
            // Fixed margins go to both the image and the dye mask.
            collectFixed(name, *integer);
        } else if (sizeUnit && (name == relativeLeft || name == relativeTop)) {
            // Relative left sets x and relative top sets y; the other coordinate keeps its earlier
            // value.
            m_pictureDisplacement.set(name == relativeLeft, *integer);
        } else if (sizeUnit && (name == foregroundRelativeLeft || name == foregroundRelativeTop)) {
            m_textDisplacement.set(name == foregroundRelativeLeft, *integer);
        }
    }

    // The derived properties, in the order they are inserted for a selector.
    std::vector<Property> derive(ManagerContainer& resources) const
    {
        std::vector<Property> derived;
        for (auto const& [picture, name] : {std::pair{&m_picture, properties::picture},
                                            std::pair{&m_dyeMask, properties::dyeMaskPicture}}) {
            // A picture turned off with "no" still yields a property, holding an empty
            // LazyPicture, unlike a picture never mentioned, which yields none.
            if (picture->given)
                derived.emplace_back(picture->name.empty() ? LazyPicture()
                                                           : resources.getImage(picture->name, picture->properties),
                                     name, Property::ePicture);
        }
        for (auto const& [displacement, name] : {std::pair{&m_pictureDisplacement, properties::pictureDisplacement},
                                                 std::pair{&m_textDisplacement, properties::textDisplacement}}) {
            if (displacement->given)
                derived.emplace_back(displacement->point, name, Property::ePoint);
        }
        // A rule that names a font always gets a font property, null if it cannot be made;
        // otherwise only a change of resource id, size or style makes one.
        if (m_fontNamed || differsFromDefault())
            derived.emplace_back(deriveFont(resources), properties::font, Property::eFont);
        return derived;
    }

private:
    // given separates a picture that was never mentioned from one that was turned off, which has
    // an empty name.
    struct tPicture
    {
        bool given = false;
        std::string name;
        UIA::PictureProperties properties;
    };
    struct tDisplacement
    {
        bool given = false;
        GP::Point point;
        void set(bool x, int value)
        {
            given = true;
            (x ? point.x : point.y) = value;
        }
    };

    // E.g. style 1 with bit 4 turned on becomes 5, and turning it off gives 1 again; the result is
    // cut back to eight bits.
    void setStyleBit(unsigned bit, bool on)
    {
        m_font.style = std::uint8_t(on ? (m_font.style | bit) : (m_font.style & ~bit));
    }

    static void collectPicture(tPicture& picture, Property const& p)
    {
        auto const* text = p.get<std::string>();
        if (text && p.getUnit() == Property::eURL) {
            picture.given = true;
            picture.name = *text;
        } else if (text && p.getUnit() == Property::eString && *text == "no") {
            picture.given = true;
            picture.name.clear();
        }
    }

    void collectFixed(bv::symbol name, int value)
    {
        for (tPicture* picture : {&m_picture, &m_dyeMask}) {
            UIA::PictureProperties& props = picture->properties;
            // fixed sets all four sides and both resize flags, while fixedTop of 3 sets only the
            // top to 3 and vertical resizing.
            bool const all = name == fixed;
            if (all || name == fixedTop)
                props.setFixedTop(value);
            if (all || name == fixedBottom)
                props.setFixedBottom(value);
            if (all || name == fixedLeft)
                props.setFixedLeft(value);
            if (all || name == fixedRight)
                props.setFixedRight(value);
            if (all || name == fixedTop || name == fixedBottom)
                props.setVertResizable(true);
            if (all || name == fixedLeft || name == fixedRight)
                props.setHorzResizable(true);
        }
    }

    bool differsFromDefault() const
    {
        return m_font.resourceId != m_defaultFont.resourceId || m_font.size != m_defaultFont.size ||
               m_font.style != m_defaultFont.style;
    }

    // Null when the font cannot be made (readers then use the default font).
    UIA::Font const* deriveFont(ManagerContainer& resources) const
    {
        UIA::Font::CreateData data = m_font;
        // A named font drops the resource id, and a family name adds kFontFamily; an unnamed one
        // drops the name so the resource id chooses the font.
        if (m_fontNamed) {
            data.resourceId = 0;
            if (m_familyName)
                data.style = std::uint8_t(data.style | UIA::Font::kFontFamily);
        } else {
            data.name.clear();
        }
        return resources.getFont(data);
    }

    UIA::Font::CreateData m_font;
    UIA::Font::CreateData const& m_defaultFont;
    bool m_fontNamed = false;
    bool m_familyName = false;
    tPicture m_picture;
    tPicture m_dyeMask;
    tDisplacement m_pictureDisplacement;
    tDisplacement m_textDisplacement;
};

} // namespace

StyleSheet::StyleSheet(ManagerContainer& resources) : m_resources(resources)
{
    m_cache.rehash(2048);
    m_cache.max_load_factor(1.0f);
}

void StyleSheet::load(std::string const& name)
{
    // With no stream or a failed parse, the previous rules and errors stay, but the cache is still
    // cleared.
    if (auto stream = m_resources.getResourceStream(name, ManagerContainer::eStylesheet, true)) {
        StyleParser2 parser(&m_resources);
        if (parser.processStream(*stream, name)) {
            auto rules = parser.takeRules();
            transferParsedRules(rules);
            m_errors = parser.takeErrors();
        }
    }
    clearPropertyCache();
}

bool StyleSheet::createDirect(GP::CharSequence<char> const& text)
{
    StyleParser2 parser(&m_resources);
    // As in load, a failed parse keeps the previous rules and errors.
    bool const ok = parser.processString(text);
    if (ok) {
        auto rules = parser.takeRules();
        transferParsedRules(rules);
        m_errors = parser.takeErrors();
    }
    clearPropertyCache();
    return ok;
}

void StyleSheet::transferParsedRules(std::vector<StyleParser2::tRule>& rules)
{
    m_rules.clear();
    m_byType.clear();
    // The cache holds pointers into m_rules, so it must go before the rules do.
    clearPropertyCache();

    // Per name, the pairs with their specificity, in source order.
    struct tPending
    {
        std::uint32_t specificity;
        tRule rule;
    };
    std::map<bv::symbol, std::vector<tPending>> pending;
    std::vector<std::uint32_t> specificities;
    for (StyleParser2::tRule& rule : rules) {
        specificities.clear();
        for (Selector const& selector : rule.selectors)
            specificities.push_back(selector.getSpecificity());
        // Each declaration becomes one entry per selector of the rule, e.g. two selectors and
        // three declarations give six entries, filed under their property names.
        auto const insert = [&](Property const& property) {
            auto& list = pending[property.getName()];
            for (std::size_t i = 0; i < rule.selectors.size(); ++i)
                list.push_back({specificities[i], {rule.selectors[i], property}});
        };
        // A new composite for each rule: derived properties never mix declarations from different
        // rules.
        tComposite composite(m_resources.getDefaultFontData());
        for (Property const& property : rule.properties) {
            insert(property);
            composite.collect(property);
        }
        for (Property const& property : composite.derive(m_resources))
            insert(property);
    }
    for (auto& [name, list] : pending) {
        // stable_sort keeps source order among equal specificities: entries of 10, 100 and a later
        // 10 end as 100, the first 10, the later 10.
        std::stable_sort(list.begin(), list.end(),
                         [](tPending const& a, tPending const& b) { return a.specificity > b.specificity; });
        tRules& target = m_rules[name];
        auto& byType = m_byType[name];
        target.reserve(list.size());
        for (tPending& p : list) {
            // Indices are pushed in list order, so each type's index list rises and is already in
            // specificity order.
            byType[p.rule.first.getClassSelector().getType()].push_back(std::uint32_t(target.size()));
            target.push_back(std::move(p.rule));
        }
    }
}

StyleSheet::tRules const* StyleSheet::getRules(bv::symbol name) const
{
    auto const found = m_rules.find(name);
    return found == m_rules.end() ? nullptr : &found->second;
}

// The returned list stays valid until the widget is forgotten or the cache is cleared; an empty
// result is cached too, so a missing property is looked up once per widget.
StyleSheet::tCachedRules const& StyleSheet::getPropertyCache(Widget const& widget, bv::symbol name)
{
    auto& perWidget = m_cache[&widget];
    if (auto const found = perWidget.find(name); found != perWidget.end())
        return found->second;
    tCachedRules matching;
    if (tRules const* rules = getRules(name)) {
        // The rules whose type can match the widget's class: any type, the
        // class itself, and each template base ("T" of "T<A>").
        auto const& byType = m_byType.at(name);
        std::vector<std::uint32_t> candidates;
        auto const add = [&](bv::symbol type) {
            if (auto const found = byType.find(type); found != byType.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        };
        add(bv::symbol());
        bv::symbol const className = widget.getClass();
        if (!className.empty())
            add(className);
        std::string const& text = className.string();
        // E.g. class "Foo<Bar<Baz>>" also adds "Foo" and "Foo<Bar", the text before each angle
        // bracket.
        for (std::size_t angle = text.find('<'); angle != std::string::npos; angle = text.find('<', angle + 1))
            add(bv::symbol(text.data(), angle));
        // Merging several types' lists breaks their order; sorting the indices restores the full
        // list's specificity order.
        std::sort(candidates.begin(), candidates.end());
        for (std::uint32_t index : candidates) {
            tRule const& rule = (*rules)[index];
            // Only type and class ids are checked here; attributes and state change over time and
            // are left to fullyApplies and appliesNow.
            if (rule.first.doClassIdsApply(widget))
                matching.push_back(&rule);
        }
    }
    return perWidget.emplace(name, std::move(matching)).first->second;
}

bool StyleSheet::fullyApplies(Selector const& selector, Widget const& widget) const
{
    // The static match is already made: only the attributes are left.
    return !selector.hasAttributeConditions() || selector.doAttributesApply(widget);
}

bool StyleSheet::appliesNow(Selector const& selector, Widget const& widget) const
{
    return fullyApplies(selector, widget) && selector.getStateSelector().doesApply(widget);
}

Property const* StyleSheet::findProperty(Widget const& widget, bv::symbol name)
{
    return findPropertyIf(widget, name, [](Property const&) { return true; });
}

StyleSheet::tCachedRules StyleSheet::collectPropertyRules(Widget const& widget, bv::symbol name)
{
    tCachedRules result;
    visitPropertyRules(widget, name, [&result](tRule const& rule) { result.push_back(&rule); });
    return result;
}

void StyleSheet::forgetWidget(Widget const* widget)
{
    // The cache is keyed by address, so a widget must be forgotten before it is destroyed, or a
    // new widget at the same address would get its entries.
    m_cache.erase(widget);
}

void StyleSheet::clearPropertyCache()
{
    m_cache.clear();
}

} // namespace BV::BWL
