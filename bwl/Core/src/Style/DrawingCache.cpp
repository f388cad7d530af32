/*
 * Collects, for one widget, the style sheet rules for each drawing property. Queries are answered
 * by picking the first rule whose state selector applies to the widget at that moment.
 * rebuildCache fills every slot from the pane's style sheet, keeping values in the order the sheet
 * visits them, so that order decides which of several matching rules wins. Getters fall back to
 * fixed defaults when no rule applies, and a colour may be redirected through a palette entry read
 * from the pane's root widget.
 */
#include "BWL/Style/DrawingCache.h"

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/Properties.h"
#include "BWL/Style/Property.h"
#include "BWL/Style/StyleNames.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"

#include <fmt/format.h>
#include <map>
#include <optional>

namespace BV::BWL {

eWidgetAlignment getHorizontalAlignment(std::string const& word)
{
    // Any word other than right or center, an empty one included, means left.
    if (word == properties::values::right.string())
        return kAlignRight;
    if (word == properties::values::center.string())
        return kAlignCenter;
    return kAlignLeft;
}

eWidgetAlignment getVerticalAlignment(std::string const& word)
{
    if (word == properties::values::top.string())
        return kAlignTop;
    if (word == properties::values::bottom.string())
        return kAlignBottom;
    if (word == properties::values::center.string())
        return kAlignCenter;
    // An unrecognised vertical word falls back to kAlignLeft, the same value the horizontal parser
    // returns.
    return kAlignLeft;
}

namespace {

// The names "palette<p>-color<i>", interned once per pair.
bv::symbol paletteColorName(int palette, unsigned long index)
{
    // The map is a function-local static shared by all caches, so each (palette, index) pair is
    // formatted and interned once; for example, (2, 5) gives "palette2-color5".
    static std::map<std::pair<int, unsigned long>, bv::symbol> s_names;
    auto const key = std::pair(palette, index);
    auto found = s_names.find(key);
    if (found == s_names.end())
        found = s_names.emplace(key, bv::symbol(fmt::format("palette{}-color{}", palette, index))).first;
    return found->second;
}

// A value of the given kind and type, or the word "no" for the empty value.
template<class V>
std::optional<V> valueOfKind(Property const& p, Property::eUnit unit, V empty)
{
    // The word "no" yields the kind's empty value, such as colour 0 or a null font, which lets a
    // rule switch a property off. A value of another unit or type is dropped.
    if (p.isNo())
        return empty;
    if (p.getUnit() == unit) {
        if (V const* value = p.get<V>())
            return *value;
    }
    return std::nullopt;
}

template<class V>
auto ofKind(Property::eUnit unit, V empty)
{
    return [unit, empty](Property const& p) { return valueOfKind<V>(p, unit, empty); };
}

auto alignmentWord(eWidgetAlignment (*convert)(std::string const&))
{
    // Only string values are converted; any other value is skipped and takes no slot entry.
    return [convert](Property const& p) -> std::optional<int> {
        if (auto const* word = p.get<std::string>())
            return int(convert(*word));
        return std::nullopt;
    };
}

} // namespace

DrawingCache::DrawingCache(Widget const& widget, ManagerContainer& resources)
    : m_widget(widget), m_resources(resources), m_defaultFont(resources.getFont(resources.getDefaultFontData()))
{}

template<class V, class Convert>
void DrawingCache::fill(tSlot<V>& slot, bv::symbol name, Convert convert)
{
    // Old entries are dropped first, so a widget without a pane or sheet ends up with an empty
    // slot and its getters return their defaults.
    slot.entries.clear();
    Pane const* pane = m_widget.getPane();
    StyleSheet* sheet = pane ? pane->getStyleSheet() : nullptr;
    if (!sheet)
        return;
    sheet->visitPropertyRules(m_widget, name, [&](StyleSheet::tRule const& rule) {
        // A rule whose value fails conversion adds nothing; the rest keep the visit order.
        if (std::optional<V> value = convert(rule.second))
            slot.entries.emplace_back(rule.first.getStateSelector(), std::move(*value));
    });
}

void DrawingCache::rebuildCache()
{
    // Colours and palettes are filled per role, from the role-indexed name tables.
    for (unsigned role = 0; role < eRoleCount; ++role) {
        fill(m_colors[role], styleNames::colors[role], ofKind<std::uint32_t>(Property::eColor, 0));
        fill(m_palettes[role], styleNames::palettes[role], ofKind<int>(Property::eNone, 0));
    }
    fill(m_font, properties::font, ofKind<UIA::Font const*>(Property::eFont, nullptr));
    fill(m_horizontalAlignment, properties::horizontalAlignment, alignmentWord(&BWL::getHorizontalAlignment));
    fill(m_verticalAlignment, properties::verticalAlignment, alignmentWord(&BWL::getVerticalAlignment));
    fill(m_picture, properties::picture, ofKind<LazyPicture>(Property::ePicture, LazyPicture()));
    fill(m_dyeMaskPicture, properties::dyeMaskPicture, ofKind<LazyPicture>(Property::ePicture, LazyPicture()));
    fill(m_animationIndex, properties::animationIndex, ofKind<int>(Property::eNone, 0));
    fill(m_dyeMaskAnimationIndex, properties::dyeMaskAnimationIndex, ofKind<int>(Property::eNone, 0));
    fill(m_pictureDisplacement, properties::pictureDisplacement, ofKind<GP::Point>(Property::ePoint, {}));
    fill(m_textDisplacement, properties::textDisplacement, ofKind<GP::Point>(Property::ePoint, {}));
    // Any value that readAs accepts as a bool is used, whatever its unit.
    fill(m_pictureIncludesMargin, properties::pictureIncludesMargin, [](Property const& p) -> std::optional<bool> {
        bool value = false;
        if (p.readAs(value))
            return value;
        return std::nullopt;
    });
}

template<class V>
V const* DrawingCache::find(tSlot<V> const& slot) const
{
    // First match wins: entries are scanned in fill order and the states are tested against the
    // widget at query time, so a state change needs no rebuild.
    for (auto const& [states, value] : slot.entries) {
        if (states.doesApply(m_widget))
            return &value;
    }
    return nullptr;
}

std::uint32_t DrawingCache::getRoleColor(eRole role) const
{
    // An out-of-range role yields 0.
    std::uint32_t const* colour = role < eRoleCount ? find(m_colors[role]) : nullptr;
    return colour ? *colour : 0;
}

int DrawingCache::getPalette(eRole role) const
{
    int const* palette = role < eRoleCount ? find(m_palettes[role]) : nullptr;
    return palette ? *palette : 0;
}

std::uint32_t DrawingCache::getColor(eRole role, bool border, unsigned long colourIndex) const
{
    // A border request maps the background to its border slot and every other role to the
    // foreground border, so getColor(eDye, true, …) reads eForegroundBorder.
    eRole const slot = border ? (role == eBackground ? eBackgroundBorder : eForegroundBorder) : role;
    std::uint32_t const colour = getRoleColor(slot);
    int const palette = getPalette(slot);
    // Palette 0 means the rule colour is used as it is.
    if (palette == 0)
        return colour;
    Pane const* pane = m_widget.getPane();
    if (!pane || !pane->getRoot())
        return colour;
    // For example, with palette 3 and colour index 7, the root's "palette3-color7" property is
    // read, with the rule colour as the fallback.
    return pane->getRoot()->getStyleProperty<std::uint32_t>(paletteColorName(palette, colourIndex), colour);
}

UIA::Font const* DrawingCache::getFont() const
{
    UIA::Font const* const* font = find(m_font);
    // A matching rule holding a null font, as "no" gives, falls back to the default font.
    return font && *font ? *font : m_defaultFont;
}

int DrawingCache::getHorizontalAlignment(int fallback) const
{
    int const* value = find(m_horizontalAlignment);
    return value ? *value : fallback;
}

int DrawingCache::getVerticalAlignment(int fallback) const
{
    int const* value = find(m_verticalAlignment);
    return value ? *value : fallback;
}

LazyPicture const& DrawingCache::getPicture() const
{
    // A static empty LazyPicture is returned when no rule applies, so callers always get a valid
    // reference.
    static LazyPicture const s_none;
    LazyPicture const* picture = find(m_picture);
    return picture ? *picture : s_none;
}

LazyPicture const& DrawingCache::getDyeMaskPicture() const
{
    static LazyPicture const s_none;
    LazyPicture const* picture = find(m_dyeMaskPicture);
    return picture ? *picture : s_none;
}

int DrawingCache::getAnimationIndex() const
{
    int const* value = find(m_animationIndex);
    return value ? *value : 0;
}

int DrawingCache::getDyeMaskAnimationIndex() const
{
    int const* value = find(m_dyeMaskAnimationIndex);
    return value ? *value : 0;
}

GP::Point DrawingCache::getPictureDisplacement() const
{
    GP::Point const* value = find(m_pictureDisplacement);
    return value ? *value : GP::Point();
}

GP::Point DrawingCache::getTextDisplacement() const
{
    GP::Point const* value = find(m_textDisplacement);
    return value ? *value : GP::Point();
}

bool DrawingCache::getPictureIncludesMargin() const
{
    bool const* value = find(m_pictureIncludesMargin);
    // No matching rule and a false rule both give false.
    return value && *value;
}

std::size_t DrawingCache::getEntryCount() const noexcept
{
    // Counts the entries in every slot, including the per-role colour and palette slots.
    std::size_t count = m_font.entries.size() + m_horizontalAlignment.entries.size() +
                        m_verticalAlignment.entries.size() + m_picture.entries.size() +
                        m_dyeMaskPicture.entries.size() + m_animationIndex.entries.size() +
                        m_dyeMaskAnimationIndex.entries.size() + m_pictureDisplacement.entries.size() +
                        m_textDisplacement.entries.size() + m_pictureIncludesMargin.entries.size();
    for (unsigned role = 0; role < eRoleCount; ++role)
        count += m_colors[role].entries.size() + m_palettes[role].entries.size();
    return count;
}

} // namespace BV::BWL
