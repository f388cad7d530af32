#pragma once
// A widget: one node of the tree that a pane owns. A widget owns its children
// through shared pointers, keeps its geometry (position relative to the
// parent's inner box, size, limits, margins, clip rectangle), the state flags
// and pseudo-states that stylesheets select on, its name, style class and
// attributes, and the invalid aspects that tell painting what to redraw.
//
// Widgets are always held by shared_ptr: operations that must keep a widget
// alive while they run (focus changes, mouse targeting, timers) take a strong
// reference from the widget itself.
//
// The members are implemented by topic: the tree, flags, focus and timers in
// src/Tree/Widget.cpp, invalidation in src/Tree/WidgetInvalidation.cpp, the
// stylesheet's side in src/Tree/WidgetStyle.cpp, geometry and the layout pass
// in src/Layout/WidgetLayout.cpp, painting in src/Paint/WidgetPaint.cpp.

#include "BWL/Layout/Margin.h"
#include "BWL/Layout/WidgetAlignment.h"
#include "BWL/Tree/AttributesMap.h"
#include "BWL/Tree/DragDrop.h"
#include "GP/CharSequence.h"
#include "GP/Point.h"
#include "GP/Rect.h"
#include "GP/Region.h"
#include "UIA/InputEvents.h"
#include "bv/symbol.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BV::UIA {
class Font;
}

namespace BV::BWL {

class Canvas;
class Pane;
class PaintContext;

class Widget : public DragDropEventTarget, public DragDropSource, public std::enable_shared_from_this<Widget>
{
public:
    using Children = std::vector<std::shared_ptr<Widget>>;
    // Decides, for a point in widget-local coordinates that no child takes,
    // whether the point belongs to the widget.
    using HitTest = std::function<bool(GP::Point const&)>;

    // The mouse codes a pane sends to onMouse, always with the position in
    // the receiving widget's coordinates. The button codes add the button
    // index b (0 to 4; the primary button is 1, the secondary 2, the middle 4).
    enum : unsigned
    {
        kMouseMoved = 1002,
        kMouseEntered = 1004,
        kMouseLeft = 1005,
        kMouseRelativeMove = 1006,
        kMousePressed = 100001,
        kMouseReleased = 100007,
        kMouseClicked = 100013,
        kMouseDoubleClicked = 100019,
        kMouseDragged = 100025,
    };
    static constexpr int kMouseButtonCount = 5;

    Widget();
    // Clears the children and releases everything the stylesheets cached for
    // the widget.
    ~Widget() override;
    Widget(Widget const&) = delete;
    Widget& operator=(Widget const&) = delete;

    // --- what widget types override ------------------------------------------
    // The type name stylesheets select on ("Bar", "Label", "Button", ...).
    virtual bv::symbol getClass() const = 0;
    // The stylesheet state "dormant".
    virtual bool isDormant() const;
    // Called with the new shown state when the widget is shown or hidden,
    // after onShow.
    virtual void onCustomProcess(bool shown);
    // Called by layout after the clip rectangle was recomputed in a pass in
    // which the widget needed alignment (a Bar arranges its children here).
    virtual void onAlign();
    virtual void onPostPaintAlign();
    virtual void onShow(bool shown);
    // Draws the widget in its own coordinates.
    virtual void onPaint(PaintContext& context);
    // Asked first while the pane looks for the target of a mouse event
    // (position in pane coordinates); true makes this widget the target and
    // ends the search.
    virtual bool filterMouseEvent(bool inside, unsigned id, UIA::MouseEventData* data);
    virtual bool filterDragDropRequestEvent(bool inside, unsigned id, UIA::DragDropRequestEventData* data);
    virtual void onMouse(unsigned id, UIA::MouseEventData* data);
    // data->delta is the number of whole wheel steps. By default the parent
    // gets the wheel.
    virtual void onWheel(UIA::MouseWheelEventData* data);
    // Identifiers 1100 to 1199; only 1100 (key down) and 1101 (key up) carry
    // a KeyEventData, the others their own record. True when handled.
    virtual bool onKey(unsigned id, UIA::KeyEventData* data);
    virtual void onTimer();
    // The widget gained or lost the input state.
    virtual void onInput();
    // Re-reads the style before the next layout.
    virtual void onStyleSheetChanged();
    // Called after all children were aligned, in every layout pass that
    // reaches the widget.
    virtual void onChildsAligned();
    // Set one axis of the size as an arranging parent asks (through setSize).
    virtual void setArrangedWidth(int width);
    virtual void setArrangedHeight(int height);
    // The part of the widget that paints every pixel opaquely (painting).
    virtual void getOpaqueRegion(GP::Region& region) const;
    // What must be repainted for the given invalid aspects: 0 the whole
    // widget (or nothing without aspects), 1 the whole widget, 2 the region
    // filled in in widget coordinates.
    virtual int getInvalidRegion(GP::Region& region, unsigned aspects);

