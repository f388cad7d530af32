// What must be repainted: a widget's invalid aspects and its own invalid
// region (the old rectangles of children that moved, resized or hid), turned
// into one region in window coordinates before painting.

#include "BWL/Tree/Widget.h"

#include "BWL/Tree/Pane.h"

namespace BV::BWL {

void Widget::setInvalid(unsigned aspects)
{
    // Zero means every aspect. The bits build up until collectInvalidRegions takes them.
    m_invalidAspects.fetch_or(aspects ? aspects : ~0u, std::memory_order_relaxed);
    if (Pane* pane = m_pane)
        pane->requestRepaint();
}

void Widget::addInvalidRect(GP::Rect const& rect)
{
    if (rect.isEmpty())
        return;
    // Rectangles are in the widget's own coordinates and stay there until they are collected.
    m_invalidRegion.addFast(rect);
    if (m_pane)
        m_pane->requestRepaint();
}

void Widget::collectInvalidRegions(GP::Region& region)
{
    unsigned const aspects = m_invalidAspects.exchange(0, std::memory_order_relaxed);
    GP::Region local;
    int const answer = getInvalidRegion(local, aspects);
    // getInvalidRegion answers 1 for the whole widget and 2 for its own local region. An answer of
    // 0 means the whole widget if any aspect is set, and the stored rectangles otherwise.
    bool const whole = answer == 1 || (answer == 0 && aspects != 0);
    if (whole) {
        region.addFast(getWindowRect());
    } else if (answer == 2) {
        local.moveBy(m_windowPos.x, m_windowPos.y);
        GP::Region::add(region, region, local);
    } else if (answer == 0 && !m_invalidRegion.isEmpty()) {
        // The stored region is moved in place to window coordinates. This is safe because it is
        // cleared right after.
        m_invalidRegion.moveBy(m_windowPos.x, m_windowPos.y);
        GP::Region::add(region, region, m_invalidRegion);
    }
    m_invalidRegion.clear();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Widget& child = *m_children[i];
        // A child that is neither active nor shown has nothing painted, so it is skipped.
        if (!child.isActive() && !child.isShown())
            continue;
        // Repainting the whole widget repaints its subtree too.
        if (whole)
            child.resetInvalidRegions();
        else
            child.collectInvalidRegions(region);
    }
}

void Widget::resetInvalidRegions()
{
    m_invalidAspects.store(0, std::memory_order_relaxed);
    m_invalidRegion.clear();
    for (auto const& child : m_children)
        if (child->isActive() || child->isShown())
            child->resetInvalidRegions();
}

// A pending onPostPaintAlign runs only on a visible widget. The walk goes deeper only while
// m_postAlignDescendants counts widgets below that want it.
void Widget::postPaintAlign()
{
    if (isVisible() && hasFlag(kFlagPostPaintAlignPending)) {
        setFlag(kFlagPostPaintAlignPending, false);
        onPostPaintAlign();
    }
    if (m_postAlignDescendants <= 0)
        return;
    recreateChildrenByZIndexCollection();
    // A copy, because onPostPaintAlign may change the children.
    Children const children = m_childrenByZIndex;
    for (auto const& child : children)
        child->postPaintAlign();
}

} // namespace BV::BWL
