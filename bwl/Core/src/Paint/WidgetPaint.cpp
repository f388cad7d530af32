// Painting the tree: the pane clears the region and paints the root and its
// overlays; each widget paints itself in its own coordinates, before or
// after its children, and skips children the region does not reach.

#include "BWL/Paint/Canvas.h"
#include "BWL/Paint/PaintContext.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"

namespace BV::BWL {

namespace {

bool reaches(GP::Region const& region, GP::Rect const& clip) noexcept
{
    return region.testRect(clip) != GP::Region::eOutside;
}

// onPaint with the canvas origin at the widget's window position.
void paintSelf(Widget& widget, Canvas& canvas, PaintContext& context)
{
    canvas.setOrigin(widget.getWindowPos());
    widget.onPaint(context);
    canvas.resetClip();
    canvas.resetOrigin();
}

} // namespace

void Widget::paint(Canvas& canvas, GP::Region const& region)
{
    if (m_clip.isEmpty() || !isVisible())
        return;
    PaintContext context(canvas, region, m_clip);
    bool const after = paintsAfterChildren();
    if (!after)
        paintSelf(*this, canvas, context);
    recreateChildrenByZIndexCollection();
    // Painting does not change the tree; the list is read by index all the
    // same, so that a faulty handler cannot invalidate an iterator.
    for (std::size_t i = 0; i < m_childrenByZIndex.size(); ++i) {
        std::shared_ptr<Widget> const child = m_childrenByZIndex[i];
        if (reaches(region, child->m_clip))
            child->paint(canvas, region);
    }
    if (after) {
        context.setMode(PaintContext::kModeForeground);
        paintSelf(*this, canvas, context);
    }
}

void Pane::paint(Canvas& canvas, GP::Region const& region, ePaintMode mode)
{
    if (!m_root)
        return;
    m_backingScaleFactor = canvas.getBackingScaleFactor();
    std::shared_ptr<Widget> const root = m_root;
    if (region.isEmpty())
        paintRegion(mode, GP::Region(GP::Rect::fromPosSize(GP::Point(), root->getSize())), canvas);
    else
        paintRegion(mode, region, canvas);
    root->postPaintAlign();
}

void Pane::paintRegion(ePaintMode mode, GP::Region const& region, Canvas& canvas)
{
    if (!m_root)
        return;
    std::shared_ptr<Widget> const root = m_root;
    GP::Rect const rootClip = root->getClipRect();
    canvas.resetClip();
    canvas.resetOrigin();
    if (mode != kPaintOverlays)
        for (GP::Region::const_intersector it(region, rootClip); !it.done(); it.next())
            canvas.setAreaColor(it.rect(), 0);
    if ((mode & kPaintTree) && reaches(region, rootClip))
        root->paint(canvas, region);
    if (mode & kPaintOverlays) {
        std::vector<std::shared_ptr<Widget>> const overlays = m_overlays;
        for (auto const& overlay : overlays)
            if (reaches(region, overlay->getClipRect()))
                overlay->paint(canvas, region);
    }
}

} // namespace BV::BWL