    // --- the tree ---------------------------------------------------------------
    // Appends child under the given name; a child that has a parent is first
    // erased from it. A null child, this widget itself or one of its
    // ancestors is refused.
    void insertChildWidget(std::shared_ptr<Widget> const& child, std::string const& name);
    // Removes one child; answers the position after it.
    Children::iterator eraseChild(Children::const_iterator position);
    // Removes the child when it is one of this widget's; false otherwise.
    bool eraseChild(Widget const& child);
    void clearChildren();
    Widget* getParent() const noexcept { return m_parent; }
    Children const& getChildren() const noexcept { return m_children; }
    // The children sorted by z-index (stable: equal indexes keep insertion
    // order), rebuilt when the children changed.
    Children const& getChildrenByZIndex();
    void recreateChildrenByZIndexCollection();
    // True when this widget is w or lies above it in the tree.
    bool isAncestorOf(Widget const& w) const noexcept;

    // The pane whose tree holds the widget (null while detached). setPane
    // runs over the subtree; a widget leaving a pane is hidden and the pane
    // forgets it.
    Pane* getPane() const noexcept { return m_pane; }
    void setPane(Pane* pane);
    // The pane goes away: forgets it in the whole subtree, telling nobody.
    void paneDestroyed() noexcept;

    // --- names, styles and attributes -----------------------------------------
    bv::symbol getName() const noexcept { return m_name; }
    bv::symbol getStyle() const noexcept { return m_style; }
    void setStyle(GP::CharSequence<char> const& style);
    // Sets the style (when one is given), the minimum size of 18 by 18 and
    // asks for the style to be read again.
    void styleDefault(char const* style);
    // Marks the widget for restyling when the value really changed.
    bool setAttribute(bv::symbol name, std::string const& value);
    std::string const* getAttribute(bv::symbol name) const { return m_attributes.getAttribute(name); }
    AttributesMap const& getAttributes() const noexcept { return m_attributes; }
    // The style must be read again before the next layout.
    void setStyleSheetChanged();
    bool isStyleSheetChanged() const noexcept { return hasFlag(kFlagStyleChanged); }

    // The property of the pane's stylesheet that applies to the widget now
    // (attributes and states included), read as T: std::uint32_t,
    // std::int32_t, bool, std::string, UIA::Font const* or LazyPicture (see
    // Property::readAs). The fallback, with found false, without a pane, a
    // property or a value of that type.
    template<class T>
    T getStyleProperty(bv::symbol name, T const& fallback, bool* found = nullptr) const;
    // "font", or the default font.
    UIA::Font const* getFontProperty() const;

    // --- flags and states -------------------------------------------------------
    void setActive(bool active);
    bool isActive() const noexcept { return hasFlag(kFlagActive); }
    bool isShown() const noexcept { return hasFlag(kFlagShown); }
    bool areAncestorsActive() const noexcept { return hasFlag(kFlagAncestorsActive); }
    // Active with every ancestor active: painted, hit and ticked.
    bool isVisible() const noexcept { return hasFlags(kFlagActive | kFlagAncestorsActive); }
    void setEnabled(bool enabled);
    bool isEnabledFlag() const noexcept { return hasFlag(kFlagEnabled); }
    bool areAncestorsEnabled() const noexcept { return hasFlag(kFlagAncestorsEnabled); }
    // Enabled with every ancestor enabled: receives presses and keys.
    bool isEnabled() const noexcept { return hasFlags(kFlagEnabled | kFlagAncestorsEnabled); }
    bool isSelected() const noexcept { return hasFlag(kFlagSelected); }
    void setCanOver(bool canOver);
    bool canOver() const noexcept { return hasFlag(kFlagCanOver); }
    void setAcceptsFocus(bool accepts) noexcept { setFlag(kFlagAcceptsFocus, accepts); }
    bool acceptsFocus() const noexcept { return hasFlag(kFlagAcceptsFocus); }
    void setAcceptsInput(bool accepts) noexcept { setFlag(kFlagAcceptsInput, accepts); }
    bool acceptsInput() const noexcept { return hasFlag(kFlagAcceptsInput); }
    void setKeepsOverWhileDragging(bool keeps) noexcept { setFlag(kFlagKeepsOverWhileDragging, keeps); }
    bool keepsOverWhileDragging() const noexcept { return hasFlag(kFlagKeepsOverWhileDragging); }
    // Excluded from arrangement: placed by its own position.
    void setNoAlign(bool noAlign);
    bool isNoAlign() const noexcept { return hasFlag(kFlagNoAlign); }
    // Whether onPaint runs after the children instead of before them.
    void setPaintAfterChildren(bool after);
    bool paintsAfterChildren() const noexcept { return hasFlag(kFlagPaintAfterChildren); }
    // For widget types that need onPostPaintAlign.
    void setWantsPostPaintAlign(bool wants);
    bool wantsPostPaintAlign() const noexcept { return hasFlag(kFlagWantsPostPaintAlign); }
    int getPostPaintAlignDescendants() const noexcept { return m_postAlignDescendants; }

