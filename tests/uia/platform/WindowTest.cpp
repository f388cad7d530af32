/*
 * Exercises windows on the headless binding: creation, showing and painting into a simulated
 * screen at backing scales 1 and 2, partial invalidation, alpha compositing, full-screen rules,
 * how styles and classes resolve into an appearance, lifetime and auto-delete, geometry and saved
 * state, forwarding to the application, ideal size, and the cursor table with the busy-cursor
 * guard. Each test uses HeadlessTest's application, event log and binding. Windows record their
 * events as RecordingWindow lines, and HEADLESS::WindowImpl::of exposes the platform side so a
 * test can paint on demand and read back pixels, titles and cursors.
 */
#include "HeadlessFixture.h"

#include "UIA/BusyCursor.h"
#include "UIA/CursorManager.h"
#include "UIA/DeviceContext.h"
#include "UIA/DragDrop.h"
#include "UIA/Picture.h"
#include "UIA/WindowImpl.h"

using namespace uiatest;

namespace {

using Windows = HeadlessTest;

// Paints a picture of the window's device size with a marker colour per
// logical quadrant.
struct PaintingWindow : TestWindow
{
    PaintingWindow(EventLog& log) : TestWindow(log, "win")
    {
        handler = [this](unsigned id, EventData* data) {
            if (id != kEventWindowPaint)
                return false;
            auto* dc = static_cast<PaintEventData*>(data)->deviceContext;
            // The picture is sized in device pixels, the logical size times the backing scale, so
            // nothing is stretched on the screen.
            float const scale = dc->getBackingScaleFactor();
            GP::Point const size = getSize(true);
            UIA::Picture picture;
            picture.setSize(int(size.x * scale), int(size.y * scale));
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    picture.getRow(y)[x] = (x < picture.getWidth() / 2 ? 0xFF00FF00u : 0xFF0000FFu) ^ (y & 1);
            dc->updateFromPicture(picture, false);
            return true;
        };
    }
};

TEST_F(Windows, CreationShowAndPaintAtScaleOneAndTwo)
{
    PaintingWindow window(log);
    EXPECT_FALSE(window.isCreated());
    window.show(true); // not created: only the will-show event
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000013"}));

    // kStyleFixedSize turns off both resizing and full-screen capability.
    ASSERT_TRUE(window.create(createData(60, 40, kStyleFixedSize, "Fixed")));
    auto* impl = HEADLESS::WindowImpl::of(window);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->getTitle(), "Fixed");
    EXPECT_FALSE(impl->getAppearance().resizable);
    EXPECT_FALSE(impl->getAppearance().fullScreenCapable);
    EXPECT_EQ(window.getSize(true), GP::Point(60, 40));
    // 100,100 is the same default position that resolveWindowAppearance gives in the appearance
    // test below.
    EXPECT_EQ(window.getPosition(false), GP::Point(100, 100));
    window.show(true);
    window.show(true); // already visible: no second will-show
    EXPECT_TRUE(impl->paint());
    // Create, the first show and the paint each log one event in that order; the repeated show
    // adds nothing.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000000", "win 1000013", "win 1000002"}));
    EXPECT_EQ(impl->getScreen().width, 60);
    EXPECT_EQ(impl->getScreen().pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(impl->getScreen().pixel(59, 1), 0xFF0000FEu);

    // At scale 2 the window paints twice the pixels: one picture pixel per
    // device pixel, nothing stretched.
    impl->setBackingScale(2.0f);
    EXPECT_EQ(window.getBackingScaleFactor(), 2.0f);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000015 scale=2"}));
    ASSERT_TRUE(impl->paint());
    EXPECT_EQ(impl->getScreen().width, 120);
    EXPECT_EQ(impl->getScreen().height, 80);
    EXPECT_EQ(impl->getScreen().pixel(59, 3), 0xFF00FF01u);
    EXPECT_EQ(impl->getScreen().pixel(60, 3), 0xFF0000FEu);
    EXPECT_FALSE(impl->paint()); // nothing invalid
}

TEST_F(Windows, InvalidatingARegionRepaintsOnlyWhereItLies)
{
    TestWindow window(log, "win");
    std::uint32_t colour = 0xFF111111u;
    window.handler = [&](unsigned id, EventData* data) {
        if (id != kEventWindowPaint)
            return false;
        UIA::Picture picture;
        picture.setSize(60, 40);
        picture.fillArea(0, 0, 60, 40, colour);
        static_cast<PaintEventData*>(data)->deviceContext->updateFromPicture(picture, false);
        return true;
    };
    // The first paint fills the whole screen with 0xFF111111 so repainted pixels can be told apart
    // later.
    window.create(createData(60, 40));
    window.show(true);
    auto* impl = HEADLESS::WindowImpl::of(window);
    ASSERT_TRUE(impl->paint());

    colour = 0xFF222222u;
    GP::Region region;
    region.addFast(GP::Rect(5, 5, 10, 10));
    region.addFast(GP::Rect(20, 8, 30, 12));
    window.invalidateRegion(region);
    EXPECT_TRUE(impl->getInvalidRegion() == region); // each rectangle, not the whole window
    ASSERT_TRUE(impl->paint());
    // One pass over the region's bounding rectangle; nothing outside it.
    EXPECT_EQ(impl->getScreen().pixel(5, 5), 0xFF222222u);
    // The pixels show Rect taking left, top, right and bottom with exclusive right and bottom: the
    // bounding box spans x 5 to 29 and y 5 to 11, so (29,11) is repainted while (30,11) and
    // (29,12) are not.
    EXPECT_EQ(impl->getScreen().pixel(29, 11), 0xFF222222u);
    EXPECT_EQ(impl->getScreen().pixel(4, 5), 0xFF111111u);
    EXPECT_EQ(impl->getScreen().pixel(30, 11), 0xFF111111u);
    EXPECT_EQ(impl->getScreen().pixel(29, 12), 0xFF111111u);
    EXPECT_TRUE(impl->getInvalidRegion().isEmpty());
}

TEST_F(Windows, TransparentWindowsCompositeThePictureOverTheScreen)
{
    TestWindow window(log, "win");
    window.handler = [&](unsigned id, EventData* data) {
        if (id != kEventWindowPaint)
            return false;
        UIA::Picture picture;
        picture.setSize(4, 2);
        // Every pixel has alpha 0x80, and updateFromPicture is asked to blend.
        picture.clear(0x80FF0000u);
        static_cast<PaintEventData*>(data)->deviceContext->updateFromPicture(picture, true);
        return true;
    };
    window.create(createData(4, 2, kStyleTransparent));
    EXPECT_TRUE(window.hasAlphaBlending());
    window.show(true);
    auto* impl = HEADLESS::WindowImpl::of(window);
    ASSERT_TRUE(impl->paint());
    EXPECT_EQ(impl->getScreen().pixel(3, 1), 0x80FF0000u); // over nothing: the picture itself
    // The second paint blends over the first, so the half-alpha picture meets itself: 128 + 128 ×
    // (255 − 128) / 255 is about 192, which is 0xC0.
    window.invalidate();
    ASSERT_TRUE(impl->paint());
    EXPECT_EQ(impl->getScreen().pixel(3, 1), 0xC0FF0000u); // half over half: alpha 192
}

TEST_F(Windows, FullScreenOnlyForResizableStandaloneWindows)
{
    TestWindow fixed(log, "fixed"), free(log, "free");
    fixed.create(createData(50, 50, kStyleFixedSize));
    free.create(createData(50, 50));
    fixed.setFullScreenMode({});
    free.setFullScreenMode({});
    // The fixed-size window ignores the request and keeps its size.
    EXPECT_FALSE(fixed.isFullScreenMode());
    EXPECT_TRUE(free.isFullScreenMode());
    // Full screen takes the headless desktop size of 1280 by 1024, and reset gives back 50 by 50.
    EXPECT_EQ(free.getSize(true), GP::Point(1280, 1024));
    free.resetFullScreenMode();
    EXPECT_EQ(free.getSize(true), GP::Point(50, 50));
    TestWindow both(log, "both");
    // kStyleResizable brings back resizing but not full-screen capability when combined with
    // kStyleFixedSize.
    both.create(createData(50, 50, kStyleFixedSize | kStyleResizable));
    EXPECT_TRUE(HEADLESS::WindowImpl::of(both)->getAppearance().resizable);
    EXPECT_FALSE(HEADLESS::WindowImpl::of(both)->getAppearance().fullScreenCapable);
}

TEST_F(Windows, AppearanceOfStylesAndClasses)
{
    // extraFields goes into validFields, so only the style bits decide here, and the third
    // argument is true only for the plain window class.
    auto resolve = [](std::uint32_t style, eWindowClass cls, std::uint8_t extraFields = 0) {
        Window::CreateData data;
        data.style = style;
        data.validFields = extraFields;
        return DETAIL::resolveWindowAppearance(data, cls, cls == kWindowClassWindow);
    };
    auto plain = resolve(0, kWindowClassWindow);
    EXPECT_EQ(plain.contentSize, GP::Point(400, 300));
    EXPECT_EQ(plain.position, GP::Point(100, 100));
    EXPECT_TRUE(plain.titled && plain.closable && plain.resizable && plain.fullScreenCapable);
    EXPECT_FALSE(resolve(kStyleNoCloseButton, kWindowClassWindow).closable);
    EXPECT_FALSE(resolve(kStyleNoTitleBar, kWindowClassWindow).titled);
    EXPECT_FALSE(resolve(kStyleBorderless, kWindowClassWindow).decorated);
    // A floating window sits at level 3, raised to 101 with kStylePopupLevel and to 1000 with
    // kStyleTopmost; a panel gets level 3 with no style at all.
    EXPECT_EQ(resolve(kStyleFloating, kWindowClassWindow).level, 3);
    EXPECT_EQ(resolve(kStyleFloating | kStylePopupLevel, kWindowClassWindow).level, 101);
    EXPECT_EQ(resolve(kStyleFloating | kStyleTopmost, kWindowClassWindow).level, 1000);
    auto panel = resolve(0, kWindowClassPanel);
    EXPECT_TRUE(panel.utility);
    EXPECT_EQ(panel.level, 3);
    auto dialog = resolve(0, kWindowClassDialog);
    EXPECT_TRUE(dialog.titled);
    // A dialog is titled but neither closable nor resizable unless kStyleDialogClosable and
    // kStyleResizable ask for it.
    EXPECT_FALSE(dialog.closable || dialog.resizable);
    EXPECT_TRUE(resolve(kStyleDialogClosable | kStyleResizable, kWindowClassDialog).closable);
    // kStyleNoTitleBar removes a dialog's decoration entirely, not just its title.
    EXPECT_FALSE(resolve(kStyleNoTitleBar, kWindowClassDialog).decorated);
    EXPECT_TRUE(resolve(kStyleTransparent, kWindowClassOverlay).transparent);
}

TEST_F(Windows, SecondaryWindowsDoNotBecomeMainAndAutoDeleteOnClose)
{
    TestWindow main(log, "main");
    main.create(createData(50, 50));
    auto* panel = new TestPanel(log, "panel");
    panel->setAutoDelete(true);
    // Created as a panel, so the earlier standalone window stays main although this one came
    // later.
    panel->create(createData(20, 20), kWindowClassPanel);
    EXPECT_EQ(app->getMainWindow(), &main);
    EXPECT_EQ(Application::getWindows().size(), 2u);
    log.lines.clear();
    // A panel's close request is its own business: no quit request.
    EXPECT_TRUE(HEADLESS::WindowImpl::of(*panel)->clickCloseButton());
    // The close request carries allow=1, then the destroy event and the auto-delete destructor
    // line follow, and the window list drops to one.
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"panel 1000012 allow=1", "panel 1000001", "panel deleted"}));
    EXPECT_EQ(Application::getWindows().size(), 1u);
    EXPECT_FALSE(app->isQuitRequested());
}

