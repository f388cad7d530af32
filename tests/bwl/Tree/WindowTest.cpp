// The toolkit window on the headless binding: size, ticks, the region handed
// to painting, focus and activation, cursors, destruction.

#include "TreeFixture.h"

#include "BWL/Tree/DesignWidget.h"
#include "UIA/CursorManager.h"

#include <algorithm>

using namespace bwltest;

namespace {

class ToolkitWindow : public WindowFixture
{
protected:
    // A is added at (10,10) sized 40 x 40 and laid out by one tick; painted is then cleared, so
    // each test sees only its own paint requests.
    void SetUp() override
    {
        WindowFixture::SetUp();
        A = addProbe(log, *root, "A", {10, 10, 50, 50});
        tick();
        window->painted.clear();
    }
    // Builds the expected region from rectangles, compared with what was painted.
    GP::Region region(std::vector<GP::Rect> const& rects)
    {
        GP::Region r;
        for (GP::Rect const& rect : rects)
            r.addFast(rect);
        return r;
    }
    std::shared_ptr<Probe> A;
};

TEST_F(ToolkitWindow, ThePaneHasTheClientSizeAndIsListed)
{
    EXPECT_EQ(window->getSize(), GP::Point(200, 100));
    EXPECT_EQ(root->getSize(), GP::Point(200, 100));
    EXPECT_NE(window->getEventTimer(), nullptr);
    EXPECT_EQ(window->getWindow(), static_cast<UIA::WindowBase*>(window.get()));
    // The window's pane appears exactly once in the list of active panes.
    auto const& panes = BWL::DesignWidget::s_ActivePanes;
    EXPECT_EQ(std::count(panes.begin(), panes.end(), static_cast<BWL::Pane*>(window.get())), 1);
}

TEST_F(ToolkitWindow, EachTickPaintsWhatChanged)
{
    tick();
    EXPECT_TRUE(window->painted.empty()); // nothing changed: nothing painted
    A->setInvalid(0);
    tick();
    ASSERT_EQ(window->painted.size(), 1u);
    EXPECT_TRUE(window->painted[0] == region({{10, 10, 50, 50}}));
    int const platformPaints = impl->getPaintCount();
    // Moving A to (100,50) repaints its old rectangle (10,10)-(50,50) and its new one
    // (100,50)-(140,90) in a single paint.
    A->setPos({100, 50});
    tick();
    ASSERT_EQ(window->painted.size(), 2u);
    EXPECT_TRUE(window->painted[1] == region({{10, 10, 50, 50}, {100, 50, 140, 90}}));
    EXPECT_TRUE(window->getAccumulatedInvalidRegion().isEmpty());
    // The window was invalidated there too: the platform painted it.
    EXPECT_EQ(impl->getPaintCount(), platformPaints + 1);
}

TEST_F(ToolkitWindow, AResizeLaysOutAndRepaintsTheWholeWindow)
{
    // The resize paints the whole 300 x 120 window at once, without a tick, and resizes the root
    // with it.
    impl->resize({300, 120});
    ASSERT_EQ(window->painted.size(), 1u);
    EXPECT_TRUE(window->painted[0] == region({{0, 0, 300, 120}}));
    EXPECT_EQ(window->getSize(), GP::Point(300, 120));
    EXPECT_EQ(root->getClipRect(), GP::Rect(0, 0, 300, 120));
}

TEST_F(ToolkitWindow, TimersTickWithTheMasterTimerUntilTheWindowIsDestroyed)
{
    A->setTimer(2);
    // A timer of 2 fires once over two ticks.
    tick(2);
    EXPECT_EQ(log.take(), std::vector<std::string>{"A timer"});
    A->setTimer(1);
    // After destroy the window has no event timer, so the pending timer never fires.
    window->destroy();
    EXPECT_EQ(window->getEventTimer(), nullptr);
    tick(3);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(ToolkitWindow, LosingKeyFocusAndActivationClearFocusOverAndDown)
{
    A->setAcceptsFocus(true);
    // Moving onto A and pressing gives it over, down and focus.
    run({Move{{15, 15}}, Down{0, {15, 15}}});
    EXPECT_TRUE(A->isFocus());
    EXPECT_TRUE(A->isOver());
    EXPECT_TRUE(A->isDown());
    impl->setActive(true);
    impl->setActive(false); // key focus lost, resigned key, deactivated
    EXPECT_EQ(window->getFocusWidget(), nullptr);
    EXPECT_EQ(window->getOverWidget(), nullptr);
    EXPECT_EQ(window->getDownWidget(), nullptr);
}

TEST_F(ToolkitWindow, PlatformOperationsReachTheWindow)
{
    static_cast<BWL::Pane&>(*window).setCursor(BWL::kStdCursorIBeam);
    EXPECT_EQ(impl->getCursor(), UIA::CursorManager::getStdCursor(BWL::kStdCursorIBeam));
    static_cast<BWL::Pane&>(*window).resetCursor();
    EXPECT_EQ(impl->getCursor(), nullptr);
    GP::Point p(5, 6);
    window->translateToScreen(p);
    EXPECT_EQ(p, GP::Point(105, 106)); // the headless window sits at (100, 100)
    window->translateToWindow(p);
    EXPECT_EQ(p, GP::Point(5, 6));
    A->setAcceptsFocus(true);
    A->setFocus();
    EXPECT_TRUE(impl->hasKeyFocus());
    // killFocus clears the focus widget.
    static_cast<BWL::Pane&>(*window).killFocus();
    EXPECT_EQ(window->getFocusWidget(), nullptr);
}

TEST_F(ToolkitWindow, TheBackingScaleFactorFollowsTheDisplay)
{
    EXPECT_EQ(window->getBackingScaleFactor(), 1.0f);
    // The new scale reaches the pane and every widget in it.
    impl->setBackingScale(2.0f);
    EXPECT_EQ(static_cast<BWL::Pane&>(*window).getBackingScaleFactor(), 2.0f);
    EXPECT_EQ(A->getBackingScaleFactor(), 2.0f);
}

} // namespace
