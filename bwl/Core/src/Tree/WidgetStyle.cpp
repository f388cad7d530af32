// The stylesheet's side of a widget: reading the style properties that shape
// it, and telling the stylesheets' caches when what they matched for the
// widget may have changed. Everything here talks to the stylesheets; the rest
// of the widget only calls these functions.

#include "BWL/Skin/ManagerContainer.h"
#include "BWL/Style/Properties.h"
#include "BWL/Style/StyleNames.h"
#include "BWL/Style/StyleSheet.h"
#include "BWL/Style/StyleSheetManager.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"
#include "UIA/Picture.h"

namespace BV::BWL {

namespace {

// Reads an integer property into value when it is found.
bool readInt(Widget const& widget, bv::symbol name, int& value)
{
    bool found = false;
    // Only a value the stylesheet actually supplies is stored. The fallback 0 is discarded, so
    // callers can pass a field that already holds a value and it survives when no rule names the
    // property.
    int const read = widget.getStyleProperty<std::int32_t>(name, 0, &found);
    if (found)
        value = read;
    return found;
}

// "margin" (or "outer-margin") for all four sides, then each side.
Margin readMargin(Widget const& widget, Margin margin, bv::symbol const (&names)[5])
{
    // The all-sides value is applied first so that per-side properties override it. With margin 4
    // and margin-left 10 the result is left 10 and 4 elsewhere. When neither is given, the margin
    // passed in comes back unchanged.
    int all = 0;
    if (readInt(widget, names[0], all))
        margin = Margin::all(all);
    readInt(widget, names[1], margin.left);
    readInt(widget, names[2], margin.right);
    readInt(widget, names[3], margin.top);
    readInt(widget, names[4], margin.bottom);
    return margin;
}

} // namespace

template<class T>
T Widget::getStyleProperty(bv::symbol name, T const& fallback, bool* found) const
{
    if (found)
        *found = false;
    // A widget without a pane reaches no stylesheet and always gets the fallback with *found left
    // false.
    StyleSheet* sheet = m_pane ? m_pane->getStyleSheet() : nullptr;
    T value = fallback;
    // The lambda fills value through readAs. If there is no sheet, or the search reports no
    // property, fallback is returned rather than value.
    if (!sheet || !sheet->findPropertyIf(*this, name, [&value](Property const& p) { return p.readAs(value); }))
        return fallback;
    if (found)
        *found = true;
    return value;
}

// The template is defined only in this file, so other files can use it only with the types
// instantiated here.
template std::uint32_t Widget::getStyleProperty<std::uint32_t>(bv::symbol, std::uint32_t const&, bool*) const;
template std::int32_t Widget::getStyleProperty<std::int32_t>(bv::symbol, std::int32_t const&, bool*) const;
template bool Widget::getStyleProperty<bool>(bv::symbol, bool const&, bool*) const;
template std::string Widget::getStyleProperty<std::string>(bv::symbol, std::string const&, bool*) const;
template UIA::Font const* Widget::getStyleProperty<UIA::Font const*>(bv::symbol, UIA::Font const* const&,
                                                                     bool*) const;
template LazyPicture Widget::getStyleProperty<LazyPicture>(bv::symbol, LazyPicture const&, bool*) const;

UIA::Font const* Widget::getFontProperty() const
{
    // A widget without a pane still gets a default font through the process-wide container.
    ManagerContainer* container = m_pane ? m_pane->getManagerContainer() : ManagerContainer::get();
    UIA::Font const* defaultFont = container ? container->getFont(container->getDefaultFontData()) : nullptr;
    // A rule whose font could not be made gives no font.
    UIA::Font const* font = getStyleProperty<UIA::Font const*>(properties::font, defaultFont);
    // Both a missing font rule and a null result fall back to the default, which is itself null
    // when there is no container.
    return font ? font : defaultFont;
}

void Widget::applyStyleSheet()
{
    StyleSheetManager* manager = StyleSheetManager::get();
    // Without a manager nothing is applied, and every layout field keeps its current value.
    if (!manager)
        return;
    manager->getDrawingCache(*this).rebuildCache();

    static bv::symbol const kMargins[5] = {styleNames::margin, styleNames::marginLeft, styleNames::marginRight,
                                           styleNames::marginTop, styleNames::marginBottom};
    static bv::symbol const kOuterMargins[5] = {styleNames::outerMargin, styleNames::outerMarginLeft,
                                                styleNames::outerMarginRight, styleNames::outerMarginTop,
                                                styleNames::outerMarginBottom};
    // Starting from the current margins, each side keeps its value unless the stylesheet names it.
    setMargin(readMargin(*this, m_margin, kMargins));
    setOuterMargin(readMargin(*this, m_outerMargin, kOuterMargins));

    readInt(*this, properties::minWidth, m_minSize.x);
    readInt(*this, properties::maxWidth, m_maxSize.x);
    readInt(*this, properties::minHeight, m_minSize.y);
    readInt(*this, properties::maxHeight, m_maxSize.y);
    // A fixed width or height overrides both limits on its axis. For example, min-width 50 with
    // width 80 gives min and max 80.
    int fixed = 0;
    if (readInt(*this, properties::width, fixed))
        m_minSize.x = m_maxSize.x = fixed;
    if (readInt(*this, properties::height, fixed))
        m_minSize.y = m_maxSize.y = fixed;

    bool found = false;
    bool const after = getStyleProperty<bool>(properties::drawForeground, false, &found);
    if (found)
        setPaintAfterChildren(after);

    // A picture that is not stretched fixes the size along that axis.
    LazyPicture const picture = getStyleProperty<LazyPicture>(properties::picture, LazyPicture());
    // The picture's fixed size overrides any width or height read above. For example, with
    // animation height 20, top and bottom margins 2 and 3, and pictureIncludesMargin false, the
    // min and max height are 25.
    if (UIA::Picture const* resolved = picture.resolve(1.0f)) {
        bool const includesMargin = getStyleProperty<bool>(properties::pictureIncludesMargin, false);
        if (!resolved->isVertResizable()) {
            int const height =
                resolved->getAnimationHeight() + (includesMargin ? 0 : m_margin.top + m_margin.bottom);
            m_minSize.y = m_maxSize.y = height;
        }
        if (!resolved->isHorzResizable()) {
            int const width = resolved->getAnimationWidth() + (includesMargin ? 0 : m_margin.left + m_margin.right);
            m_minSize.x = m_maxSize.x = width;
        }
    }

    // The current size is set again after the limits may have changed.
    setSize(m_size);

    GP::Point position;
    bool const hasX = readInt(*this, properties::x, position.x);
    bool const hasY = readInt(*this, properties::y, position.y);
    // Either coordinate alone is enough to place the widget and turn off alignment. A coordinate
    // not given keeps GP::Point's default.
    if (hasX || hasY) {
        setPos(position);
        setNoAlign(true);
    }

    // Starting from the current z-index, setZIndex is called only when a rule supplies one.
    int zIndex = m_zIndex;
    if (readInt(*this, properties::zIndex, zIndex))
        setZIndex(zIndex);
}

void Widget::forgetStyleCaches()
{
    if (StyleSheetManager* manager = StyleSheetManager::get())
        manager->forgetWidget(*this);
}

void Widget::releaseStyleCaches() noexcept
{
    // This is noexcept, unlike forgetStyleCaches, and ignores a missing manager.
    if (StyleSheetManager* manager = StyleSheetManager::get())
        manager->releaseWidget(*this);
}

StyleSheet* Pane::getStyleSheet() const
{
    // A pane's own stylesheet takes precedence over the manager's current one. With neither, the
    // result is null.
    if (m_styleSheet)
        return m_styleSheet;
    StyleSheetManager* manager = StyleSheetManager::get();
    return manager ? &manager->getCurrent() : nullptr;
}

void Pane::setStyleSheet(StyleSheet* styleSheet)
{
    // Setting the same sheet again neither marks the tree nor requests a realign.
    if (styleSheet == m_styleSheet)
        return;
    m_styleSheet = styleSheet;
    // Every widget under the root is marked, because what the stylesheets matched for it may now
    // differ.
    if (m_root)
        m_root->markStyleChangedSubtree();
    requestRealign();
}

ManagerContainer* Pane::getManagerContainer() const
{
    return ManagerContainer::get();
}

} // namespace BV::BWL
