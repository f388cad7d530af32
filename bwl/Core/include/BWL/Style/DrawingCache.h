#pragma once
// The style values painting needs for one widget, kept per state: for each
// slot the values of every rule that matches the widget (attributes included)
// in resolution order, each with the state conditions of its rule. Reading a
// slot picks the first value whose states hold at that moment, so that hover,
// press or focus changes need no new lookup.

#include "BWL/Layout/WidgetAlignment.h"
#include "BWL/Skin/LazyPicture.h"
#include "BWL/Style/Selector.h"
#include "GP/Point.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace BV::UIA {
class Font;
}

namespace BV::BWL {

class ManagerContainer;
class Property;
class Widget;

// The alignment words: "left" 4096, "right" 1, "center" 0, anything else
// 4096; "top" 256, "bottom" 16, "center" 0, anything else 4096.
eWidgetAlignment getHorizontalAlignment(std::string const& word);
eWidgetAlignment getVerticalAlignment(std::string const& word);

class DrawingCache
{
public:
    // The colour roles; each has a colour slot and a palette slot.
    enum eRole : unsigned
    {
        eBackground = 0,
        eSelectionBackground = 1,
        eForeground = 2,
        eSelectionForeground = 3,
        eDye = 4,
        eBackgroundBorder = 5,
        eForegroundBorder = 6,
        eRoleCount = 7,
    };

    DrawingCache(Widget const& widget, ManagerContainer& resources);
    DrawingCache(DrawingCache const&) = delete;
    DrawingCache& operator=(DrawingCache const&) = delete;

    // Reads every slot again from the widget's stylesheet.
    void rebuildCache();

    // The colour of the role (with border: the background border colour for
    // the background role, the foreground border colour for every other),
    // through its palette: with a palette number p other than 0 the pane's
    // root widget gives the colour "palette<p>-color<colourIndex>", the
    // role's colour being the fallback.
    std::uint32_t getColor(eRole role, bool border = false, unsigned long colourIndex = 0) const;

    // Each slot's value that applies now, or its empty value.
    std::uint32_t getRoleColor(eRole role) const;
    int getPalette(eRole role) const;
    // The default font when no rule gives one.
    UIA::Font const* getFont() const;
    UIA::Font const* getDefaultFont() const noexcept { return m_defaultFont; }
    // fallback when no rule gives an alignment.
    int getHorizontalAlignment(int fallback = kAlignLeft) const;
    int getVerticalAlignment(int fallback = kAlignCenter) const;
    LazyPicture const& getPicture() const;
    LazyPicture const& getDyeMaskPicture() const;
    int getAnimationIndex() const;
    int getDyeMaskAnimationIndex() const;
    GP::Point getPictureDisplacement() const;
    GP::Point getTextDisplacement() const;
    bool getPictureIncludesMargin() const;

    // The number of values kept in all slots (tests, benchmarks).
    std::size_t getEntryCount() const noexcept;

private:
    template<class V>
    struct tSlot
    {
        std::vector<std::pair<StateSelector, V>> entries;
    };

    template<class V>
    V const* find(tSlot<V> const& slot) const;
    template<class V, class Convert>
    void fill(tSlot<V>& slot, bv::symbol name, Convert convert);

    Widget const& m_widget;
    ManagerContainer& m_resources;
    UIA::Font const* m_defaultFont = nullptr;
    tSlot<std::uint32_t> m_colors[eRoleCount];
    tSlot<int> m_palettes[eRoleCount];
    tSlot<UIA::Font const*> m_font;
    tSlot<int> m_horizontalAlignment;
    tSlot<int> m_verticalAlignment;
    tSlot<LazyPicture> m_picture;
    tSlot<LazyPicture> m_dyeMaskPicture;
    tSlot<int> m_animationIndex;
    tSlot<int> m_dyeMaskAnimationIndex;
    tSlot<GP::Point> m_pictureDisplacement;
    tSlot<GP::Point> m_textDisplacement;
    tSlot<bool> m_pictureIncludesMargin;
};

} // namespace BV::BWL
