// Keys and focus, widget timers, overlays, moving widgets between parents and
// panes, and widgets destroyed by their own handlers.

#include "TreeFixture.h"

#include "BWL/Tree/DesignWidget.h"

using namespace bwltest;

namespace {

constexpr unsigned kKeyA = 30; // evdev code of the A key

// --- keys and focus -----------------------------------------------------------------

// root (accepts focus) > X (accepts focus) > Y (accepts input) > Z
class PaneKeys : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        root->setAcceptsFocus(true);
        // The rectangles are relative to each parent. Z's local (10,10) lands at window (30,30),
        // because X and Y each add 10.
        X = addProbe(log, *root, "X", {10, 10, 190, 90});
        X->setAcceptsFocus(true);
        Y = addProbe(log, *X, "Y", {10, 10, 170, 70});
        Y->setAcceptsInput(true);
        Z = addProbe(log, *Y, "Z", {10, 10, 50, 50});
        tick();
    }
    std::shared_ptr<Probe> X, Y, Z;
};

TEST_F(PaneKeys, APressGivesFocusAndInputToTheNearestWidgetsThatAcceptThem)
{
    // The press at window (35,35) is local (5,5) in Z. Focus goes up to X and input goes to Y, and
    // "Y input on" is logged before Z's press.
    EXPECT_EQ(
        run({Down{0, {35, 35}}, Up{0, {35, 35}}}),
        (std::vector<std::string>{"Y input on", "Z press1 (5,5)", "Z release1 (5,5)", "Z click1 (5,5)"}));
    EXPECT_TRUE(X->isFocus());
    EXPECT_TRUE(Y->isInput());
    EXPECT_EQ(impl->hasKeyFocus(), true);

    // A press on a widget below no focus-accepting widget kills the focus.
    root->setAcceptsFocus(false);
    // O lies outside X. Now that root no longer accepts focus, nothing above O can take it.
    auto const other = addProbe(log, *root, "O", {195, 0, 200, 5});
    tick();
    run({Down{0, {196, 1}}, Up{0, {196, 1}}});
    EXPECT_EQ(window->getFocusWidget(), nullptr);
    EXPECT_EQ(window->getInputWidget(), nullptr);
}

TEST_F(PaneKeys, KeysGoUpTheInputChainThenUpTheFocusChain)
{
    struct Case
    {
        char const* name;
        std::function<void()> setup;
        std::vector<std::string> expected;
    };
    // Each case lists how far the keydown climbs. It runs up from Y through X to root and stops at
    // the first widget whose handlesKeys is set. With key focus disabled it stays in the input
    // chain. A disabled X is skipped on the way up.
    std::vector<Case> const cases = {
        {"nobody handles it", [] {}, {"Y keydown 41", "X keydown 41", "root keydown 41"}},
        {"the focus widget handles it", [&] { X->handlesKeys = true; }, {"Y keydown 41", "X keydown 41"}},
        {"the input widget handles it", [&] { Y->handlesKeys = true; }, {"Y keydown 41"}},
        {"key focus disabled", [&] { window->setKeyFocusEnabled(false); }, {"Y keydown 41"}},
        {"a disabled focus widget is passed over",
         [&] { X->setEnabled(false); },
         {"Y keydown 41", "root keydown 41"}},
    };
    // Every case starts with the input on Y and the focus on X, both found from Z, so the cases
    // don't depend on one another.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Z->setFocus();
        window->setInput(Z.get());
        c.setup();
        EXPECT_EQ(run({Key{kKeyA}}), c.expected);
        // Restores each switch the cases flip. The tick then lets the re-enabled X settle before
        // the next case.
        X->handlesKeys = Y->handlesKeys = false;
        X->setEnabled(true);
        window->setKeyFocusEnabled(true);
        tick();
    }
}

