// The widget tree: children, panes, flags, focus, timers and activation.

#include "BWL/Tree/Widget.h"

#include "BWL/Tree/Pane.h"

namespace BV::BWL {

Widget::Widget()
    : m_flags(kFlagActive | kFlagAncestorsActive | kFlagEnabled | kFlagAncestorsEnabled | kFlagStyleChanged)
{}

Widget::~Widget()
{
    // The children may outlive this widget (somebody else may hold them):
    // they lose their parent first, so that nothing moves the focus to a
    // widget that is going away.
    Children children;
    children.swap(m_children);
    m_childrenByZIndex.clear();
    for (auto const& child : children) {
        child->m_parent = nullptr;
        child->setPane(nullptr);
    }
    children.clear();
    if (m_pane)
        m_pane->onWidgetRemoved(*this);
    releaseStyleCaches();
}

// --- what widget types override -------------------------------------------------

bool Widget::isDormant() const
{
    return false;
}

void Widget::onCustomProcess(bool) {}

void Widget::onAlign() {}

void Widget::onPostPaintAlign() {}

void Widget::onShow(bool) {}

void Widget::onPaint(PaintContext&) {}

bool Widget::filterMouseEvent(bool, unsigned, UIA::MouseEventData*)
{
    return false;
}

bool Widget::filterDragDropRequestEvent(bool, unsigned, UIA::DragDropRequestEventData*)
{
    return false;
}

void Widget::onMouse(unsigned, UIA::MouseEventData*) {}

void Widget::onWheel(UIA::MouseWheelEventData* data)
{
    if (m_parent)
        m_parent->onWheel(data);
}

bool Widget::onKey(unsigned, UIA::KeyEventData*)
{
    return false;
}

void Widget::onTimer() {}

void Widget::onInput() {}

void Widget::onStyleSheetChanged()
{
    applyStyleSheet();
    m_needsAlign.store(1, std::memory_order_relaxed);
    setFlag(kFlagStyleChanged, false);
    // The new style may change the look as well.
    setInvalid(0);
}

void Widget::onChildsAligned() {}

void Widget::getOpaqueRegion(GP::Region&) const {}

int Widget::getInvalidRegion(GP::Region&, unsigned)
{
    return 0;
}

void Widget::sendMouse(unsigned id, UIA::MouseEventData* data)
{
    if (!onDragSourceMouse(id, data))
        onMouse(id, data);
}

// --- the tree ---------------------------------------------------------------------

void Widget::insertChildWidget(std::shared_ptr<Widget> const& childRef, std::string const& name)
{
    if (!childRef || childRef->isAncestorOf(*this))
        return;
    // A copy: childRef may be the old parent's own slot, which erasing empties.
    std::shared_ptr<Widget> const child = childRef;
    child->m_name = bv::symbol(name);
    if (child->m_parent)
        child->m_parent->eraseChild(*child);
    child->m_parent = this;
    // A subtree shares its pane, so the child's pane is the whole subtree's.
    bool const samePane = child->m_pane == m_pane;
    child->setPane(m_pane);
    // The ancestors changed: what selectors matched below the child may no
    // longer match. A new pane has already dropped the subtree's matches and
    // marked it for restyling in setPane.
    if (samePane) {
        child->markStyleChangedSubtree();
        child->forgetStyleCachesSubtree();
    }
    setInvalid(0);
    setAlign();
    m_children.push_back(child);
    m_childrenByZIndex.clear();
    addPostAlignDescendants(child->postAlignWeight());
}

Widget::Children::iterator Widget::eraseChild(Children::const_iterator position)
{
    std::size_t const index = static_cast<std::size_t>(position - m_children.cbegin());
    if (index >= m_children.size())
        return m_children.end();
    detachChildAt(index);
    return m_children.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_children.size()));
}

bool Widget::eraseChild(Widget const& child)
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == &child) {
            detachChildAt(i);
            return true;
        }
    }
    return false;
}

