// Mouse input on a headless window → the widget events the pane sends.

#include "TreeFixture.h"

using namespace bwltest;

namespace {

// The tree every row starts from (window coordinates):
//   A (10,10)-(50,50) can be over       K (10,60)-(50,90) disabled
//   B (60,10)-(100,50), C on top of B with the same z-index (inserted later)
//   H (110,10)-(140,40) z-index 0, G on top of it with z-index 1 (inserted first)
//   F (150,10)-(190,50) takes every event through filterMouseEvent
//   P (60,60)-(100,90) owns only its right half (hit-test predicate)
//   D (110,60)-(190,95) with E (120,65)-(140,85) inside, which passes the wheel on
struct Tree
{
    // Each field is the probe with the same letter in the diagram above. A row's setup receives
    // the whole struct and reaches the probes through it.
    std::shared_ptr<Probe> A, B, C, G, H, F, K, P, D, E;
};

// A row is one test case. The name becomes the test's name, so it may hold only letters and
// digits. Setup is optional and runs before the inputs are replayed. Expected is the whole log, in
// order.
struct Row
{
    char const* name;
    std::function<void(Tree&)> setup;
    std::vector<Input> inputs;
    std::vector<std::string> expected;
};

// Serves both the parameterised table and the plain TEST_F at the end of the file, so the tree is
// rebuilt fresh for every row and for that test.
class PaneMouse : public WindowFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Rectangles are (left, top, right, bottom) in the parent's coordinates. E's {10,5,30,25}
        // inside D at (110,60) gives the window rectangle (120,65)-(140,85) that the diagram
        // shows.
        t.A = addProbe(log, *root, "A", {10, 10, 50, 50});
        t.A->setCanOver(true);
        t.B = addProbe(log, *root, "B", {60, 10, 100, 50});
        // C has B's rectangle and the default z-index. Because C is inserted later, the row
        // EqualZIndexes expects C, not B, to get the press at (65,15).
        t.C = addProbe(log, *root, "C", {60, 10, 100, 50});
        t.G = addProbe(log, *root, "G", {110, 10, 140, 40});
        // G is inserted before H, which has the same rectangle, but its z-index of 1 makes it win
        // at (115,15).
        t.G->setZIndex(1);
        t.H = addProbe(log, *root, "H", {110, 10, 140, 40});
        t.F = addProbe(log, *root, "F", {150, 10, 190, 50});
        // Returning inside consumes every event over F, so F logs nothing. A move onto F only
        // makes A leave.
        t.F->filter = [](bool inside, unsigned, UIA::MouseEventData*) { return inside; };
        t.K = addProbe(log, *root, "K", {10, 60, 50, 90});
        t.K->setEnabled(false);
        t.P = addProbe(log, *root, "P", {60, 60, 100, 90});
        // The predicate receives P-local points. P is 40 wide, so x >= 20 is its right half.
        // Window x 65 is local 5, which goes to root; window x 85 is local 25, which goes to P.
        t.P->setHitTest([](GP::Point const& p) { return p.x >= 20; });
        t.D = addProbe(log, *root, "D", {110, 60, 190, 95});
        t.E = addProbe(log, *t.D, "E", {10, 5, 30, 25});
        t.E->passWheel = true;
        // Lays the tree out once, so the rectangles are in place before any row sends input.
        tick();
    }
    Tree t;
};

TEST_P(PaneMouse, SendsTheWidgetEvents)
{
    Row const& row = GetParam();
    if (row.setup)
        row.setup(t);
    // Compares the whole log, so an extra or missing event fails the row as surely as a wrong one.
    EXPECT_EQ(run(row.inputs), row.expected);
}

