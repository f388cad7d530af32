// The widget on its own and in a plain pane: the tree, attributes, z-order,
// post-paint-align counts, flags and activation, invalidation.

#include "TreeFixture.h"

using namespace bwltest;

namespace {

std::shared_ptr<Probe> probe(Log& log)
{
    return std::make_shared<Probe>(log);
}

// Lists child names in the container's order, so the same helper checks both the child order and
// the z-order.
std::vector<std::string> names(Widget::Children const& children)
{
    std::vector<std::string> out;
    for (auto const& c : children)
        out.push_back(c->getName().string());
    return out;
}

TEST(AttributesMap, ReportsOnlyRealChanges)
{
    BWL::AttributesMap map;
    bv::symbol const state("state");
    EXPECT_EQ(map.getAttribute(state), nullptr);
    // setAttribute returns true only when the stored value changes: setting "ok" twice gives true,
    // then false.
    EXPECT_TRUE(map.setAttribute(state, "ok"));
    EXPECT_FALSE(map.setAttribute(state, "ok"));
    EXPECT_TRUE(map.setAttribute(state, "fail"));
    ASSERT_NE(map.getAttribute(state), nullptr);
    EXPECT_EQ(*map.getAttribute(state), "fail");
    // A second key adds a second entry, so the map then holds "state" and "icon".
    EXPECT_TRUE(map.setAttribute(bv::symbol("icon"), ""));
    EXPECT_EQ(map.size(), 2u);
}

TEST(Widget, AnAttributeMarksTheWidgetForRestylingOnlyWhenItChanged)
{
    Log log;
    BWL::Pane pane;
    auto root = probe(log);
    pane.setRoot(root, "root");
    GP::Region region;
    // The first update restyles the new root, so the flag starts cleared before the check.
    pane.update(region);
    EXPECT_FALSE(root->isStyleSheetChanged());
    EXPECT_TRUE(root->setAttribute(bv::symbol("state"), "ok"));
    EXPECT_TRUE(root->isStyleSheetChanged());
    // A real change also marks the pane for a realign, and the next update restyles the widget and
    // clears the flag.
    EXPECT_TRUE(pane.getDirtyState() & BWL::Pane::kDirtyRealign);
    pane.update(region); // restyled by the layout pass
    EXPECT_FALSE(root->isStyleSheetChanged());
    EXPECT_FALSE(root->setAttribute(bv::symbol("state"), "ok"));
    EXPECT_FALSE(root->isStyleSheetChanged());
}

TEST(Widget, ZOrderIsStableByIndexAndFollowsChanges)
{
    Log log;
    auto parent = probe(log);
    for (char const* name : {"a", "b", "c", "d"})
        parent->insertChildWidget(probe(log), name);
    // Children a, b, c and d get z-indexes 2, 0, -1 and 0; sorting by z-index ascending, with ties
    // kept in index order, gives c, b, d, a.
    parent->getChildren()[0]->setZIndex(2);
    parent->getChildren()[2]->setZIndex(-1);
    EXPECT_EQ(names(parent->getChildrenByZIndex()), (std::vector<std::string>{"c", "b", "d", "a"}));
    parent->getChildren()[2]->setZIndex(0); // c back among equals: insertion order
    EXPECT_EQ(names(parent->getChildrenByZIndex()), (std::vector<std::string>{"b", "c", "d", "a"}));
    // Reinserting a child under the same parent moves it to the end of the child list, which
    // changes its place among equal z-indexes: c, d, b, then a with z-index 2.
    parent->insertChildWidget(parent->getChildren()[1], "b"); // moves b to the end
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(names(parent->getChildrenByZIndex()), (std::vector<std::string>{"c", "d", "b", "a"}));
    parent->eraseChild(parent->getChildren().begin());
    EXPECT_EQ(names(parent->getChildrenByZIndex()), (std::vector<std::string>{"c", "d", "b"}));
}

TEST(Widget, PostPaintAlignCountsFollowInsertionsRemovalsAndMoves)
{
    Log log;
    auto top = probe(log), a = probe(log), b = probe(log), leaf = probe(log), other = probe(log);
    top->insertChildWidget(a, "a");
    a->insertChildWidget(b, "b");
    // The count covers descendants only: b counts leaf (1), a and top count b and leaf (2),
    // whether the flag is set before or after the insertion.
    leaf->setWantsPostPaintAlign(true);
    b->insertChildWidget(leaf, "leaf");
    b->setWantsPostPaintAlign(true);
    EXPECT_EQ(top->getPostPaintAlignDescendants(), 2);
    EXPECT_EQ(a->getPostPaintAlignDescendants(), 2);
    EXPECT_EQ(b->getPostPaintAlignDescendants(), 1);
    // Moving b takes its 2 away from every old ancestor and adds 2 to other.
    other->insertChildWidget(b, "b"); // moves the subtree
    EXPECT_EQ(top->getPostPaintAlignDescendants(), 0);
    EXPECT_EQ(a->getPostPaintAlignDescendants(), 0);
    EXPECT_EQ(other->getPostPaintAlignDescendants(), 2);
    leaf->setWantsPostPaintAlign(false);
    EXPECT_EQ(other->getPostPaintAlignDescendants(), 1);
    // clearChildren detaches b, whose count is then 0 because leaf no longer wants the pass.
    other->clearChildren();
    EXPECT_EQ(other->getPostPaintAlignDescendants(), 0);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getPostPaintAlignDescendants(), 0);
}