TEST_F(PaneKeys, FocusSearchAndTheInputWidget)
{
    Z->setFocus(); // Z and Y do not accept focus: X takes it
    EXPECT_TRUE(X->isFocus());
    root->setFocus();
    EXPECT_TRUE(root->isFocus());
    // Moving the focus to root records X as the previous focus widget.
    EXPECT_EQ(window->getPreviousFocusWidget(), X.get());

    // setInput finds Y from Z, and the focus moves to Y's focus-accepting ancestor.
    window->setInput(Z.get());
    EXPECT_TRUE(Y->isInput());
    EXPECT_TRUE(X->isFocus());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Y input on"}));
    // A disabled widget cannot take the input: the input is cleared.
    Y->setEnabled(false);
    window->setInput(Y.get());
    EXPECT_EQ(window->getInputWidget(), nullptr);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"Y input off"}));
    // setFocus drops the input widget first.
    Y->setEnabled(true);
    window->setInput(Z.get());
    root->setFocus();
    EXPECT_EQ(window->getInputWidget(), nullptr);
    EXPECT_TRUE(root->isFocus());

    // Hiding the focus widget kills the focus (layout hides it).
    X->setFocus();
    X->setActive(false);
    tick();
    EXPECT_EQ(window->getFocusWidget(), root.get());
}

TEST_F(PaneKeys, AWidgetThatRemovesItselfWhileHandlingAKeyEndsItsChain)
{
    // The hook erases Y from X during Y's own keydown, so Y leaves the tree while its event is
    // still being dispatched.
    Y->keyHook = [this, y = Y.get()](unsigned id) {
        if (id == UIA::kEventKeyDown)
            X->eraseChild(*y);
    };
    window->setInput(Z.get());
    // Dropping the test's references to Y and Z, Y's child, lets the erase free them. The weak
    // pointer and the raw pointer stay behind so the results can be checked afterwards.
    std::weak_ptr<Probe> weak = Y;
    Probe* const raw = Y.get();
    Y.reset();
    Z.reset();
    // Y leaves the tree inside its handler: it is no longer the input widget
    // and the input chain ends; the focus chain still runs.
    EXPECT_EQ(run({Key{kKeyA}}),
              (std::vector<std::string>{"Y keydown 41", "X keydown 41", "root keydown 41"}));
    EXPECT_TRUE(weak.expired());
    // The raw pointer is only compared and never dereferenced, because Y has already been freed.
    EXPECT_NE(window->getInputWidget(), raw);
    EXPECT_TRUE(X->isFocus());
}

// --- timers ---------------------------------------------------------------------------

class PaneTimers : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        A = addProbe(log, *root, "A", {10, 10, 50, 50});
        B = addProbe(log, *root, "B", {60, 10, 100, 50});
        tick();
    }
    // Replays n ticks through run and returns what they logged.
    std::vector<std::string> ticks(int n) { return run({Tick{n}}); }
    std::shared_ptr<Probe> A, B;
};

TEST_F(PaneTimers, OneShotCountdownsInTicks)
{
    // getTimer reports the ticks left. From the tests, -1 means there is no entry and 0 means an
    // entry that has been stopped. After 2 of 3 ticks, 1 is left, and the third tick fires.
    A->setTimer(3);
    EXPECT_EQ(ticks(2), std::vector<std::string>{});
    EXPECT_EQ(window->getTimer(*A), 1);
    EXPECT_EQ(ticks(1), std::vector<std::string>{"A timer"});
    EXPECT_EQ(window->getTimer(*A), -1); // spent entries are dropped
    EXPECT_EQ(ticks(5), std::vector<std::string>{});

    // A repeating timer re-arms itself from onTimer.
    int left = 3;
    // The hook re-arms from inside onTimer. The first timer fires at tick 1 (left 2, set 2), again
    // at tick 3 (left 1, set 2), and again at tick 5 (left 0, no re-arm). That makes three lines
    // in eight ticks.
    A->timerHook = [&] {
        if (--left > 0)
            A->setTimer(2);
    };
    A->setTimer(1);
    EXPECT_EQ(ticks(8), (std::vector<std::string>{"A timer", "A timer", "A timer"}));
}