void Widget::detachChildAt(std::size_t index)
{
    // Kept alive until the pane and the child's handlers are done with it.
    std::shared_ptr<Widget> const child = m_children[index];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_childrenByZIndex.clear();
    addPostAlignDescendants(-child->postAlignWeight());
    child->setPane(nullptr);
    child->m_parent = nullptr;
    setInvalid(0);
    setAlign();
}

void Widget::clearChildren()
{
    Children children;
    children.swap(m_children);
    m_childrenByZIndex.clear();
    addPostAlignDescendants(-m_postAlignDescendants);
    for (auto const& child : children) {
        child->setPane(nullptr);
        child->m_parent = nullptr;
    }
    setInvalid(0);
    setAlign();
}

void Widget::addPostAlignDescendants(int delta) noexcept
{
    if (delta == 0)
        return;
    for (Widget* w = this; w; w = w->m_parent)
        w->m_postAlignDescendants += delta;
}

Widget::Children const& Widget::getChildrenByZIndex()
{
    recreateChildrenByZIndexCollection();
    return m_childrenByZIndex;
}

void Widget::recreateChildrenByZIndexCollection()
{
    if (m_childrenByZIndex.size() == m_children.size())
        return;
    m_childrenByZIndex = m_children;
    std::stable_sort(m_childrenByZIndex.begin(), m_childrenByZIndex.end(),
                     [](auto const& a, auto const& b) { return a->m_zIndex < b->m_zIndex; });
}

bool Widget::isAncestorOf(Widget const& w) const noexcept
{
    for (Widget const* p = &w; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

void Widget::setPane(Pane* pane)
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        std::shared_ptr<Widget> const child = m_children[i];
        child->setPane(pane);
    }
    if (m_pane == pane)
        return;
    // The pane may have been the widget's last owner (as its root).
    std::shared_ptr<Widget> const self = m_pane ? weak_from_this().lock() : nullptr;
    if (Pane* const old = m_pane) {
        setFlag(kFlagShown, false);
        onShow(false);
        old->onWidgetRemoved(*this);
    }
    m_pane = pane;
    // What the stylesheets matched was matched in the old place (another
    // pane may use another stylesheet, and the ancestors may differ): the
    // matches are dropped and the style is read again in the new pane.
    forgetStyleCaches();
    setStyleSheetChanged();
}

void Widget::paneDestroyed() noexcept
{
    m_pane = nullptr;
    for (auto const& child : m_children)
        child->paneDestroyed();
}

// --- names, styles and attributes ---------------------------------------------------

void Widget::setStyle(GP::CharSequence<char> const& style)
{
    m_style = bv::symbol(style.view());
    // Every stylesheet forgets: one the pane is not using now may be its
    // stylesheet again later.
    forgetStyleCachesSubtree();
    // Class selectors below may match differently now: read the styles again.
    markStyleChangedSubtree();
}

void Widget::styleDefault(char const* style)
{
    if (style)
        setStyle(style);
    if (m_minSize != GP::Point(18, 18))
        m_minSize = GP::Point(18, 18);
    setSize(m_size);
    setStyleSheetChanged();
    forgetStyleCaches();
}

bool Widget::setAttribute(bv::symbol name, std::string const& value)
{
    if (!m_attributes.setAttribute(name, value))
        return false;
    // Selectors of the descendants may test this widget's attributes too.
    markStyleChangedSubtree();
    return true;
}

void Widget::setStyleSheetChanged()
{
    setFlag(kFlagStyleChanged, true);
    if (m_pane)
        m_pane->requestRealign();
}

void Widget::markStyleChangedSubtree()
{
    setStyleSheetChanged();
    for (auto const& child : m_children)
        child->markStyleChangedSubtree();
}

void Widget::forgetStyleCachesSubtree()
{
    forgetStyleCaches();
    for (auto const& child : m_children)
        child->forgetStyleCachesSubtree();
}