TEST(Widget, PostPaintAlignRunsWhereLayoutLeftItPending)
{
    struct Aligner : Probe
    {
        using Probe::Probe;
        void onPostPaintAlign() override { write("post-align"); }
    };
    Log log;
    BWL::Pane pane;
    pane.setSize({100, 100});
    auto root = probe(log);
    pane.setRoot(root, "root");
    auto child = addProbe(log, *root, "plain", {0, 0, 10, 10});
    auto wants = std::make_shared<Aligner>(log);
    wants->setSize({10, 10});
    wants->setWantsPostPaintAlign(true);
    child->insertChildWidget(wants, "wants");
    GP::Region region;
    pane.update(region);
    // The first call runs onPostPaintAlign only for the widget that asked for it; the second finds
    // nothing pending and logs nothing.
    root->postPaintAlign();
    root->postPaintAlign(); // nothing pending any more
    EXPECT_EQ(log.take(), std::vector<std::string>{"wants post-align"});
}

TEST(Widget, StyleDefaultGivesTheMinimumSizeAndAsksForRestyling)
{
    Log log;
    auto w = probe(log);
    w->setSize({5, 40});
    w->styleDefault("Panel");
    EXPECT_EQ(w->getStyle(), bv::symbol("Panel"));
    // styleDefault sets the style and an 18 x 18 minimum; the size grows to meet it, width 5
    // becomes 18 and height 40 stays.
    EXPECT_EQ(w->getMinSize(), GP::Point(18, 18));
    EXPECT_EQ(w->getSize(), GP::Point(18, 40));
    EXPECT_TRUE(w->isStyleSheetChanged());
    // A null style leaves the current style in place.
    w->styleDefault(nullptr); // keeps the style
    EXPECT_EQ(w->getStyle(), bv::symbol("Panel"));
}

TEST(Widget, ATimerWithoutAPaneWaits)
{
    Log log;
    auto w = probe(log);
    // Without a pane the timer is only stored as pending; a negative count is stored as 0.
    w->setTimer(4);
    EXPECT_EQ(w->getPendingTimer(), 4);
    w->setTimer(0);
    EXPECT_EQ(w->getPendingTimer(), 0);
    w->setTimer(-2);
    EXPECT_EQ(w->getPendingTimer(), 0);
    // With no pane the backing scale factor is 1.
    EXPECT_EQ(w->getBackingScaleFactor(), 1.0f);
}

// A plain pane (no window) of 100 x 100 with root > mid > leaf.
class PaneTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture builds root > mid > leaf, with mid at (10,10) sized 50 x 50 and leaf at
        // (5,5) sized 20 x 20 inside mid, so leaf covers (15,15)-(35,35) in pane coordinates.
        pane.setSize({100, 100});
        pane.setRoot(root, "root");
        mid = addProbe(log, *root, "mid", {10, 10, 60, 60});
        leaf = addProbe(log, *mid, "leaf", {5, 5, 25, 25});
        // Show lines are turned on so the tests can see visibility changes; the first update and
        // the clear leave each test starting from an empty log.
        for (auto* p : {root.get(), mid.get(), leaf.get()})
            p->logShow = true;
        update();
        log.lines.clear();
    }
    // Runs one layout and paint pass and returns the region it found to repaint.
    GP::Region update()
    {
        GP::Region region;
        pane.update(region);
        return region;
    }

    Log log;
    BWL::Pane pane;
    // This is declared after log, so log exists when the root probe binds to it.
    std::shared_ptr<Probe> root = std::make_shared<Probe>(log);
    std::shared_ptr<Probe> mid, leaf;
};

TEST_F(PaneTree, LayoutShowsAndHidesSubtreesAndKeepsAncestorFlags)
{
    EXPECT_TRUE(leaf->isShown());
    mid->setActive(false);
    // setActive only marks; the show notices come at the next update, parent before child.
    EXPECT_FALSE(leaf->isVisible() && mid->isVisible());
    update();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"mid show 0", "leaf show 0"}));
    EXPECT_FALSE(leaf->areAncestorsActive());
    // Hiding by an ancestor leaves the child's own active flag true.
    EXPECT_TRUE(leaf->isActive());

    // A child hidden on its own stays hidden when its parent comes back.
    leaf->setActive(false);
    mid->setActive(true);
    update();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"mid show 1"}));
    leaf->setActive(true);
    EXPECT_TRUE(leaf->areAncestorsActive());
    update();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"leaf show 1"}));

    // Leaving the pane hides without a layout pass.
    root->eraseChild(*mid);
    // Erasing from the tree hides at once, child before parent, and clears their pane.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"leaf show 0", "mid show 0"}));
    EXPECT_EQ(mid->getPane(), nullptr);
    EXPECT_EQ(leaf->getPane(), nullptr);
}

