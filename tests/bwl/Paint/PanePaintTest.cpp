// A pane paints its tree into a canvas: the region is cleared, widgets paint
// in z order within their clip rectangles, before or after their children,
// overlays on top; only the region is touched. Changes become regions.

#include "PaintFixture.h"

#include "UIA/InputEvents.h"

namespace bwltest {
namespace {

using BWL::Pane;

// Root fill for the pane tests; unlike the shared colours and the sentinel, it marks where the
// root itself shows through.
constexpr std::uint32_t kRoot = 0xFF202020;

// Runs each parameterised test at the backing scales given at the end of the file, 1 and 2, so
// logical geometry is checked on device pixels.
class PanePaint : public PaneFixture, public ::testing::WithParamInterface<int>
{};

TEST_P(PanePaint, WidgetsPaintInZOrderWithinTheirParentsInnerBox)
{
    int const scale = GetParam();
    makePane({40, 30}, kRoot);
    // The inner box becomes (2, 3, 38, 27): children are placed from (2, 3) and clipped there,
    // which the two clip expectations below work out.
    root->setMargin(BWL::Margin(2, 3, 2, 3));
    auto red = addBox(*root, "red", {0, 0, 12, 10}, kRed, kWhite);
    auto green = addBox(*root, "green", {8, 6, 12, 10}, kGreen);
    auto blue = addBox(*root, "blue", {4, 2, 8, 8}, kBlue); // added last, but below green
    // A negative z index sorts blue below red and green even though it was inserted after them, so
    // the scene lists it right after the root.
    blue->setZIndex(-1);
    auto cut = addBox(*root, "cut", {30, 18, 20, 20}, kRed, kWhite); // beyond the inner box
    auto inner = addBox(*green, "inner", {6, 6, 10, 10}, kWhite);    // beyond green
    update();
    makeCanvas(float(scale), kSentinel);

    // An empty region with kPaintAll repaints the whole pane, so every device pixel is compared
    // with the scene.
    pane->paint(canvas, GP::Region(), Pane::kPaintAll);

    // Entries go in the order they are expected to end up on screen, lowest first; a later entry
    // covers an earlier one where they overlap.
    Scene scene;
    scene.add(*root, kRoot);
    scene.add(*blue, kBlue);
    scene.add(*red, kRed, kWhite);
    scene.add(*green, kGreen);
    scene.add(*inner, kWhite);
    scene.add(*cut, kRed, kWhite);
    // cut sits at (32, 21, 52, 41) and is cut by the inner box's right 38 and bottom 27; inner
    // sits at (16, 15, 26, 25) and is cut by green's (10, 9, 22, 19).
    EXPECT_EQ(cut->getClipRect(), GP::Rect(32, 21, 38, 27));
    EXPECT_EQ(inner->getClipRect(), GP::Rect(16, 15, 22, 19));
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), scene.atScale(scale)));
    // Painting adopts the canvas's backing scale; the bare pane test below shows a pane without a
    // root keeps its own.
    EXPECT_EQ(pane->getBackingScaleFactor(), float(scale));
}

TEST_P(PanePaint, APanelThatPaintsAfterItsChildrenDrawsOverThem)
{
    int const scale = GetParam();
    makePane({30, 20}, kRoot);
    auto before = addBox(*root, "before", {1, 1, 12, 12}, kBlue, kWhite);
    auto after = addBox(*root, "after", {15, 1, 12, 12}, kBlue, kWhite);
    after->m_fill = 0; // outline only
    after->setPaintAfterChildren(true);
    auto under = addBox(*before, "c1", {0, 0, 6, 6}, kGreen);
    auto over = addBox(*after, "c2", {0, 0, 6, 6}, kGreen);
    update();
    makeCanvas(float(scale), kSentinel);
    pane->paint(canvas, GP::Region(), Pane::kPaintAll);

    Scene scene;
    scene.add(*root, kRoot);
    scene.add(*before, kBlue, kWhite);
    scene.add(*under, kGreen); // the child covers its parent's outline
    scene.add(*over, kGreen);
    scene.add(*after, 0, kWhite); // the outline covers the child
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), scene.atScale(scale)));
    // Each panel is asked for a single pass: background when painting before its children,
    // foreground when painting after them.
    EXPECT_EQ(before->modes, std::vector<int>{BWL::PaintContext::kModeBackground});
    EXPECT_EQ(after->modes, std::vector<int>{BWL::PaintContext::kModeForeground});
}