TEST_F(PaneTimers, ZeroTicksStopsARunningCountdownAndTheEntryGoesAtTheNextTick)
{
    A->setTimer(5);
    ticks(1);
    // Zero stops the running entry but keeps it, at 0, until the next tick removes it.
    A->setTimer(0);
    EXPECT_EQ(window->getTimer(*A), 0);
    EXPECT_EQ(ticks(1), std::vector<std::string>{});
    EXPECT_EQ(window->getTimer(*A), -1);
    // A negative count on a widget with no entry creates none.
    B->setTimer(-3); // no entry: nothing to stop
    EXPECT_EQ(window->getTimer(*B), -1);
}

TEST_F(PaneTimers, AHiddenWidgetKeepsItsEntryButDoesNotCountDown)
{
    A->setTimer(2);
    // While A is inactive its entry stays at 2 across ten ticks. Once A is active again, two ticks
    // fire it.
    A->setActive(false);
    EXPECT_EQ(ticks(10), std::vector<std::string>{});
    EXPECT_EQ(window->getTimer(*A), 2);
    A->setActive(true);
    EXPECT_EQ(ticks(2), std::vector<std::string>{"A timer"});
}

TEST_F(PaneTimers, ATimerSetWithoutAPaneStartsAtTheWidgetsFirstLayout)
{
    // With no pane, the count is kept as the pending timer. It reaches the pane's table only when
    // a tick lays W out, and the pending value is then reset to 0.
    auto detached = std::make_shared<Probe>(log);
    detached->setTimer(2);
    EXPECT_EQ(detached->getPendingTimer(), 2);
    root->insertChildWidget(detached, "W");
    // The tick that lays W out enters its timer: two more ticks to go.
    EXPECT_EQ(ticks(2), std::vector<std::string>{});
    EXPECT_EQ(ticks(1), std::vector<std::string>{"W timer"});
    EXPECT_EQ(detached->getPendingTimer(), 0);
}

TEST_F(PaneTimers, AWidgetLeavingThePaneLosesItsTimer)
{
    A->setTimer(2);
    B->setTimer(2);
    // Erasing A stops its entry at 0 straight away, and the next tick drops it. B still fires
    // after its two ticks.
    root->eraseChild(*A);
    EXPECT_EQ(window->getTimer(*A), 0);
    EXPECT_EQ(ticks(3), std::vector<std::string>{"B timer"});
    EXPECT_EQ(window->getTimer(*A), -1);
}

TEST_F(PaneTimers, WidgetsDestroyedFromATimerHandler)
{
    // Each handler destroys itself and the other widget, whichever runs first.
    A->setTimer(1);
    B->setTimer(1);
    // Clearing the children and dropping the test's references destroys both widgets inside the
    // first handler to run. The other widget's timer must then be skipped.
    auto destroyBoth = [this] {
        root->clearChildren();
        A.reset();
        B.reset();
    };
    A->timerHook = destroyBoth;
    B->timerHook = destroyBoth;
    std::vector<std::string> const lines = ticks(2);
    // ASSERT rather than EXPECT, so lines[0] is never read from an empty vector.
    ASSERT_EQ(lines.size(), 1u); // the second never runs
    EXPECT_TRUE(lines[0] == "A timer" || lines[0] == "B timer");
    EXPECT_EQ(root->getChildren().size(), 0u);
}

// --- overlays -----------------------------------------------------------------------------

class PaneOverlays : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        A = addProbe(log, *root, "A", {10, 10, 50, 50});
        // Below A in the tree, but an overlay takes the mouse first.
        O = addProbe(log, *root, "O", {10, 10, 50, 50});
        O->setZIndex(-1);
        // Records every value the signal sends. The scoped connection disconnects when the fixture
        // is destroyed, so the lambda never outlives the vector it captures.
        connection = window->getOverlaySignal().connect([this](bool any) { signals.push_back(any); });
        tick();
    }
    std::shared_ptr<Probe> A, O;
    std::vector<bool> signals;
    boost::signals2::scoped_connection connection;
};