// Logged points are local to the receiver. Move (15,15) over A at (10,10) logs (5,5), and Leave
// (300,300) for C at (60,10) logs (240,290). The wheel rows imply one step per 1000 of delta, with
// negative deltas giving positive steps. Three deltas of -334 sum to -1002, which gives one step;
// the fourth leaves -336, short of another. A delta of -2500 gives two steps and keeps -500, which
// the next -500 completes. Reversing after -668 drops it, so three deltas of +334 give one step of
// -1.
std::vector<Row> const g_rows = {
    {"HoverEntersMovesAndLeavesInLocalCoordinates",
     nullptr,
     {Move{{15, 15}}, Move{{20, 20}}, Move{{65, 15}}, Leave{{300, 300}}},
     {"A enter (5,5)", "A move (5,5)", "A move (10,10)", "A leave (55,5)", "C enter (5,5)", "C move (5,5)",
      "C leave (240,290)"}},
    {"EqualZIndexesKeepInsertionOrderAHigherIndexWins",
     nullptr,
     {Down{0, {65, 15}}, Up{0, {65, 15}}, Down{0, {115, 15}}, Up{0, {115, 15}}},
     {"C press1 (5,5)", "C release1 (5,5)", "C click1 (5,5)", "G press1 (5,5)", "G release1 (5,5)",
      "G click1 (5,5)"}},
    {"PressAndReleaseOnTheSameWidgetClicks",
     nullptr,
     {Down{0, {15, 15}}, Up{0, {16, 17}}},
     {"A press1 (5,5)", "A release1 (6,7)", "A click1 (6,7)"}},
    {"ReleaseOutsideThePressedWidgetDoesNotClick",
     nullptr,
     {Down{0, {15, 15}}, Drag{{65, 15}}, Up{0, {65, 15}}, Move{{66, 15}}},
     {"A press1 (5,5)", "A drag1 (55,5)", "A release1 (55,5)", "C enter (6,5)", "C move (6,5)"}},
    {"DraggingBackBeforeTheReleaseClicks",
     nullptr,
     {Down{0, {15, 15}}, Drag{{65, 15}}, Drag{{15, 15}}, Up{0, {15, 15}}},
     {"A press1 (5,5)", "A drag1 (55,5)", "A drag1 (5,5)", "A release1 (5,5)", "A click1 (5,5)"}},
    {"ADoubleClickIsReportedOnItsPressAndItsReleaseDoesNotClick",
     nullptr,
     {Down{0, {15, 15}}, Up{0, {15, 15}}, Down{0, {15, 15}, 2}, Up{0, {15, 15}}, Down{0, {15, 15}},
      Up{0, {15, 15}}},
     {"A press1 (5,5)", "A release1 (5,5)", "A click1 (5,5)", "A press1 (5,5)", "A double1 (5,5)",
      "A release1 (5,5)", "A press1 (5,5)", "A release1 (5,5)", "A click1 (5,5)"}},
    {"ReleasingOneOfTwoHeldButtonsEndsThePressOfBothInOrder",
     nullptr,
     {Down{0, {15, 15}}, Down{2, {15, 15}}, Up{2, {15, 15}}, Up{0, {15, 15}}},
     {"A press1 (5,5)", "A press4 (5,5)", "A release1 (5,5)", "A click1 (5,5)", "A release4 (5,5)",
      "A click4 (5,5)"}},
    {"ASecondButtonGoesToTheWidgetThatHoldsTheMouse",
     nullptr,
     {Down{0, {15, 15}}, Down{1, {65, 15}}, Up{1, {65, 15}}},
     {"A press1 (5,5)", "A press2 (55,5)", "A release1 (55,5)", "A release2 (55,5)"}},
    {"AFilteringWidgetEndsDispatchAndClearsTheOverWidget",
     nullptr,
     {Move{{15, 15}}, Move{{155, 15}}, Down{0, {155, 15}}, Up{0, {155, 15}}, Move{{15, 15}}},
     {"A enter (5,5)", "A move (5,5)", "A leave (145,5)", "A enter (5,5)", "A move (5,5)"}},
    {"AFilteringWidgetIsAnOrdinaryTargetWhileAnotherHoldsTheMouse",
     nullptr,
     {Down{0, {15, 15}}, Drag{{155, 15}}, Up{0, {155, 15}}},
     {"A press1 (5,5)", "A drag1 (145,5)", "A release1 (145,5)"}},
    {"ADisabledWidgetIsPassedOverAndItsParentTakesThePress",
     nullptr,
     {Down{0, {15, 65}}, Up{0, {15, 65}}},
     {"root press1 (15,65)", "root release1 (15,65)", "root click1 (15,65)"}},
    {"TheHitTestPredicateGivesTheLeftHalfToTheParent",
     nullptr,
     {Down{0, {65, 65}}, Up{0, {65, 65}}, Down{0, {85, 65}}, Up{0, {85, 65}}},
     {"root press1 (65,65)", "root release1 (65,65)", "root click1 (65,65)", "P press1 (25,5)",
      "P release1 (25,5)", "P click1 (25,5)"}},
    {"ANestedChildIsFoundThroughItsParent",
     nullptr,
     {Down{0, {125, 70}}, Up{0, {125, 70}}},
     {"E press1 (5,5)", "E release1 (5,5)", "E click1 (5,5)"}},
    {"EnteringTheWindowSetsTheOverWidgetAndTheNextMoveEnters",
     nullptr,
     {Enter{{15, 15}}, Move{{16, 16}}},
     {"A enter (6,6)", "A move (6,6)"}},
    {"ThirdsOfAWheelUnitAccumulateToOneStep",
     nullptr,
     {Wheel{-334, {15, 15}}, Wheel{-334, {15, 15}}, Wheel{-334, {15, 15}}, Wheel{-334, {15, 15}}},
     {"A wheel axis=1 steps=1 (5,5)"}},
    {"AReversalOfTheWheelDiscardsTheRemainder",
     nullptr,
     {Wheel{-334, {15, 15}}, Wheel{-334, {15, 15}}, Wheel{334, {15, 15}}, Wheel{334, {15, 15}},
      Wheel{334, {15, 15}}},
     {"A wheel axis=1 steps=-1 (5,5)"}},
    {"ALargeDeltaGivesWholeStepsAndKeepsTheFraction",
     nullptr,
     {Wheel{-2500, {15, 15}, 0}, Wheel{-500, {15, 15}, 0}},
     {"A wheel axis=0 steps=2 (5,5)", "A wheel axis=0 steps=1 (5,5)"}},
    {"TheWheelGoesUpToTheParentAndIsIgnoredWhileAWidgetIsDown",
     nullptr,
     {Wheel{-1000, {125, 70}}, Down{0, {15, 15}}, Wheel{-1000, {15, 15}}},
     {"E wheel axis=1 steps=1 (5,5)", "D wheel axis=1 steps=1 (5,5)", "A press1 (5,5)"}},
};

// Uses each row's name as the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Table, PaneMouse, ::testing::ValuesIn(g_rows),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Both iterations share one fixture. The Up at the end of each pass must clear the down widget so
// the second pass starts from the same state.
TEST_F(PaneMouse, TheOverWidgetFollowsADragOnlyWhenThePressedWidgetAllowsIt)
{
    for (bool keeps : {false, true}) {
        t.A->setKeepsOverWhileDragging(keeps);
        run({Down{0, {15, 15}}, Drag{{65, 15}}});
        // Streaming keeps into the assertion puts the failing iteration's flag in the failure
        // message.
        EXPECT_EQ(window->getOverWidget(), keeps ? t.C.get() : t.A.get()) << keeps;
        EXPECT_EQ(t.A->isDown(), true);
        EXPECT_EQ(t.C->isOver(), keeps);
        run({Up{0, {65, 15}}});
        EXPECT_EQ(window->getDownWidget(), nullptr);
        EXPECT_FALSE(t.A->isDown());
    }
}

} // namespace