TEST_P(PanePaint, OnlyTheRegionIsClearedAndPainted)
{
    int const scale = GetParam();
    makePane({40, 30}, 0); // the root draws nothing: the region shows the clearing
    auto left = addBox(*root, "left", {2, 2, 10, 10}, kRed);
    auto right = addBox(*root, "right", {25, 2, 10, 10}, kGreen);
    auto lower = addBox(*root, "lower", {2, 18, 30, 10}, kBlue);
    update();
    makeCanvas(float(scale), kSentinel);
    GP::Region region;
    region.set(GP::Rect(0, 0, 8, 8));
    // With the root drawing 0, pixels inside either rectangle show 0 or a widget's colour and all
    // others keep the sentinel.
    region.addFast(GP::Rect(20, 15, 40, 24));

    pane->paint(canvas, region, Pane::kPaintAll);

    Scene scene;
    scene.add(*left, kRed);
    scene.add(*right, kGreen);
    scene.add(*lower, kBlue);
    // Each device pixel is mapped back to its logical point by dividing by the scale before
    // testing region membership.
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) {
        GP::Point const p(x / scale, y / scale);
        return region.contains(p) ? scene.at(p) : kSentinel;
    }));
    // Widgets the region does not reach are not asked to paint.
    EXPECT_EQ(left->paints, 1);
    // right spans y 2 to 12 and misses both rectangles, while left meets (0, 0, 8, 8) and lower
    // meets (20, 15, 40, 24).
    EXPECT_EQ(right->paints, 0);
    EXPECT_EQ(lower->paints, 1);
}

TEST_P(PanePaint, OverlaysPaintAboveTheTreeInTheOrderOfAddition)
{
    int const scale = GetParam();
    makePane({30, 20}, kRoot);
    auto child = addBox(*root, "child", {2, 2, 20, 10}, kRed);
    auto first = addBox(*root, "first", {10, 5, 10, 10}, kGreen);
    auto second = addBox(*root, "second", {15, 8, 10, 10}, kBlue);
    pane->addOverlayWidget(first);
    pane->addOverlayWidget(second);
    update();

    struct ModeCase
    {
        Pane::ePaintMode mode;
        bool tree, overlays;
    };
    // kPaintTree paints only the tree, kPaintOverlays only the overlays, kPaintAll both, tree
    // first.
    for (ModeCase const c :
         {ModeCase{Pane::kPaintTree, true, false}, ModeCase{Pane::kPaintOverlays, false, true},
          ModeCase{Pane::kPaintAll, true, true}}) {
        makeCanvas(float(scale), kSentinel);
        // The same widgets serve every case, so counts are reset for each fresh canvas.
        root->paints = first->paints = second->paints = 0;
        pane->paint(canvas, GP::Region(), c.mode);
        Scene scene;
        // Overlay-only painting leaves the rest of the canvas untouched, so it keeps the sentinel;
        // the other modes clear it to 0.
        scene.background = c.tree || c.mode != Pane::kPaintOverlays ? 0 : kSentinel;
        if (c.tree) {
            scene.add(*root, kRoot);
            scene.add(*child, kRed);
            // Overlays are still children of the root: the tree paints them too.
            scene.add(*first, kGreen);
            scene.add(*second, kBlue);
        }
        if (c.overlays) {
            scene.add(*first, kGreen);
            scene.add(*second, kBlue);
        }
        EXPECT_TRUE(pixelsAre(canvas.getPicture(), scene.atScale(scale))) << "mode " << c.mode;
        EXPECT_EQ(root->paints, c.tree ? 1 : 0);
        // An overlay paints once per pass it belongs to: twice for kPaintAll.
        EXPECT_EQ(first->paints, (c.tree ? 1 : 0) + (c.overlays ? 1 : 0));
    }
}

// Names the instances scale1 and scale2.
INSTANTIATE_TEST_SUITE_P(Scales, PanePaint, ::testing::Values(1, 2),
                         [](auto const& info) { return "scale" + std::to_string(info.param); });

TEST_F(PaneFixture, HiddenAndEmptyWidgetsPaintNothingAndNoRootPaintsNothing)
{
    makePane({20, 20}, kRoot);
    auto hidden = addBox(*root, "hidden", {1, 1, 5, 5}, kRed);
    auto empty = addBox(*root, "empty", {8, 8, 0, 5}, kRed);
    auto hiddenChild = addBox(*hidden, "child", {0, 0, 3, 3}, kRed);
    // Deactivating hidden also keeps its child from painting; empty is skipped because its width
    // is 0.
    hidden->setActive(false);
    update();
    makeCanvas(1.0f, kSentinel);
    pane->paint(canvas, GP::Region(), Pane::kPaintAll);
    EXPECT_EQ(hidden->paints + empty->paints + hiddenChild->paints, 0);
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [](int, int) { return kRoot; }));

    // A pane with no root: painting neither clears the canvas nor takes its scale of 2.
    BWL::Pane bare;
    bare.setBackingScaleFactor(1.0f);
    canvas.setBackingScaleFactor(2.0f);
    canvas.clear(kSentinel);
    bare.paint(canvas, GP::Region(), Pane::kPaintAll);
    EXPECT_EQ(bare.getBackingScaleFactor(), 1.0f); // without a root nothing happens
    EXPECT_EQ(canvas.getPicture().getPixel(0, 0), kSentinel);
}