TEST_F(PaneOverlays, TheSignalTellsWhenTheFirstArrivesAndTheLastLeaves)
{
    // A null widget is ignored, and adding O again moves it to the end instead of duplicating it.
    // Removing O twice is harmless. The signal sends true only on the first add and false only on
    // the last removal.
    window->addOverlayWidget(nullptr);
    window->addOverlayWidget(O);
    window->addOverlayWidget(A);
    window->addOverlayWidget(O); // again: moves to the top
    EXPECT_EQ(window->getOverlayWidgets(), (std::vector<std::shared_ptr<Widget>>{A, O}));
    window->removeOverlayWidget(O.get());
    window->removeOverlayWidget(O.get());
    window->removeOverlayWidget(A.get());
    EXPECT_EQ(signals, (std::vector<bool>{true, false}));
}

TEST_F(PaneOverlays, AnOverlayTakesTheMouseBeforeTheTree)
{
    EXPECT_EQ(run({Down{0, {15, 15}}, Up{0, {15, 15}}}),
              (std::vector<std::string>{"A press1 (5,5)", "A release1 (5,5)", "A click1 (5,5)"}));
    window->addOverlayWidget(O);
    EXPECT_EQ(run({Down{0, {15, 15}}, Up{0, {15, 15}}}),
              (std::vector<std::string>{"O press1 (5,5)", "O release1 (5,5)", "O click1 (5,5)"}));
}

TEST_F(PaneOverlays, ResizingTheWindowErasesEveryOverlayFromItsParent)
{
    window->addOverlayWidget(O);
    auto detached = std::make_shared<Probe>(log); // an overlay outside the tree
    window->addOverlayWidget(detached);
    // The resize empties the overlay list and erases O from root. The detached probe has no parent
    // to leave, and A stays in the tree. The root is resized with the window.
    impl->resize({300, 150});
    EXPECT_TRUE(window->getOverlayWidgets().empty());
    EXPECT_EQ(O->getParent(), nullptr);
    EXPECT_EQ(O->getPane(), nullptr);
    EXPECT_EQ(A->getParent(), root.get());
    EXPECT_EQ(signals, (std::vector<bool>{true, false}));
    EXPECT_EQ(window->getSize(), GP::Point(300, 150));
    EXPECT_EQ(root->getSize(), GP::Point(300, 150));
}

// --- moving widgets ---------------------------------------------------------------------------

class PaneReparenting : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        left = addProbe(log, *root, "left", {0, 0, 100, 100});
        right = addProbe(log, *root, "right", {100, 0, 200, 100});
        moving = addProbe(log, *left, "M", {10, 10, 30, 30});
        tick();
    }
    std::shared_ptr<Probe> left, right, moving;
};

TEST_F(PaneReparenting, InsertingAWidgetThatHasAParentMovesIt)
{
    moving->setAcceptsFocus(true);
    moving->setFocus();
    moving->setTimer(5);
    // Passes left's own child pointer. The widget is moved, not copied, and it takes the new name.
    right->insertChildWidget(left->getChildren().front(), "M2"); // the old parent's own slot
    EXPECT_TRUE(left->getChildren().empty());
    ASSERT_EQ(right->getChildren().size(), 1u);
    EXPECT_EQ(right->getChildren().front(), moving);
    EXPECT_EQ(moving->getParent(), right.get());
    EXPECT_EQ(moving->getName(), bv::symbol("M2"));
    EXPECT_EQ(moving->getPane(), window.get());
    // It left the pane on the way: focus and timer were given up.
    EXPECT_EQ(window->getFocusWidget(), nullptr);
    EXPECT_EQ(window->getTimer(*moving), 0);
    // After layout, M sits at right's x of 100 plus its own 10, which is window (110,10).
    tick();
    EXPECT_EQ(moving->getWindowPos(), GP::Point(110, 10));
    EXPECT_EQ(run({Down{0, {115, 15}}, Up{0, {115, 15}}}),
              (std::vector<std::string>{"M2 press1 (5,5)", "M2 release1 (5,5)", "M2 click1 (5,5)"}));
}