TEST_F(Windows, DestroyAllWindowsAndDeletingAWindow)
{
    {
        TestWindow scoped(log, "scoped");
        scoped.create(createData(10, 10));
        // The only standalone window becomes main without being set.
        EXPECT_EQ(app->getMainWindow(), &scoped);
    }
    // The destroyed window no longer is the main window nor listed.
    EXPECT_EQ(app->getMainWindow(), nullptr);
    EXPECT_TRUE(Application::getWindows().empty());

    auto* a = new TestWindow(log, "a");
    a->setAutoDelete(true);
    a->create(createData(10, 10));
    TestPanel b(log, "b");
    b.create(createData(10, 10));
    log.lines.clear();
    // The log shows a before b: a, marked auto-delete, is deleted right after its destroy event,
    // while b is only destroyed and lives on until the end of scope.
    Application::destroyAllWindows();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a 1000001", "a deleted", "b 1000001"}));
    EXPECT_FALSE(b.isCreated());
    EXPECT_TRUE(Application::getWindows().empty());
}

TEST_F(Windows, ResizeMovesAndPlacement)
{
    TestWindow window(log, "win");
    window.create(createData(100, 80));
    window.show(true);
    log.lines.clear();
    window.setSize(GP::Point(120, 90), true);
    window.setPosition(GP::Point(5, 6), false);
    // Each setter logs one event, in the order called.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000003", "win 1000004"}));
    GP::Point p(1, 2);
    window.toScreen(p);
    // toScreen adds the window position 5,6, so (1,2) becomes (6,8); fromScreen subtracts it
    // again.
    EXPECT_EQ(p, GP::Point(6, 8));
    window.fromScreen(p);
    EXPECT_EQ(p, GP::Point(1, 2));

    WindowState state;
    ASSERT_TRUE(window.getState(state));
    EXPECT_EQ(state.showState, 1);
    EXPECT_EQ(state.size, GP::Point(120, 90));
    EXPECT_EQ(state.kind, 3);
    // A saved size too large for the desktop is not applied; the position is.
    WindowState saved;
    saved.size = GP::Point(9000, 9000);
    saved.position = GP::Point(30, 40);
    saved.showState = 2;
    window.restoreState(saved);
    EXPECT_EQ(window.getSize(true), GP::Point(120, 90));
    EXPECT_EQ(window.getPosition(false), GP::Point(30, 40));
    // showState 2 in the saved state leaves the window minimised.
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(Windows, MainWindowPassesDragAndDropToTheApplication)
{
    TestWindow window(log, "win");
    window.create(createData(100, 80));
    int busyDuringEvent = -1;
    // The hook answers only event 1310 and samples the window's busy count while the application
    // is handling it.
    app->onEventHook = [&](unsigned id, EventData*) {
        if (id == 1310)
            busyDuringEvent = window.getImpl()->getBusy();
        return id == 1310;
    };
    log.lines.clear();
    DragDropRequestEventData request;
    // The window does not answer the request itself, so it reaches the application; its busy count
    // is 1 during that call and 0 afterwards.
    EXPECT_TRUE(window.sendEvent(1310, &request));
    EXPECT_EQ(busyDuringEvent, 1);
    EXPECT_EQ(window.getImpl()->getBusy(), 0);
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1310", "app 1310"}));
}

TEST_F(Windows, IdealSizeAsksTheOwner)
{
    TestWindow window(log, "win");
    window.create(createData(100, 80));
    // With no answer to the ideal-size event, the current size counts as ideal.
    EXPECT_TRUE(window.getImpl()->isIdealSize()); // nobody answers
    window.handler = [](unsigned id, EventData* data) {
        if (id != kEventWindowIdealSize)
            return false;
        static_cast<IdealSizeEventData*>(data)->size = GP::Point(300, 200);
        return true;
    };
    // Once the handler answers 300 by 200, the 100 by 80 window is no longer ideal until idealSize
    // resizes it.
    EXPECT_FALSE(window.getImpl()->isIdealSize());
    window.idealSize();
    EXPECT_EQ(window.getSize(true), GP::Point(300, 200));
    EXPECT_TRUE(window.getImpl()->isIdealSize());
}

TEST_F(Windows, StandardCursorsComeFromThePlatformAndAreReleased)
{
    // UIA::Lib::init (run by the module) made the table.
    EXPECT_EQ(binding.getLiveCursorCount(), CursorManager::kNumStdCursors);
    auto kind = [](int index) {
        // getStdCursor returns an opaque pointer that, under the headless binding, points at a
        // DETAIL::ePlatformCursor value.
        return *static_cast<DETAIL::ePlatformCursor*>(CursorManager::getStdCursor(index));
    };
    EXPECT_EQ(kind(0), DETAIL::kCursorArrow);
    EXPECT_EQ(kind(3), DETAIL::kCursorIBeam);
    EXPECT_EQ(kind(12), DETAIL::kCursorInvisible);
    EXPECT_EQ(kind(16), DETAIL::kCursorDragLink);
    EXPECT_EQ(kind(CursorManager::kStdCursorBusy), DETAIL::kCursorBusy);
    // An index equal to kNumStdCursors is past the table and gives null.
    EXPECT_EQ(CursorManager::getStdCursor(CursorManager::kNumStdCursors), nullptr);
    CursorManager::setSystemCursor(CursorManager::getStdCursor(13));
    EXPECT_EQ(binding.getSystemCursor(), CursorManager::getStdCursor(13));
    CursorManager::resetSystemCursor();
    EXPECT_EQ(binding.getSystemCursor(), nullptr);
    // deInit releases every platform cursor, so the binding's live count drops to zero.
    CursorManager::deInit();
    EXPECT_EQ(binding.getLiveCursorCount(), 0);
}

TEST_F(Windows, TheBusyCursorCoversEveryWindowsOwnCursorWhileAGuardLives)
{
    TestWindow first(log, "first"), second(log, "second");
    first.create(createData(60, 40));
    second.create(createData(60, 40));
    void* const hand = CursorManager::getStdCursor(13);
    void* const busy = CursorManager::getStdCursor(CursorManager::kStdCursorBusy);
    // Only the first window has its own cursor; the second shows none.
    first.setCursor(hand);
    auto* firstImpl = HEADLESS::WindowImpl::of(first);
    auto* secondImpl = HEADLESS::WindowImpl::of(second);
    ASSERT_EQ(firstImpl->getShownCursor(), hand);
    ASSERT_EQ(secondImpl->getShownCursor(), nullptr);
    {
        // While a guard lives, every window shows the busy cursor over its own.
        BusyCursor const outer;
        EXPECT_EQ(binding.getBusyCursor(), busy);
        EXPECT_EQ(firstImpl->getShownCursor(), busy);
        EXPECT_EQ(secondImpl->getShownCursor(), busy);
        {
            BusyCursor const inner;
        }
        // An inner guard that ends leaves the outer one's cursor.
        EXPECT_EQ(firstImpl->getShownCursor(), busy);
        // A window that changes its own cursor meanwhile gets it afterwards.
        second.setCursor(hand);
        EXPECT_EQ(secondImpl->getShownCursor(), busy);
    }
    EXPECT_EQ(binding.getBusyCursor(), nullptr);
    // After the last guard ends, each window shows its own cursor again, including the one set
    // while busy.
    EXPECT_EQ(firstImpl->getShownCursor(), hand);
    EXPECT_EQ(secondImpl->getShownCursor(), hand);
}

TEST_F(Windows, ABusyCursorGuardWithoutTheCursorTableShowsNothing)
{
    // With the table released there is no busy cursor to show, so building and ending a guard
    // leaves the binding's busy cursor null.
    CursorManager::deInit();
    {
        BusyCursor const busy;
        EXPECT_EQ(binding.getBusyCursor(), nullptr);
    }
    EXPECT_EQ(binding.getBusyCursor(), nullptr);
}

} // namespace