TEST_F(PaneTree, EnabledIsInheritedAtTheNextLayoutPass)
{
    // isEnabled on the child changes only at the next update, while its own enabled flag stays
    // true.
    mid->setEnabled(false);
    EXPECT_FALSE(mid->isEnabled());
    EXPECT_TRUE(leaf->isEnabled());
    update();
    EXPECT_FALSE(leaf->isEnabled());
    EXPECT_TRUE(leaf->isEnabledFlag());
    // Asking a disabled-by-ancestor widget to be disabled changes nothing.
    leaf->setEnabled(false);
    EXPECT_TRUE(leaf->isEnabledFlag());
    mid->setEnabled(true);
    update();
    EXPECT_TRUE(leaf->isEnabled());
}

TEST_F(PaneTree, TheRepaintRegionCoversWhatChanged)
{
    struct Case
    {
        char const* name;
        std::function<void()> change;
        std::vector<GP::Rect> region;
    };
    std::vector<Case> const cases = {
        {"nothing", [] {}, {}},
        {"one widget", [&] { leaf->setInvalid(4); }, {{15, 15, 35, 35}}},
        {"a whole parent covers its children",
         [&] {
             leaf->setInvalid(0);
             mid->setInvalid(0);
         },
         {{10, 10, 60, 60}}},
        {"a move repaints the old and the new place",
         [&] {
             // Leaf moves from (5,5) to (30,5) inside mid, so it now covers (40,15)-(60,35); the
             // old and the new rectangle are both repainted.
             leaf->setPos({30, 5});
         },
         {{15, 15, 35, 35}, {40, 15, 60, 35}}},
        {"a hidden widget leaves its place to repaint", [&] { leaf->setActive(false); }, {{40, 15, 60, 35}}},
        {"everything is cut to the pane", [&] { root->setInvalid(1); }, {{0, 0, 100, 100}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        GP::Region expected;
        for (GP::Rect const& r : c.region)
            expected.addFast(r);
        GP::Region const got = update();
        EXPECT_TRUE(got == expected) << got.getExtents();
        // Every update must also leave the pane with no dirty state.
        EXPECT_EQ(pane.getDirtyState(), 0u);
    }
}

TEST_F(PaneTree, ClipsFollowTheParentsInnerBox)
{
    // Mid's content now starts at (12,13) and ends at (56,55), so leaf sits at 10+2+5 = 17 and
    // 10+3+5 = 18.
    mid->setMargin({2, 3, 4, 5});
    leaf->setSize({100, 100}); // larger than its parent
    update();
    EXPECT_EQ(leaf->getWindowPos(), GP::Point(17, 18));
    // Leaf's clip is its 100 x 100 box cut to mid's inner box: (17,18) to (56,55).
    EXPECT_EQ(leaf->getClipRect(), GP::Rect(17, 18, 56, 55));
    // A zero width empties the clip of mid and of everything inside it.
    mid->setSize({0, 50}); // no width: nothing inside is visible
    update();
    EXPECT_EQ(mid->getClipRect(), GP::Rect());
    EXPECT_EQ(leaf->getClipRect(), GP::Rect());
}

TEST_F(PaneTree, ThePaneForgetsWidgetsThatLeaveIt)
{
    pane.setOver(leaf.get());
    pane.setDown(leaf.get());
    leaf->setAcceptsFocus(true);
    leaf->setAcceptsInput(true);
    pane.setInput(leaf.get());
    EXPECT_TRUE(leaf->isFocus());
    EXPECT_TRUE(leaf->isInput());
    mid->setAcceptsFocus(true);
    // Erasing mid clears every slot that pointed into its subtree, including the previous focus.
    root->eraseChild(*mid);
    EXPECT_EQ(pane.getOverWidget(), nullptr);
    EXPECT_EQ(pane.getDownWidget(), nullptr);
    EXPECT_EQ(pane.getInputWidget(), nullptr);
    EXPECT_EQ(pane.getFocusWidget(), nullptr);
    EXPECT_EQ(pane.getPreviousFocusWidget(), nullptr);
    // Widgets of another tree never fill the slots.
    pane.setOver(leaf.get());
    pane.setInput(leaf.get());
    leaf->setFocus();
    EXPECT_EQ(pane.getOverWidget(), nullptr);
    EXPECT_EQ(pane.getInputWidget(), nullptr);
    EXPECT_EQ(pane.getFocusWidget(), nullptr);
}

TEST_F(PaneTree, ADestroyedPaneLeavesItsWidgetsDetached)
{
    auto other = std::make_unique<BWL::Pane>();
    auto tree = std::make_shared<Probe>(log);
    other->setRoot(tree, "tree");
    auto child = addProbe(log, *tree, "child", {0, 0, 5, 5});
    child->setTimer(3);
    // Destroying the pane detaches its whole tree.
    other.reset();
    EXPECT_EQ(tree->getPane(), nullptr);
    EXPECT_EQ(child->getPane(), nullptr);
    // A detached widget stores its timer as pending again.
    child->setTimer(2); // waits for a pane again
    EXPECT_EQ(child->getPendingTimer(), 2);
}

} // namespace