TEST_F(PaneReparenting, AWidgetCannotBecomeItsOwnDescendant)
{
    // Inserting an ancestor, the widget itself, or null leaves the tree unchanged.
    moving->insertChildWidget(left, "loop");
    moving->insertChildWidget(moving, "self");
    left->insertChildWidget(nullptr, "none");
    EXPECT_EQ(left->getParent(), root.get());
    EXPECT_TRUE(moving->getChildren().empty());
    EXPECT_EQ(left->getChildren().size(), 1u);
}

TEST_F(PaneReparenting, MovingIntoAnotherPaneClearsTheOldPanesSlots)
{
    // A second pane on the stack gives the widget somewhere else to go. Its root is set before
    // anything is inserted.
    BWL::Pane other;
    auto otherRoot = std::make_shared<Probe>(log);
    other.setSize({50, 50});
    other.setRoot(otherRoot, "other");
    moving->setAcceptsFocus(true);
    // The move makes M the over and entered widget, and the press makes it the down widget. Every
    // one of these slots must then be cleared when M leaves.
    run({Move{{15, 15}}, Down{0, {15, 15}}});
    moving->setFocus();
    EXPECT_EQ(window->getDownWidget(), moving.get());
    otherRoot->insertChildWidget(moving, "M");
    EXPECT_EQ(moving->getPane(), &other);
    EXPECT_EQ(window->getDownWidget(), nullptr);
    EXPECT_EQ(window->getOverWidget(), nullptr);
    EXPECT_EQ(window->getEnteredWidget(), nullptr);
    EXPECT_EQ(window->getFocusWidget(), nullptr); // left has no focus to take
    // The release now reaches the widget under the mouse.
    EXPECT_EQ(run({Up{0, {15, 15}}}), (std::vector<std::string>{"left release1 (15,15)"}));
    // Being inserted into the other pane's tree must not register that pane twice in the shared
    // list.
    EXPECT_EQ(
        std::count(BWL::DesignWidget::s_ActivePanes.begin(), BWL::DesignWidget::s_ActivePanes.end(), &other),
        1);
}

// --- widgets destroyed by their own handlers --------------------------------------------------

class PaneDestruction : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        A = addProbe(log, *root, "A", {10, 10, 50, 50});
        A->setCanOver(true);
        inner = addProbe(log, *A, "I", {5, 5, 35, 35});
        tick();
        weakA = A;
        weakInner = inner;
    }
    // The handler takes its widget (and its subtree) out of the tree and drops
    // the test's references: only the pane's dispatch still holds them.
    void destroyOn(Probe& probe, unsigned code)
    {
        // The hook fires only for the given event id. The +N offsets pick the event for the button
        // logged as N, so kMouseClicked + 1 is "click1". weakA.lock reaches A even after the test
        // has dropped its own pointer.
        probe.mouseHook = [this, code](unsigned id, UIA::MouseEventData*) {
            if (id == code) {
                root->eraseChild(*weakA.lock());
                A.reset();
                inner.reset();
            }
        };
    }
    std::shared_ptr<Probe> A, inner;
    std::weak_ptr<Probe> weakA, weakInner;
};

TEST_F(PaneDestruction, OnItsClick)
{
    destroyOn(*inner, Widget::kMouseClicked + 1);
    inner.reset();
    EXPECT_EQ(run({Down{0, {20, 20}}, Up{0, {20, 20}}, Move{{20, 20}}}),
              (std::vector<std::string>{"I press1 (5,5)", "I release1 (5,5)", "I click1 (5,5)",
                                        "root enter (20,20)", "root move (20,20)"}));
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(weakInner.expired());
    EXPECT_EQ(window->getDownWidget(), nullptr);
}