    // The pane names this widget as over widget, as down widget (while the
    // primary button is held), as focus widget, as input widget.
    bool isOver() const noexcept;
    bool isDown() const noexcept;
    bool isFocus() const noexcept;
    bool isInput() const noexcept;

    // Clears the pane's input widget and gives the key focus to the nearest
    // widget, this one or an ancestor, that accepts it.
    void setFocus();
    // A one-shot countdown of n toolkit ticks, then onTimer; n <= 0 stops a
    // running countdown. Without a pane the request waits for the widget's
    // next layout pass.
    void setTimer(int ticks);
    int getPendingTimer() const noexcept { return m_pendingTimer; }

    void setHitTest(HitTest hitTest) { m_hitTest = std::move(hitTest); }
    HitTest const& getHitTest() const noexcept { return m_hitTest; }
    // The pane's factor; 1.0 without a pane.
    float getBackingScaleFactor() const noexcept;

    // --- geometry and layout (src/Layout/WidgetLayout.cpp) ---------------------
    GP::Point getPos() const noexcept { return m_pos; }
    GP::Point getWindowPos() const noexcept { return m_windowPos; }
    GP::Point getSize() const noexcept { return m_size; }
    GP::Point getMinSize() const noexcept { return m_minSize; }
    GP::Point getMaxSize() const noexcept { return m_maxSize; }
    Margin const& getMargin() const noexcept { return m_margin; }
    Margin const& getOuterMargin() const noexcept { return m_outerMargin; }
    int getZIndex() const noexcept { return m_zIndex; }
    // The visible part of the widget in window coordinates.
    GP::Rect const& getClipRect() const noexcept { return m_clip; }
    // The widget's rectangle in window coordinates.
    GP::Rect getWindowRect() const noexcept { return GP::Rect::fromPosSize(m_windowPos, m_size); }
    // The rectangle shrunk by the margins, in window coordinates.
    GP::Rect getInnerRect() const noexcept;
    // The clip the children get: the clip within the inner box, or (0,0,0,0).
    GP::Rect getChildrenClip() const noexcept;

    // The size within the limits (a positive maximum wins over the minimum).
    void setSize(GP::Point const& size);
    void setPos(GP::Point const& position);
    void setMargin(Margin const& margin);
    void setOuterMargin(Margin const& margin);
    // Limits of the size; a maximum of 0 or less means unlimited. They take
    // effect with the next setSize.
    void setMinSize(GP::Point const& size) noexcept { m_minSize = size; }
    void setMaxSize(GP::Point const& size) noexcept { m_maxSize = size; }
    // The order among siblings; a change makes the parent re-sort.
    void setZIndex(int zIndex);
    GP::Point constrainSize(GP::Point size) const noexcept;

    // Marks the widget for the next layout pass and asks the pane for one.
    void setAlign();
    // The same for the parent and for the widget.
    void setParentAlign();
    bool needsAlign() const noexcept { return m_needsAlign.load(std::memory_order_relaxed) != 0; }

    // One layout pass over the widget and its subtree.
    void align(Pane& pane, GP::Rect const& clip, GP::Region& invalid);
    void updateClipRect(GP::Rect const& clip, GP::Region& invalid, bool addToRegion);
    void updateClipRectFromParent();
    // Places the arranged children one after the other in the given direction.
    void arrangeChilds(eWidgetAlignment alignment, int spacing);

