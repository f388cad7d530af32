#pragma once
// The arranging container: a Bar stacks its arranged children (effectively
// visible, not no-align) in one of four directions, with spacing between
// them and each child's outer margins around it. Along the bar's length each
// child keeps its own size; across it (the breadth) each child fills the
// bar's inner box.
//
// A bar can take its breadth from its children (styleBreadthMax) and its
// length too (styleLengthSum); one child can be made flexible, taking the
// length the others leave.

#include "BWL/Paint/PanelDrawer.h"
#include "BWL/Tree/WidgetTemplate.h"

#include <functional>

namespace BV::BWL {

class Bar : public WidgetTemplate<Bar>
{
public:
    using BreadthFunction = std::function<void(Bar&)>;

    bv::symbol getClass() const override;
    // The breadth function, then the flexible element, then the arrangement.
    void onAlign() override;
    // The spacing, then the widget's style, then the layout contradictions.
    void onStyleSheetChanged() override;
    // The template's hook, then the length of a length-auto bar.
    void onChildsAligned() override;
    // A length-auto bar keeps its length.
    void setArrangedWidth(int width) override;
    void setArrangedHeight(int height) override;

    // Sets the direction (a change asks for a new layout), installs the bar's
    // painter (the background panel and the dye mask over the whole bar),
    // repaints and takes the style class with the widget's defaults.
    Bar& style(eWidgetAlignment alignment, char const* style);
    // The breadth follows the widest (or highest) child, at the start of every
    // arrangement and again after the children were aligned.
    void styleBreadthMax();
    void setBreadthMax();
    // The length is the sum of the arranged children's lengths, their outer
    // margins, the spacings between them and the bar's own margins.
    void styleLengthSum();
    void setLengthSum();

    eWidgetAlignment getAlignment() const noexcept { return m_alignment; }
    void setAlignment(eWidgetAlignment alignment);
    bool isHorizontal() const noexcept { return isHorizontalAlignment(m_alignment); }
    int getSpacing() const noexcept { return m_spacing; }
    void setSpacing(int spacing);
    // The index (among all children) of the child that takes the remaining
    // length; -1 for none.
    int getFlexibleElement() const noexcept { return m_flexibleElement; }
    void setFlexibleElement(int index);
    bool hasBreadthFunction() const noexcept { return static_cast<bool>(m_breadthFunction); }
    bool isLengthAuto() const noexcept { return m_lengthAuto; }
    PanelDrawer& getDrawer() noexcept { return m_drawer; }
    PanelDrawer const& getDrawer() const noexcept { return m_drawer; }

protected:
    // --- the stylesheet's side (src/Layout/BarStyle.cpp) ----------------------
    // Reads "spacing" (kept when not given).
    void applySpacingStyle();
    // Reports layouts that the stylesheet and the bar both fix.
    void checkLayoutContradictions();

private:
    bool isArranged(Widget const& child) const noexcept { return child.isVisible() && !child.isNoAlign(); }
    void sizeFlexibleElement();
    // A child's size with its outer margins, along the bar and across it.
    int alongLength(Widget const& child) const noexcept;
    int alongBreadth(Widget const& child) const noexcept;
    // Sets the size along the length or the breadth axis, keeping the other.
    void setLength(int length);
    void setBreadth(int breadth);

    eWidgetAlignment m_alignment = kAlignBottom;
    int m_spacing = 0;
    int m_flexibleElement = -1;
    BreadthFunction m_breadthFunction;
    bool m_lengthAuto = false;
    PanelDrawer m_drawer;
};

} // namespace BV::BWL