TEST_F(PaneDestruction, OnItsReleaseAwayFromIt)
{
    // Only the pane's dispatch holds the pressed widget: the mouse is over
    // another one. Both held buttons are still released to it.
    destroyOn(*inner, Widget::kMouseReleased + 1);
    inner.reset();
    EXPECT_EQ(run({Down{0, {20, 20}}, Down{1, {20, 20}}, Drag{{150, 80}}, Up{0, {150, 80}}}),
              (std::vector<std::string>{"I press1 (5,5)", "I press2 (5,5)", "I drag1 (135,65)",
                                        "I release1 (135,65)", "I release2 (135,65)"}));
    EXPECT_TRUE(weakInner.expired());
    EXPECT_EQ(window->getDownWidget(), nullptr);
}

TEST_F(PaneDestruction, OnItsPressWithTwoButtonsHeld)
{
    destroyOn(*inner, Widget::kMousePressed + 2);
    inner.reset();
    EXPECT_EQ(run({Down{0, {20, 20}}, Down{1, {20, 20}}, Up{0, {20, 20}}}),
              (std::vector<std::string>{"I press1 (5,5)", "I press2 (5,5)", "root release1 (20,20)",
                                        "root release2 (20,20)"}));
    EXPECT_TRUE(weakInner.expired());
}

TEST_F(PaneDestruction, OnEnteringAndOnLeaving)
{
    destroyOn(*inner, Widget::kMouseEntered);
    inner.reset();
    EXPECT_EQ(run({Move{{20, 20}}, Move{{21, 21}}}),
              (std::vector<std::string>{"I enter (5,5)", "root enter (21,21)", "root move (21,21)"}));
    EXPECT_TRUE(weakInner.expired());
}

TEST_F(PaneDestruction, OnLeavingWhileAnotherWidgetEnters)
{
    auto other = addProbe(log, *root, "B", {60, 10, 100, 50});
    tick();
    // A is destroyed in its own leave handler while B is being entered, and B still gets its enter
    // and move.
    destroyOn(*A, Widget::kMouseLeft);
    EXPECT_EQ(run({Move{{12, 12}}, Move{{65, 15}}}),
              (std::vector<std::string>{"A enter (2,2)", "A move (2,2)", "A leave (55,5)", "B enter (5,5)",
                                        "B move (5,5)"}));
    EXPECT_TRUE(weakA.expired());
}

TEST_F(PaneDestruction, InItsMouseFilter)
{
    // The filter erases I's parent on the first inside event. Neither widget logs anything, and
    // root is entered only on the second move.
    inner->filter = [this](bool inside, unsigned, UIA::MouseEventData*) {
        if (inside && A) {
            root->eraseChild(*A);
            A.reset();
        }
        return inside;
    };
    inner.reset();
    EXPECT_EQ(run({Move{{20, 20}}, Move{{21, 21}}}),
              (std::vector<std::string>{"root enter (21,21)", "root move (21,21)"}));
    EXPECT_TRUE(weakInner.expired());
}

TEST_F(PaneDestruction, TheRootReplacedFromAHandler)
{
    // Replacing the root during the press ends all dispatch. The release and the move that follow
    // log nothing, because no tree is left.
    inner->mouseHook = [this](unsigned id, UIA::MouseEventData*) {
        if (id == Widget::kMousePressed + 1) {
            window->setRoot(nullptr, "");
            root.reset();
            A.reset();
            inner.reset();
        }
    };
    EXPECT_EQ(run({Down{0, {20, 20}}, Up{0, {20, 20}}, Move{{20, 20}}}),
              (std::vector<std::string>{"I press1 (5,5)"}));
    EXPECT_TRUE(weakA.expired());
    EXPECT_EQ(window->getRoot(), nullptr);
}

} // namespace
