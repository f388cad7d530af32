// A widget's geometry and the layout pass: sizes within their limits,
// positions relative to the parent's inner box, window positions and clip
// rectangles, and the arrangement of children one after the other.

#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"

#include <algorithm>

namespace BV::BWL {

namespace {

// An empty intersection is the rectangle (0,0,0,0).
GP::Rect intersectOrEmpty(GP::Rect const& a, GP::Rect const& b)
{
    // Empty inputs, and every empty intersection, become the same rectangle, so comparing with
    // m_clip in updateClipRect treats all empty clips as equal.
    if (a.isEmpty() || b.isEmpty())
        return {};
    GP::Rect const r = a.intersection(b);
    return r.isEmpty() ? GP::Rect() : r;
}

} // namespace

GP::Rect Widget::getInnerRect() const noexcept
{
    // The window rectangle shrunk by the widget's own margin. For example, window position
    // (10,20), size (100,50) and margin 5 on every side give (15,25,105,65).
    return {m_windowPos.x + m_margin.left, m_windowPos.y + m_margin.top,
            m_windowPos.x + m_size.x - m_margin.right, m_windowPos.y + m_size.y - m_margin.bottom};
}

GP::Rect Widget::getChildrenClip() const noexcept
{
    return intersectOrEmpty(m_clip, getInnerRect());
}

GP::Rect Widget::getRectInParent() const noexcept
{
    // m_pos counts from the parent's inner box, so the parent's left and top margins are added to
    // reach parent coordinates.
    GP::Point const origin =
        m_parent ? GP::Point(m_parent->m_margin.left, m_parent->m_margin.top) : GP::Point();
    return GP::Rect::fromPosSize(origin + m_pos, m_size);
}

GP::Point Widget::constrainSize(GP::Point size) const noexcept
{
    // The minimum is applied first, then a nonzero maximum, so a maximum below the minimum wins:
    // with min 50 and max 40, a request of 30 becomes 50, then 40.
    size.x = std::max(m_minSize.x, size.x);
    if (m_maxSize.x > 0 && m_maxSize.x < size.x)
        size.x = m_maxSize.x;
    size.y = std::max(m_minSize.y, size.y);
    if (m_maxSize.y > 0 && m_maxSize.y < size.y)
        size.y = m_maxSize.y;
    return size;
}

void Widget::setSize(GP::Point const& requested)
{
    GP::Point const size = constrainSize(requested);
    // A request that constrains to the current size changes nothing and triggers no align.
    if (size == m_size)
        return;
    // The old rectangle is taken before the size changes, so the area the widget covered can be
    // repainted.
    GP::Rect const old = getRectInParent();
    m_size = size;
    // A laid-out widget asks its parent to lay it out again. A widget with no align only repaints
    // its old area in the parent and realigns itself.
    if (!isNoAlign()) {
        setParentAlign();
    } else {
        if (m_parent)
            m_parent->addInvalidRect(old);
        setAlign();
    }
}

void Widget::setPos(GP::Point const& position)
{
    if (position == m_pos)
        return;
    // The area the widget leaves is invalidated before the position moves.
    if (m_parent)
        m_parent->addInvalidRect(getRectInParent());
    m_pos = position;
    setAlign();
}

void Widget::setMargin(Margin const& margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    setAlign();
}

void Widget::setOuterMargin(Margin const& margin)
{
    if (margin == m_outerMargin)
        return;
    m_outerMargin = margin;
    setParentAlign();
}

void Widget::setZIndex(int zIndex)
{
    if (zIndex == m_zIndex)
        return;
    m_zIndex = zIndex;
    if (m_parent) {
        // Clearing the parent's z-index list and invalidating the parent makes the new order take
        // effect in its next align and paint.
        m_parent->m_childrenByZIndex.clear();
        m_parent->setInvalid(0);
        m_parent->setAlign();
    }
}

void Widget::setArrangedWidth(int width)
{
    setSize(GP::Point(width, m_size.y));
}

void Widget::setArrangedHeight(int height)
{
    setSize(GP::Point(m_size.x, height));
}

void Widget::setAlign()
{
    // The flag is atomic. align exchanges it back to 0 before onAlign, so a request made during
    // onAlign stays set for the next pass.
    m_needsAlign.store(1, std::memory_order_relaxed);
    if (Pane* pane = m_pane)
        pane->requestRealign();
}

void Widget::setParentAlign()
{
    if (m_parent)
        m_parent->setAlign();
    setAlign();
}

void Widget::align(Pane& pane, GP::Rect const& clip, GP::Region& invalid)
{
    // An inactive widget that is still shown, or belongs to another pane, passes the focus it
    // holds within itself to its parent and is deactivated. Its children are not visited.
    if (!isActive()) {
        if (isShown() || m_pane != &pane) {
            if (Widget* focus = pane.getFocusWidget(); focus && isAncestorOf(*focus) && m_parent)
                m_parent->setFocus();
            activate(pane, false, false);
        }
        return;
    }
    if (!isShown())
        activate(pane, true, false);
    if (m_parent)
        setFlag(kFlagAncestorsEnabled, m_parent->isEnabled());
    if (isStyleSheetChanged())
        onStyleSheetChanged();
    recreateChildrenByZIndexCollection();

    bool const needed = m_needsAlign.exchange(0, std::memory_order_relaxed) != 0;
    // The clip is recomputed when this widget needs aligning or its parent's clip changed in this
    // pass. Only the widget's own change adds to the invalid region. The flag set here tells the
    // children, and it is cleared only after they are aligned.
    if (needed || (m_parent && m_parent->hasFlag(kFlagClipChanged))) {
        updateClipRect(clip, invalid, needed);
        setFlag(kFlagClipChanged | kFlagPostPaintAlignPending, true);
    }
    // A timer requested before the widget had a pane is started now that the pane is known.
    if (m_pendingTimer > 0) {
        pane.setTimer(*this, m_pendingTimer);
        m_pendingTimer = 0;
    }
    // onAlign runs after the clip is updated and before the children, so they align with the
    // positions it sets.
    if (needed)
        onAlign();
    alignChildren(pane, invalid);
    onChildsAligned();
    setFlag(kFlagClipChanged, false);
}

void Widget::alignChildren(Pane& pane, GP::Region& invalid)
{
    // Handlers may add or remove children meanwhile: each child is held
    // while it is aligned, and the list is read again after each.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        std::shared_ptr<Widget> const child = m_children[i];
        child->align(pane, getChildrenClip(), invalid);
    }
}

