// A widget's geometry: sizes within their limits, what asks for a new layout,
// the bound on layout passes, empty sizes, the root's forced first layout.

#include "LayoutFixture.h"

using namespace layouttest;

namespace {

// Each case uses a fresh Box, so no case's limits carry over into the next; min and max are set
// before the size so the request is clamped against both.
TEST(WidgetSize, StaysWithinItsLimits)
{
    struct Case
    {
        GP::Point min, max, requested, expected;
    };
    std::vector<Case> const cases = {
        {{50, 0}, {40, 0}, {45, 5}, {40, 5}},             // a positive maximum wins over the minimum
        {{0, 0}, {0, 0}, {10000, 10000}, {10000, 10000}}, // 0: no maximum
        {{0, 0}, {-5, -1}, {300, 7}, {300, 7}},           // below 0: no maximum either
        {{20, 20}, {0, 30}, {10, 40}, {20, 30}},
        {{0, 0}, {30, 30}, {-4, 12}, {0, 12}}, // never below the minimum
        {{-10, 0}, {0, 0}, {-4, 3}, {-4, 3}},  // negative sizes are allowed
    };
    for (Case const& c : cases) {
        Box w;
        w.setMinSize(c.min);
        w.setMaxSize(c.max);
        w.setSize(c.requested);
        // The axes are clamped separately: in the fourth case x rises from 10 to the minimum 20
        // while y is cut from 40 to the maximum 30.
        EXPECT_EQ(w.getSize(), c.expected) << "min " << c.min << " max " << c.max << " asked " << c.requested;
    }
}

TEST_F(LayoutTest, OnlyRealChangesAskForANewLayout)
{
    auto root = bar(BWL::kAlignBottom);
    auto child = add(*root, "child", box({0, 10}));
    // The first layout runs before any change, so each change below is measured against a settled
    // tree.
    layOut(root, {50, 50});
    struct Change
    {
        char const* name;
        std::function<void()> apply;
        bool realign;
    };
    std::vector<Change> const changes = {
        {"same size", [&] { child->setSize(child->getSize()); }, false},
        {"same position", [&] { child->setPos(child->getPos()); }, false},
        {"same margin", [&] { child->setMargin({}); }, false},
        {"same outer margin", [&] { child->setOuterMargin({}); }, false},
        {"same z-index", [&] { child->setZIndex(0); }, false},
        {"new size",
         [&] {
             // Only the height differs from what the first layout left (10 becomes 11), and that
             // alone counts as a real change.
             child->setSize({50, 11});
         },
         true},
        {"new margin", [&] { child->setMargin(Margin::all(1)); }, true},
        {"new outer margin",
         [&] {
             child->setOuterMargin({0, 1, 0, 0});
         },
         true},
        {"new z-index", [&] { child->setZIndex(3); }, true},
        {"hidden", [&] { child->setActive(false); }, true},
        {"no align", [&] { child->setNoAlign(true); }, true},
    };
    for (Change const& c : changes) {
        // Each change starts from a cleared dirty state, since update leaves none behind; without
        // it a realigning change would leak into the next, unchanged one.
        update();
        c.apply();
        EXPECT_EQ((pane->getDirtyState() & BWL::Pane::kDirtyRealign) != 0, c.realign) << c.name;
    }
}

TEST_F(LayoutTest, ALayoutThatNeverSettlesStopsAfterFivePassesPerUpdate)
{
    auto root = bar(BWL::kAlignBottom);
    auto restless = add(*root, "restless", box({0, 10}));
    layOut(root, {50, 50});
    // Its size depends on its own layout: every pass asks for another.
    struct Restless : Box
    {
        void onAlign() override
        {
            Box::onAlign();
            // Flipping the height between 10 and 11 on every align makes each pass request
            // another, so only the pane's bound ends the loop.
            setSize({getSize().x, getSize().y == 10 ? 11 : 10});
        }
    };
    auto wobbly = add(*root, "wobbly", std::make_shared<Restless>());
    update();
    // Five aligns within one update, after which the dirty state is cleared rather than kept for
    // the next update.
    EXPECT_EQ(wobbly->aligns, 5);
    EXPECT_EQ(pane->getDirtyState(), 0u);
    update(); // nothing asked for this time
    EXPECT_EQ(wobbly->aligns, 5);
    // A real change in the bar starts a new update with its own bound of five, so the count
    // reaches 10.
    restless->setSize({50, 12});
    update();
    EXPECT_EQ(wobbly->aligns, 10);
}

TEST_F(LayoutTest, EmptyAndNegativeSizesGiveEmptyClipsAndAreNotHit)
{
    auto root = bar(BWL::kAlignRight);
    auto narrow = add(*root, "narrow", bar(BWL::kAlignBottom, Margin::all(8)));
    narrow->setSize({10, 0});
    auto inside = add(*narrow, "inside", box({0, 10}));
    auto empty = add(*root, "empty", box({0, 0}));
    layOut(root, {100, 100});
    // The root gives it the pane's full height of 100 while it keeps its own width of 10.
    EXPECT_EQ(narrow->getClipRect(), GP::Rect(0, 0, 10, 100));
    EXPECT_EQ(inside->getSize(), GP::Point(0, 10)); // the inner width is -6: no width
    EXPECT_EQ(inside->getClipRect(), GP::Rect());
    EXPECT_EQ(empty->getClipRect(), GP::Rect());
    // The press at (8, 10) lies within the narrow bar's clip; its children have empty clips and
    // cannot take it, leaving the bar as the down widget.
    UIA::MouseButtonEventData press;
    press.position = {8, 10};
    press.button = UIA::kMouseButtonLeft;
    pane->onEvent(UIA::kEventMouseButton, &press);
    EXPECT_EQ(pane->getDownWidget(), narrow.get());
}

TEST_F(LayoutTest, TheRootIsLaidOutAtOnceAndAgainWithTheRealSize)
{
    auto root = bar(BWL::kAlignBottom);
    auto child = add(*root, "child", box({0, 10}));
    pane = std::make_unique<BWL::Pane>();
    pane->setSize({300, 200});
    pane->setRoot(root, "root");
    // Shown and styled at once, laid out in a small area for now.
    EXPECT_TRUE(child->isShown());
    EXPECT_FALSE(child->isStyleSheetChanged());
    // Before any update the first layout uses an area 100 wide instead of the pane's 300.
    EXPECT_EQ(child->getClipRect(), GP::Rect(0, 0, 100, 10));
    // That first layout leaves a realign request, so the next update lays the tree out again at
    // the real size.
    EXPECT_TRUE(pane->getDirtyState() & BWL::Pane::kDirtyRealign);
    update();
    EXPECT_EQ(child->getClipRect(), GP::Rect(0, 0, 300, 10));
    EXPECT_EQ(root->getSize(), GP::Point(300, 200));
}

TEST_F(LayoutTest, AMarginMovesTheChildrenAndAClipChangeReachesThemWithoutTheirOwnLayout)
{
    auto root = bar(BWL::kAlignBottom);
    auto panel = add(*root, "panel", box({0, 50}));
    auto child = add(*panel, "child", box({20, 20}));
    child->setPos({5, 5});
    layOut(root, {100, 100});
    EXPECT_EQ(child->getWindowRect(), GP::Rect(5, 5, 25, 25));
    // Reset so that only aligns caused by the margin change are counted.
    child->aligns = 0;
    panel->setMargin({10, 20, 0, 0});
    update();
    // The margin's first two values shift the child by 10 and 20 from (5, 5, 25, 25).
    EXPECT_EQ(child->getWindowRect(), GP::Rect(15, 25, 35, 45));
    EXPECT_EQ(child->getClipRect(), GP::Rect(15, 25, 35, 45));
    EXPECT_EQ(child->aligns, 0); // recomputed through the parent's changed clip only
    panel->setSize({100, 30});
    update();
    // The panel now ends at y 30, so the child's clip is cut there while its window rect still
    // reaches 45.
    EXPECT_EQ(child->getClipRect(), GP::Rect(15, 25, 35, 30));
}

} // namespace
