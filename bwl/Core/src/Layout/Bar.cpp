/*
 * Lays out a Bar, whose visible children sit one after another along its length (x when
 * horizontal, y otherwise), with breadth as the other axis. Each align pass runs the optional
 * breadth function, sizes the flexible child to fill what the others leave, sums the children into
 * the length when length is automatic, and arranges the children through the base widget. The
 * alignment, spacing and flexible-index setters request a new align only when the value changes.
 * With automatic length, the bar ignores the sizes its parent arranges along its length.
 */
#include "BWL/Layout/Bar.h"

#include <algorithm>

namespace BV::BWL {

bv::symbol Bar::getClass() const
{
    static bv::symbol const s_name("Bar");
    return s_name;
}

void Bar::onAlign()
{
    if (m_breadthFunction)
        m_breadthFunction(*this);
    // The flexible child is sized before the sum is taken, so an automatic length includes its new
    // size.
    sizeFlexibleElement();
    if (m_lengthAuto)
        setLengthSum();
    arrangeChilds(m_alignment, m_spacing);
}

void Bar::onStyleSheetChanged()
{
    applySpacingStyle();
    Widget::onStyleSheetChanged();
    checkLayoutContradictions();
}

void Bar::onChildsAligned()
{
    WidgetTemplate<Bar>::onChildsAligned();
    // Children may have changed size while aligning, so the automatic length is summed again from
    // their final sizes.
    if (m_lengthAuto)
        setLengthSum();
}

void Bar::setArrangedWidth(int width)
{
    // With automatic length, the width the parent arranges would overwrite the computed length, so
    // it is dropped; the breadth is still taken.
    if (!(m_lengthAuto && isHorizontal()))
        Widget::setArrangedWidth(width);
}

void Bar::setArrangedHeight(int height)
{
    if (!(m_lengthAuto && !isHorizontal()))
        Widget::setArrangedHeight(height);
}

Bar& Bar::style(eWidgetAlignment alignment, char const* style)
{
    setAlignment(alignment);
    setPainter([](Bar const& bar, PaintContext& context) { bar.getDrawer().drawPanelItem(bar, context); });
    setInvalid(0);
    styleDefault(style);
    return *this;
}

void Bar::styleBreadthMax()
{
    m_breadthFunction = [](Bar& bar) { bar.setBreadthMax(); };
    setChildsAlignedHook([](Bar& bar) { bar.setBreadthMax(); });
    setAlign();
    // Choosing the maximum breadth turns automatic length off.
    m_lengthAuto = false;
}

void Bar::setBreadthMax()
{
    int breadth = 0;
    for (auto const& child : getChildren())
        if (child->isVisible())
            breadth = std::max(breadth, alongBreadth(*child));
    // Each visible child's extent across the bar includes its outer margins. For example, in a
    // horizontal bar with children 10 and 14 high, each with 2 of outer vertical margin, and a bar
    // margin of 4 vertically: 16 + 4 = 20.
    setBreadth(breadth + (isHorizontal() ? getMargin().vertical() : getMargin().horizontal()));
}

void Bar::styleLengthSum()
{
    m_lengthAuto = true;
    setAlign();
}

void Bar::setLengthSum()
{
    int length = 0;
    int arranged = 0;
    for (auto const& child : getChildren()) {
        if (isArranged(*child)) {
            length += alongLength(*child);
            ++arranged;
        }
    }
    // Spacing goes only between arranged children: three children of 20 with spacing 5 give 60 +
    // 10 = 70, before the bar's margin is added.
    if (arranged > 1)
        length += (arranged - 1) * m_spacing;
    setLength(length + (isHorizontal() ? getMargin().horizontal() : getMargin().vertical()));
}

void Bar::setAlignment(eWidgetAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    setAlign();
}

void Bar::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    setAlign();
}

void Bar::setFlexibleElement(int index)
{
    if (index == m_flexibleElement)
        return;
    m_flexibleElement = index;
    setAlign();
}

void Bar::sizeFlexibleElement()
{
    Children const& children = getChildren();
    // A negative or out-of-range index means there is no flexible child.
    if (m_flexibleElement < 0 || m_flexibleElement >= static_cast<int>(children.size()))
        return;
    Widget& flexible = *children[m_flexibleElement];
    if (!isArranged(flexible))
        return;
    bool const horizontal = isHorizontal();
    // The inner length loses each other arranged child's extent plus one spacing. For example: a
    // width of 200 with a horizontal margin of 10, two others of 50 and a spacing of 5 give 190 -
    // 110 = 80. The flexible child's own outer margin of 4 then leaves 76. A negative rest is
    // passed on, and setSize raises it to the child's minimum.
    int length = horizontal ? getSize().x - getMargin().horizontal() : getSize().y - getMargin().vertical();
    for (auto const& child : children)
        if (child.get() != &flexible && isArranged(*child))
            length -= alongLength(*child) + m_spacing;
    // Its own outer margins, without its current length.
    length -= alongLength(flexible) - (horizontal ? flexible.getSize().x : flexible.getSize().y);
    GP::Point const size = flexible.getSize();
    flexible.setSize(horizontal ? GP::Point(length, size.y) : GP::Point(size.x, length));
}

int Bar::alongLength(Widget const& child) const noexcept
{
    Margin const& outer = child.getOuterMargin();
    return isHorizontal() ? child.getSize().x + outer.horizontal() : child.getSize().y + outer.vertical();
}

int Bar::alongBreadth(Widget const& child) const noexcept
{
    Margin const& outer = child.getOuterMargin();
    return isHorizontal() ? child.getSize().y + outer.vertical() : child.getSize().x + outer.horizontal();
}

void Bar::setLength(int length)
{
    GP::Point const size = getSize();
    setSize(isHorizontal() ? GP::Point(length, size.y) : GP::Point(size.x, length));
}

void Bar::setBreadth(int breadth)
{
    GP::Point const size = getSize();
    setSize(isHorizontal() ? GP::Point(size.x, breadth) : GP::Point(breadth, size.y));
}

} // namespace BV::BWL