void Widget::updateClipRect(GP::Rect const& clip, GP::Region& invalid, bool addToRegion)
{
    // The window position is the parent's window position, plus the parent's left and top margins,
    // plus this widget's position; a root sits at (0,0).
    m_windowPos =
        m_parent ? m_parent->m_windowPos + GP::Point(m_parent->m_margin.left, m_parent->m_margin.top) + m_pos
                 : GP::Point();
    GP::Rect clipped;
    // A widget with zero width or height gets an empty clip.
    if (m_size.x > 0 && m_size.y > 0)
        clipped = intersectOrEmpty(getWindowRect(), clip);
    if (clipped == m_clip)
        return;
    if (addToRegion) {
        // Both the old and the new clip are invalidated, so the vacated area and the newly covered
        // area are both repainted.
        invalid.addFast(m_clip);
        invalid.addFast(clipped);
    }
    m_clip = clipped;
}

void Widget::updateClipRectFromParent()
{
    // With neither parent nor pane, the current clip is kept. The region is discarded because
    // nothing is added to it.
    GP::Rect clip = m_clip;
    if (m_parent)
        clip = m_parent->getChildrenClip();
    else if (m_pane)
        clip = GP::Rect::fromPosSize(GP::Point(), m_pane->getSize());
    GP::Region unused;
    updateClipRect(clip, unused, false);
}

void Widget::arrangeChilds(eWidgetAlignment alignment, int spacing)
{
    int const innerWidth = m_size.x - m_margin.horizontal();
    int const innerHeight = m_size.y - m_margin.vertical();
    int offset = 0;
    // kAlignLeft and kAlignTop place children backwards from the far inner edge, which starts at
    // the inner width or the inner height.
    int edge = alignment == kAlignLeft ? innerWidth : innerHeight;
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        std::shared_ptr<Widget> const child = m_children[i];
        if (!child->isVisible() || child->isNoAlign())
            continue;
        Margin const& outer = child->m_outerMargin;
        switch (alignment) {
        case kAlignRight:
            // Children go from the inner left edge rightwards, each stretched to the inner height
            // minus its outer margins. The offset reads the size after setArrangedHeight, which
            // may have been constrained. For example, spacing 4 and a child 30 wide with outer
            // margins of 2 give x = 2 and a next offset of 0 + 4 + 30 + 4 = 38.
            child->setPos(GP::Point(offset + outer.left, outer.top));
            child->setArrangedHeight(innerHeight - outer.vertical());
            offset += spacing + child->m_size.x + outer.horizontal();
            break;
        case kAlignBottom:
            child->setPos(GP::Point(outer.left, offset + outer.top));
            child->setArrangedWidth(innerWidth - outer.horizontal());
            offset += spacing + child->m_size.y + outer.vertical();
            break;
        case kAlignLeft: {
            // With an inner width of 200, a child 30 wide and outer margins of 2: x = 200 - 2 - 30
            // = 168, and the next edge is 168 - 2 - 4 = 162 with spacing 4.
            int const x = edge - outer.right - child->m_size.x;
            child->setPos(GP::Point(x, outer.top));
            child->setArrangedHeight(innerHeight - outer.vertical());
            edge = x - outer.left - spacing;
            break;
        }
        case kAlignTop: {
            int const y = edge - outer.bottom - child->m_size.y;
            child->setPos(GP::Point(outer.left, y));
            child->setArrangedWidth(innerWidth - outer.horizontal());
            edge = y - outer.top - spacing;
            break;
        }
        // Centre alignment places no child here; it returns at the first child to be laid out.
        case kAlignCenter:
            return;
        }
    }
}

} // namespace BV::BWL
