// Bars: a tree and a pane size in, the window rectangles of the widgets out.

#include "LayoutFixture.h"

using namespace layouttest;

namespace {

using BWL::kAlignBottom;
using BWL::kAlignLeft;
using BWL::kAlignRight;
using BWL::kAlignTop;

// build makes a fresh tree for each run. expected holds window rectangles as left, top, right,
// bottom, keyed by the names given to add.
struct Case
{
    char const* name;
    GP::Point paneSize;
    std::function<std::shared_ptr<Widget>()> build;
    std::map<std::string, GP::Rect> expected; // window rectangles by name
};

class BarLayout : public LayoutTest, public ::testing::WithParamInterface<Case>
{};

TEST_P(BarLayout, PlacesAndSizesTheChildren)
{
    Case const& c = GetParam();
    std::shared_ptr<Widget> const root = c.build();
    layOut(root, c.paneSize);
    EXPECT_EQ(pane->getDirtyState(), 0u) << "the layout did not settle in one update";
    for (auto const& [name, rect] : c.expected) {
        Widget* w = find(*root, name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->getWindowRect(), rect) << name;
        // Every expected child lies within the pane, so its clip rectangle must equal its window
        // rectangle.
        EXPECT_EQ(w->getClipRect(), rect) << name << " lies inside the pane";
    }
}

std::vector<Case> const g_cases = {
    {"TopToBottomWithMarginAndSpacing",
     {100, 100},
     [] {
         // Margin 2 and spacing 4 on a 100 x 100 pane: A spans y 2 to 12, B starts 4 lower at 16
         // and ends at 36, and both stretch across x 2 to 98.
         auto root = bar(kAlignBottom, Margin::all(2), 4);
         add(*root, "A", box({0, 10}));
         add(*root, "B", box({0, 20}));
         return root;
     },
     {{"A", {2, 2, 98, 12}}, {"B", {2, 16, 98, 36}}}},
    {"LeftToRightWithOuterMargins",
     {100, 50},
     [] {
         auto root = bar(kAlignRight, {}, 3);
         add(*root, "A", box({10, 0}));
         // Child margins read left, top, right, bottom. B starts at 10 + 3 spacing + 1 = 14, runs
         // 20 wide to 34, and spans y 2 to 50 - 4 = 46.
         add(*root, "B", box({20, 0}, {1, 2, 3, 4}));
         return root;
     },
     {{"A", {0, 0, 10, 50}}, {"B", {14, 2, 34, 46}}}},
    {"RightToLeft",
     {100, 50},
     [] {
         // Aligned left, children are laid out from the right edge. A takes 90 to 100, then B ends
         // at 90 - 3 spacing - 3 margin = 84 and starts at 64.
         auto root = bar(kAlignLeft, {}, 3);
         add(*root, "A", box({10, 0}));
         add(*root, "B", box({20, 0}, {1, 2, 3, 4}));
         return root;
     },
     {{"A", {90, 0, 100, 50}}, {"B", {64, 2, 84, 46}}}},
    {"BottomToTop",
     {50, 100},
     [] {
         auto root = bar(kAlignTop, {}, 3);
         add(*root, "A", box({0, 10}));
         add(*root, "B", box({0, 20}, {1, 2, 3, 4}));
         return root;
     },
     {{"A", {0, 90, 50, 100}}, {"B", {1, 63, 47, 83}}}},
    {"AHiddenChildLeavesNoGap",
     {100, 100},
     [] {
         auto root = bar(kAlignBottom, {}, 5);
         add(*root, "A", box({0, 10}));
         // An inactive child takes no room and no spacing, so C follows A at 10 + 5 = 15.
         add(*root, "hidden", box({0, 30}))->setActive(false);
         add(*root, "C", box({0, 20}));
         return root;
     },
     {{"A", {0, 0, 100, 10}}, {"C", {0, 15, 100, 35}}}},
    {"ANoAlignChildKeepsItsOwnPlaceAndIsSkipped",
     {100, 100},
     [] {
         auto root = bar(kAlignBottom, Margin::all(1));
         add(*root, "A", box({0, 10}));
         auto x = add(*root, "X", box({5, 5}));
         x->setPos({50, 50});
         // X keeps its own position, which comes out offset by the bar's margin at (51, 51), while
         // C follows A at 11 as if X were absent.
         x->setNoAlign(true);
         add(*root, "C", box({0, 20}));
         return root;
     },
     {{"A", {1, 1, 99, 11}}, {"X", {51, 51, 56, 56}}, {"C", {1, 11, 99, 31}}}},
    {"BreadthFromTheChildren",
     {100, 100},
     [] {
         auto root = bar(kAlignBottom);
         auto row = add(*root, "row", bar(kAlignRight, {0, 3, 0, 5}));
         // The row's breadth is its widest child with margins, B's 30 + 2 + 2 = 34, plus the row's
         // top 3 and bottom 5, giving 42. Its children stretch between those margins.
         row->styleBreadthMax();
         add(*row, "A", box({10, 10}, {0, 1, 0, 1}));
         add(*row, "B", box({20, 30}, {0, 2, 0, 2}));
         add(*root, "below", box({0, 10}));
         return root;
     },
     {{"row", {0, 0, 100, 42}}, {"A", {0, 4, 10, 36}}, {"B", {10, 5, 30, 35}}, {"below", {0, 42, 100, 52}}}},
    {"AFlexibleElementTakesTheRemainingLength",
     {100, 20},
     [] {
         auto root = bar(kAlignRight, {}, 2);
         add(*root, "A", box({10, 0}));
         add(*root, "F", box({0, 0}));
         add(*root, "C", box({20, 0}, {1, 0, 1, 0}));
         // Element 1, F, takes what is left. 100 minus A's 10, two spacings of 2 and C's 20 + 1 +
         // 1 leaves 64, so F runs from x 12 to 76.
         root->setFlexibleElement(1);
         return root;
     },
     {{"A", {0, 0, 10, 20}}, {"F", {12, 0, 76, 20}}, {"C", {79, 0, 99, 20}}}},
    {"LengthFromTheChildrenIgnoresTheArrangedLength",
     {200, 100},
     [] {
         auto root = bar(kAlignRight);
         auto column = add(*root, "column", bar(kAlignBottom, Margin::all(2), 4));
         // The column's height becomes the sum of its children, 2 + 10 + 4 + 20 + 2 = 38, not the
         // pane's 100, while its width stays at the 30 set.
         column->styleLengthSum();
         column->setSize({30, 0});
         add(*column, "A", box({0, 10}));
         add(*column, "B", box({0, 20}));
         add(*root, "next", box({5, 0}));
         return root;
     },
     {{"column", {0, 0, 30, 38}}, {"A", {2, 2, 28, 12}}, {"B", {2, 16, 28, 36}}, {"next", {30, 0, 35, 100}}}},
    {"AStyledBarHasTheDefaultMinimumSize",
     {100, 100},
     [] {
         auto root = bar(kAlignBottom);
         auto empty = add(*root, "empty", std::make_shared<Bar>());
         // With no children, the styled bar gets the default minimum height of 18 across the full
         // width.
         empty->style(kAlignRight, "Panel");
         return root;
     },
     {{"empty", {0, 0, 100, 18}}}},
    {"NestedBarsOfAWindow",
     {200, 150},
     [] {
         auto root = bar(kAlignBottom);
         auto title = add(*root, "title", bar(kAlignRight));
         title->styleBreadthMax();
         add(*title, "label", box({50, 20}));
         add(*title, "about", box({30, 25}));
         add(*root, "body", box({0, 40}));
         // The button row runs from the right. Its breadth is 20 + 5 + 5 = 30, action sits at 195
         // - 60 = 135, and quit lies 10 further left, from 65 to 125.
         auto buttons = add(*root, "buttons", bar(kAlignLeft, Margin::all(5), 10));
         buttons->styleBreadthMax();
         add(*buttons, "action", box({60, 20}));
         add(*buttons, "quit", box({60, 20}));
         return root;
     },
     {{"title", {0, 0, 200, 25}},
      {"label", {0, 0, 50, 25}},
      {"about", {50, 0, 80, 25}},
      {"body", {0, 25, 200, 65}},
      {"buttons", {0, 65, 200, 95}},
      {"action", {135, 70, 195, 90}},
      {"quit", {65, 70, 125, 90}}}},
};

INSTANTIATE_TEST_SUITE_P(Table, BarLayout, ::testing::ValuesIn(g_cases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, AChildThatChangesIsArrangedAgainAndNothingElse)
{
    auto root = bar(kAlignBottom);
    auto a = add(*root, "A", box({0, 10}));
    auto b = add(*root, "B", bar(kAlignBottom));
    b->setSize({0, 60});
    auto c = add(*b, "C", box({0, 10}));
    auto d = add(*b, "D", box({0, 10}));
    layOut(root, {100, 100});
    for (auto* counting : std::initializer_list<Box*>{a.get(), c.get(), d.get()})
        counting->aligns = counting->restyles = 0;
    root->aligns = b->aligns = b->restyles = 0;

    // C grows to 30, so D moves to 40 within B. B's own height stays 60, so only B and its
    // children are arranged again.
    c->setSize({100, 30});
    GP::Region const region = update();
    EXPECT_EQ(d->getWindowRect(), GP::Rect(0, 40, 100, 50));
    EXPECT_EQ((std::vector<int>{root->aligns, a->aligns, b->aligns, c->aligns, d->aligns}),
              (std::vector<int>{0, 0, 1, 1, 1}));
    // Only what changed is repainted: C's old and new rectangle, D's old and
    // new place.
    GP::Region expected;
    expected.addFast({0, 10, 100, 50});
    EXPECT_TRUE(region == expected) << region.getExtents();

    // A changed attribute restyles that widget alone.
    d->aligns = b->aligns = c->aligns = 0;
    // Restyling D must not reach its parent or its siblings, and D alone is arranged again.
    d->setAttribute(bv::symbol("state"), "fail");
    EXPECT_TRUE(update() == GP::Region(d->getWindowRect())); // and repaints it
    EXPECT_EQ((std::vector<int>{a->restyles, b->restyles, c->restyles, d->restyles}),
              (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ((std::vector<int>{b->aligns, c->aligns, d->aligns}), (std::vector<int>{0, 0, 1}));
}

TEST_F(LayoutTest, ChildrenAlignedRunsInEveryPassThatReachesTheWidget)
{
    auto root = bar(kAlignBottom);
    auto inner = add(*root, "inner", bar(kAlignRight));
    inner->styleBreadthMax();
    add(*inner, "A", box({10, 10}));
    layOut(root, {100, 100});
    // The inner bar's breadth changes its parent's arrangement: two passes.
    int const passes = root->childsAligned;
    EXPECT_GE(passes, 2);
    // Each pass over the root also reaches the inner bar, so both counters match.
    EXPECT_EQ(inner->childsAligned, passes);
    update(); // nothing asked for: no pass
    EXPECT_EQ(root->childsAligned, passes);
    inner->setInvalid(0); // a repaint alone lays nothing out
    update();
    EXPECT_EQ(root->childsAligned, passes);
}

} // namespace