// --- flags and states ---------------------------------------------------------------

bool Widget::parentChainActive() const noexcept
{
    return !m_parent || m_parent->hasFlags(kFlagActive | kFlagAncestorsActive);
}

void Widget::setActive(bool active)
{
    bool const ancestors = parentChainActive();
    bool const changed = isActive() != active || areAncestorsActive() != ancestors;
    setFlag(kFlagActive, active);
    setFlag(kFlagAncestorsActive, ancestors);
    if (changed)
        setParentAlign();
}

void Widget::setEnabled(bool enabled)
{
    if (enabled == isEnabled())
        return;
    setFlag(kFlagEnabled, enabled);
    setInvalid(0);
    setAlign();
}

void Widget::setCanOver(bool canOver)
{
    setFlag(kFlagCanOver, canOver);
    if (!canOver && m_pane && m_pane->getOverWidget() == this)
        m_pane->setOver(nullptr);
}

void Widget::setNoAlign(bool noAlign)
{
    if (noAlign == isNoAlign())
        return;
    setFlag(kFlagNoAlign, noAlign);
    setParentAlign();
}

void Widget::setPaintAfterChildren(bool after)
{
    if (after == paintsAfterChildren())
        return;
    setFlag(kFlagPaintAfterChildren, after);
    setInvalid(0);
}

void Widget::setWantsPostPaintAlign(bool wants)
{
    if (wants == wantsPostPaintAlign())
        return;
    setFlag(kFlagWantsPostPaintAlign, wants);
    if (m_parent)
        m_parent->addPostAlignDescendants(wants ? 1 : -1);
}

bool Widget::isOver() const noexcept
{
    return m_pane && m_pane->getOverWidget() == this;
}

bool Widget::isDown() const noexcept
{
    return m_pane && m_pane->getDownWidget() == this && m_pane->isButtonHeld(1);
}

bool Widget::isFocus() const noexcept
{
    return m_pane && m_pane->getFocusWidget() == this;
}

bool Widget::isInput() const noexcept
{
    return m_pane && m_pane->getInputWidget() == this;
}

void Widget::setFocus()
{
    if (!m_pane)
        return;
    std::shared_ptr<Widget> const self = shared_from_this();
    m_pane->setInput(nullptr);
    if (m_pane)
        m_pane->moveFocusTo(this);
}

void Widget::setTimer(int ticks)
{
    if (!m_pane) {
        m_pendingTimer = ticks > 0 ? ticks : 0;
        return;
    }
    m_pane->setTimer(*this, ticks);
}

float Widget::getBackingScaleFactor() const noexcept
{
    return m_pane ? m_pane->getBackingScaleFactor() : 1.0f;
}

// --- shown and hidden -----------------------------------------------------------------

void Widget::activate(Pane& pane, bool show, bool fromParent)
{
    if (m_pane != &pane) {
        m_pane = &pane;
        setFlag(kFlagStyleChanged, true);
        forgetStyleCaches();
    }
    if (fromParent)
        setFlag(kFlagAncestorsActive, show);
    else if (show)
        setFlag(kFlagAncestorsActive, parentChainActive());

    if (isShown() != show) {
        if (!show) {
            if (Widget* focus = pane.getFocusWidget(); focus && isAncestorOf(*focus)) {
                pane.setInput(nullptr);
                pane.killFocus();
            }
            // What the widget covered shows its parent again.
            if (m_parent)
                m_parent->addInvalidRect(getRectInParent());
            else
                setInvalid(0);
        } else {
            setInvalid(0);
        }
        setFlag(kFlagShown, show);
        onShow(show);
        onCustomProcess(show);
    }

    for (std::size_t i = 0; i < m_children.size(); ++i) {
        std::shared_ptr<Widget> const child = m_children[i];
        if (!show)
            child->activate(pane, false, true);
        else if (child->isActive())
            child->activate(pane, true, true);
    }
}

} // namespace BV::BWL