    // --- invalidation (src/Tree/WidgetInvalidation.cpp) -------------------------
    // Marks aspects for repaint (0 means all) and asks the pane for a repaint.
    // May be called from any thread.
    void setInvalid(unsigned aspects = 0);
    unsigned getInvalidAspects() const noexcept { return m_invalidAspects.load(std::memory_order_relaxed); }
    // Adds a rectangle in this widget's coordinates (from its top-left corner,
    // margins included) to its own invalid region.
    void addInvalidRect(GP::Rect const& rect);
    GP::Region const& getOwnInvalidRegion() const noexcept { return m_invalidRegion; }
    GP::Region& getOpaqueChildrenRegion() noexcept { return m_opaqueChildrenRegion; }
    // Turns the pending invalidation of the subtree into one region in window
    // coordinates and clears it.
    void collectInvalidRegions(GP::Region& region);
    // Drops the pending invalidation of the subtree.
    void resetInvalidRegions();
    // Runs onPostPaintAlign where layout left it pending.
    void postPaintAlign();

    // --- painting (src/Paint/WidgetPaint.cpp) ------------------------------------
    // Paints the widget and the subtree where they meet the region (window
    // coordinates): onPaint in widget coordinates before the children, or
    // after them; children entirely outside the region are skipped.
    void paint(Canvas& canvas, GP::Region const& region);

    // --- shown and hidden --------------------------------------------------------
    // Shows or hides the widget and its subtree (layout calls it).
    void activate(Pane& pane, bool show, bool fromParent);

    // Sends a widget mouse code: the drag source part sees it first.
    void sendMouse(unsigned id, UIA::MouseEventData* data);

protected:
    enum eFlag : std::uint64_t
    {
        kFlagActive = 1u << 0,
        kFlagShown = 1u << 1,
        kFlagAncestorsActive = 1u << 2,
        kFlagEnabled = 1u << 3,
        kFlagAncestorsEnabled = 1u << 4,
        kFlagSelected = 1u << 5,
        kFlagCanOver = 1u << 6,
        kFlagAcceptsFocus = 1u << 7,
        kFlagKeepsOverWhileDragging = 1u << 8,
        kFlagAcceptsInput = 1u << 9,
        kFlagNoAlign = 1u << 10,
        kFlagPaintAfterChildren = 1u << 11,
        kFlagClipChanged = 1u << 12,
        kFlagStyleChanged = 1u << 13,
        kFlagWantsPostPaintAlign = 1u << 14,
        kFlagPostPaintAlignPending = 1u << 15,
    };
    bool hasFlag(std::uint64_t flag) const noexcept { return (m_flags & flag) != 0; }
    bool hasFlags(std::uint64_t flags) const noexcept { return (m_flags & flags) == flags; }
    void setFlag(std::uint64_t flag, bool on) noexcept
    {
        m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
    }

    // --- the stylesheet's side (src/Tree/WidgetStyle.cpp) ------------------------
    // Reads the style properties that shape the widget (drawing cache,
    // margins, limits, paint order, picture size, position, z-index) and
    // applies them through the geometry setters above.
    void applyStyleSheet();
    // Every stylesheet's property cache forgets this widget.
    void forgetStyleCaches();
    // The widget goes away: every stylesheet's property cache and the
    // widget's drawing cache are released.
    void releaseStyleCaches() noexcept;

private:
    friend class Pane;

    void markStyleChangedSubtree();
    void forgetStyleCachesSubtree();
    // Adds delta to the post-align count of this widget and its ancestors.
    void addPostAlignDescendants(int delta) noexcept;
    int postAlignWeight() const noexcept { return (wantsPostPaintAlign() ? 1 : 0) + m_postAlignDescendants; }
    // The rectangle in the parent's coordinates (margins included).
    GP::Rect getRectInParent() const noexcept;
    // Removes the child at index: the shared part of eraseChild.
    void detachChildAt(std::size_t index);
    bool parentChainActive() const noexcept;
    void alignChildren(Pane& pane, GP::Region& invalid);

    Widget* m_parent = nullptr;
    Children m_children;
    Children m_childrenByZIndex;
    Pane* m_pane = nullptr;
    bv::symbol m_name;
    bv::symbol m_style;
    AttributesMap m_attributes;
    GP::Point m_pos;
    GP::Point m_windowPos;
    GP::Point m_size;
    GP::Point m_minSize;
    GP::Point m_maxSize;
    Margin m_margin;
    Margin m_outerMargin;
    int m_zIndex = 0;
    GP::Rect m_clip;
    int m_pendingTimer = 0;
    std::uint64_t m_flags;
    std::atomic<std::uint32_t> m_invalidAspects{0};
    // A new widget has never been laid out.
    std::atomic<std::uint8_t> m_needsAlign{1};
    GP::Region m_invalidRegion;
    GP::Region m_opaqueChildrenRegion;
    HitTest m_hitTest;
    int m_postAlignDescendants = 0;
};

} // namespace BV::BWL