TEST_F(PaneFixture, PostPaintAlignmentRunsAfterPaintingForWidgetsThatWantIt)
{
    makePane({20, 20}, kRoot);
    auto wants = addBox(*root, "wants", {1, 1, 5, 5}, kRed);
    auto branch = addBox(*root, "branch", {8, 8, 5, 5}, kRed);
    auto plain = addBox(*branch, "plain", {0, 0, 2, 2}, kRed);
    wants->setWantsPostPaintAlign(true);
    update();
    makeCanvas(1.0f, 0);
    pane->paint(canvas, GP::Region(), Pane::kPaintAll);
    EXPECT_EQ(wants->postPaintAligns, 1);
    // A subtree where nothing wants it is not visited.
    EXPECT_EQ(plain->postPaintAligns, 0);
    // The first paint used up the request, so a second one does not align again.
    pane->paint(canvas, GP::Region(), Pane::kPaintAll); // nothing pending any more
    EXPECT_EQ(wants->postPaintAligns, 1);
}

// --- what changes repaint ------------------------------------------------------------------

GP::Region regionOf(std::initializer_list<GP::Rect> rects)
{
    // Collects rectangles with addFast, matching how the pane reports changed areas, so regions
    // compare equal.
    GP::Region region;
    for (GP::Rect const& r : rects)
        region.addFast(r);
    return region;
}

TEST_F(PaneFixture, MovingAWidgetRepaintsItsOldAndItsNewRectangle)
{
    makePane({60, 40}, kRoot);
    root->setMargin(BWL::Margin::all(2));
    auto box = addBox(*root, "box", {5, 5, 10, 8}, kRed);
    update();
    box->setPos({30, 20});
    // With the margin of 2 the box moves from (7, 7, 17, 15) to (32, 22, 42, 30); both become the
    // region.
    EXPECT_EQ(update(), regionOf({GP::Rect(7, 7, 17, 15), GP::Rect(32, 22, 42, 30)}));

    // Painting that region shows the box only at its new place.
    makeCanvas(2.0f, kSentinel);
    pane->paint(canvas, GP::Region(), Pane::kPaintAll);
    // fillRect takes logical coordinates, so the whole 120 by 80 device canvas is reset to the
    // sentinel and only the next region can change it.
    canvas.fillRect(GP::Rect(0, 0, 60, 40), kSentinel);
    box->setPos({10, 25});
    GP::Region const region = update();
    // Here the region is the old (32, 22, 42, 30) and the new (12, 27, 22, 35).
    pane->paint(canvas, region, Pane::kPaintAll);
    Scene scene;
    scene.add(*root, kRoot);
    scene.add(*box, kRed);
    EXPECT_TRUE(pixelsAre(canvas.getPicture(), [&](int x, int y) {
        GP::Point const p(x / 2, y / 2);
        return region.contains(p) ? scene.at(p) : kSentinel;
    }));
}

TEST_F(PaneFixture, ALookChangeRepaintsTheWidgetAndOneOfTheWholeParentTakesItsChildren)
{
    makePane({60, 40}, kRoot);
    auto parent = addBox(*root, "parent", {5, 5, 30, 20}, kRed);
    auto child = addBox(*parent, "child", {2, 2, 5, 5}, kGreen);
    auto other = addBox(*root, "other", {40, 5, 10, 10}, kBlue);
    update();
    child->setInvalid(0);
    // The child alone yields its own window rectangle, offset by its parent's position (5, 5).
    EXPECT_EQ(update(), regionOf({GP::Rect(7, 7, 12, 12)}));
    child->setInvalid(0);
    parent->setInvalid(0);
    other->setInvalid(4);
    // The parent's rectangle contains the child's, so only the parent and other appear; the aspect
    // value passed does not change which rectangle is used.
    EXPECT_EQ(update(), regionOf({GP::Rect(5, 5, 35, 25), GP::Rect(40, 5, 50, 15)}));
    // The child's pending aspects are cleared even though its rectangle was absorbed by its
    // parent's.
    EXPECT_EQ(child->getInvalidAspects(), 0u);
    // Once collected, nothing stays pending.
    EXPECT_TRUE(update().isEmpty());
}

TEST_F(PaneFixture, TheHoveredWidgetAloneIsRepaintedWhenTheMouseEntersIt)
{
    makePane({60, 40}, kRoot);
    auto hover = addBox(*root, "hover", {5, 5, 20, 10}, kRed);
    auto still = addBox(*root, "still", {30, 5, 20, 10}, kBlue);
    hover->setCanOver(true);
    update();
    UIA::MouseEventData move;
    move.position = {10, 10};
    pane->onMouse(UIA::kEventMouseMove, &move);
    EXPECT_EQ(pane->getOverWidget(), hover.get());
    // (10, 10) lies in hover; since it can show hovering, its rectangle is repainted.
    EXPECT_EQ(update(), regionOf({GP::Rect(5, 5, 25, 15)}));
    move.position = {35, 10}; // onto a widget that shows no hover: only the old one
    pane->onMouse(UIA::kEventMouseMove, &move);
    // still cannot show hovering, so leaving hover repaints only hover's rectangle.
    EXPECT_EQ(update(), regionOf({GP::Rect(5, 5, 25, 15)}));
}

} // namespace
} // namespace bwltest
