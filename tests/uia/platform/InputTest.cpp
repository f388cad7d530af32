/*
 * Tests the headless binding's input path: raw mouse, wheel and key events injected through a
 * WindowImpl become the event lines that the test window and the application write to the shared
 * log. The Input fixture adds one shown window to HeadlessTest and clears the log, so each
 * expectation starts with the injected input. Each test calls impl methods and then compares
 * log.take() with the expected lines, whose first field names the receiver and whose second gives
 * the event id. ClickCounter and computeWheelSteps are also called directly, and some tests add
 * menus, accelerators, text input targets, or handlers that close or delete their own window.
 */
#include "HeadlessFixture.h"

#include "UIA/Keys.h"
#include "UIA/Menu.h"
#include "UIA/TextInputBase.h"
#include "UIA/ViewInput.h"

using namespace uiatest;

namespace {

class Input : public HeadlessTest
{
protected:
    // The base SetUp must run first because it creates the module and sets app. Clearing the log
    // afterwards drops the events from creating and showing the window.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        window.create(createData(200, 100));
        window.show(true);
        impl = HEADLESS::WindowImpl::of(window);
        log.lines.clear();
    }
    // Built from the base fixture's log, which is constructed before this member.
    TestWindow window{log, "win"};
    HEADLESS::WindowImpl* impl = nullptr;
};

// Left plus Control is logged as button 2, and Control is dropped from the modifiers while Shift
// stays. In the log, buttons 0, 1 and 2 map to btn=1, 2 and 4. A click count of 2 is logged as
// state 3, and a count of 3 as a plain press. A count of 4 on another button is logged as a plain
// press. Button 7 is refused.
TEST_F(Input, ControlClickIsARightClickAndDoubleClicksFollowTheClickCount)
{
    impl->mouseDown(0, {5, 6}, kModifierControl | kModifierShift);
    impl->mouseUp(0, {5, 6}, kModifierControl);
    impl->mouseDown(0, {5, 6}, 0, 1);
    impl->mouseDown(0, {5, 6}, 0, 2);
    impl->mouseDown(0, {5, 6}, 0, 3);
    impl->mouseDown(1, {5, 6}, 0, 4); // another button than the last press
    impl->mouseDown(2, {5, 6}, 0, 1);
    EXPECT_FALSE(impl->mouseDown(7, {5, 6}, 0, 1)); // not ours
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "win 1000 btn=2 state=1 (5,6) mods=10000000",
                              "win 1000 btn=2 state=2 (5,6) mods=0",
                              "win 1000 btn=1 state=1 (5,6) mods=0",
                              "win 1000 btn=1 state=3 (5,6) mods=0",
                              "win 1000 btn=1 state=1 (5,6) mods=0",
                              "win 1000 btn=2 state=1 (5,6) mods=0",
                              "win 1000 btn=4 state=1 (5,6) mods=0",
                          }));
}

// The arguments are button, time, position, interval and distance. At 1300, 300 after 1000, within
// 400, and (2,1) away, it counts 2, and at 1600 it counts 3. At 2100 the gap is 500, and at 2200 x
// moved by 18, so both restart at 1. Button 3 also restarts.
TEST(ClickCounter, CountsQuickPressesOfTheSameButtonNearby)
{
    DETAIL::ClickCounter c;
    EXPECT_EQ(c.press(1, 1000, {10, 10}, 400, 5), 1);
    EXPECT_EQ(c.press(1, 1300, {12, 9}, 400, 5), 2);
    EXPECT_EQ(c.press(1, 1600, {12, 9}, 400, 5), 3);
    EXPECT_EQ(c.press(1, 2100, {12, 9}, 400, 5), 1); // too late
    EXPECT_EQ(c.press(1, 2200, {30, 9}, 400, 5), 1); // too far
    EXPECT_EQ(c.press(3, 2300, {30, 9}, 400, 5), 1); // another button
}

// Enter, move, drag (the third argument) and leave are logged as 1004, 1002, 1001 and 1005. The
// Alt modifier appears only on the drag. Between start and stop, the relative motion call with
// deltas 1.5 and -2.0 is expected to add a 1006 line and a plain move at (8,9).
TEST_F(Input, MovesDragsEnterLeaveAndRelativeMotion)
{
    impl->mouseEnter({0, 1});
    impl->mouseMove({3, 4});
    impl->mouseMove({5, 6}, kModifierAlt, true);
    impl->mouseLeave({-1, 7});
    window.startRelativeMouseMove();
    impl->getInput().mouseMoved({8, 9}, 0, false, 1.5, -2.0);
    window.stopRelativeMouseMove();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1004 (0,1) mods=0", "win 1002 (3,4) mods=0",
                                                    "win 1001 (5,6) mods=80000000", "win 1005 (-1,7) mods=0",
                                                    "win 1006", "win 1002 (8,9) mods=0"}));
}

// The overlay popup tracks the mouse globally, so presses in the main window reach it at (-1,-1)
// instead of the main window. Left plus Control still becomes button 2. The middle button and the
// wheel are swallowed without any log line. The popup's own press keeps its position.
TEST_F(Input, GlobalTrackingSeesButtonsOfOtherWindows)
{
    TestPanel popup(log, "popup");
    popup.create(createData(50, 50), kWindowClassOverlay);
    popup.setTrackMouseGlobal(true);
    auto* popupImpl = HEADLESS::WindowImpl::of(popup);
    log.lines.clear();
    impl->mouseDown(0, {5, 6}, kModifierControl); // left + Control: right
    impl->mouseUp(0, {5, 6});
    impl->mouseDown(2, {5, 6});      // middle: consumed, not reported
    impl->wheel(0, 1, {5, 6});       // consumed
    popupImpl->mouseDown(0, {7, 8}); // its own window: unchanged
    EXPECT_EQ(log.take(), (std::vector<std::string>{"popup 1000 btn=2 state=1 (-1,-1) mods=0",
                                                    "popup 1000 btn=1 state=2 (-1,-1) mods=0",
                                                    "popup 1000 btn=1 state=1 (7,8) mods=0"}));
    // Once tracking is off, the main window gets its clicks again.
    popup.setTrackMouseGlobal(false);
    impl->mouseDown(0, {5, 6});
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1000 btn=1 state=1 (5,6) mods=0"}));
}

TEST_F(Input, WheelArithmetic)
{
    impl->wheel(1.0, -1.0, {1, 1});       // both axes: horizontal first
    impl->wheel(0.0, 3.0, {1, 1});        // no horizontal event
    impl->wheel(1e-6, 0.0, {1, 1});       // tiny: an event with delta 0
    // With the touchpad flag set, 16 pixels count as one vertical unit, so the delta is 800.
    impl->wheel(0.0, 16.0, {1, 1}, true); // touchpad pixels: one line
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1003 axis=0 delta=333", "win 1003 axis=1 delta=-800",
                                                    "win 1003 axis=1 delta=2400", "win 1003 axis=0 delta=0",
                                                    "win 1003 axis=1 delta=800"}));
    DETAIL::WheelStep steps[2];
    // The return value is the number of steps filled in. Zero on both axes gives none.
    EXPECT_EQ(DETAIL::computeWheelSteps(0.0, 0.0, false, steps), 0);
    ASSERT_EQ(DETAIL::computeWheelSteps(0.0, 1e300, false, steps), 1);
    EXPECT_EQ(steps[0].delta, 2147483647); // huge deltas are clamped, not undefined
}

// Each key event goes first to the window and then to the application. Key down is 1100 and key up
// is 1101. A key that produces text adds a 1102 text event. The auto-repeat has first=0 and
// carries the Shift bit. Shift+Tab and keypad Enter produce no text. The Shift key alone is logged
// only as a 1103 modifier change.
TEST_F(Input, KeysBecomeKeyValuesAndPrintableOnesText)
{
    impl->keyDown(30); // a
    impl->keyUp(30);
    impl->keyDown(30, kModifierShift, true); // auto-repeat of A
    impl->keyDown(15, kModifierShift);       // Shift+Tab
    impl->keyDown(83);                       // keypad decimal
    impl->keyDown(96);                       // keypad Enter
    impl->keyDown(2);                        // digit row 1
    impl->keyDown(42, kModifierShift);       // the Shift key itself
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "win 1100 key=41 scan=41 first=1",
                              "app 1100 key=41 scan=41 first=1",
                              "win 1102 text=a",
                              "app 1102 text=a",
                              "win 1101 key=41 scan=41",
                              "app 1101 key=41 scan=41",
                              "win 1100 key=10000041 scan=41 first=0",
                              "app 1100 key=10000041 scan=41 first=0",
                              "win 1102 text=A",
                              "app 1102 text=A",
                              "win 1100 key=10000003 scan=3 first=1",
                              "app 1100 key=10000003 scan=3 first=1",
                              "win 1100 key=80002c scan=80002c first=1",
                              "app 1100 key=80002c scan=80002c first=1",
                              "win 1102 text=.",
                              "app 1102 text=.",
                              "win 1100 key=800005 scan=800005 first=1",
                              "app 1100 key=800005 scan=800005 first=1",
                              "win 1100 key=31 scan=31 first=1",
                              "app 1100 key=31 scan=31 first=1",
                              "win 1102 text=1",
                              "app 1102 text=1",
                              "win 1103 mods=10000000 vk=56",
                              "app 1103 mods=10000000 vk=56",
                          }));
}

// Keeps the marked range it is given and counts selectAll calls. The selection and the rectangle
// are always empty.
struct FakeTextField : TextInputBase
{
    tRange marked;
    int selectAllCalls = 0;
    tRange getMarkedRange() const override { return marked; }
    tRange getSelectedRange() const override { return {}; }
    GP::Rect getRectForRange(tRange) const override { return {}; }
    void setMarkedRange(tRange r) override { marked = r; }
    void selectAll() override { ++selectAllCalls; }
};

// The window's handler accepts only text commands, so the 1105 lines reach the window but not the
// application. The key downs before them still reach both.
TEST_F(Input, TextFieldsGetEditingCommandsAndCompositionsHoldKeyDowns)
{
    FakeTextField field;
    window.setTextInputTarget(&field);
    window.handler = [](unsigned id, EventData*) { return id == kEventTextCommand; };
    impl->keyDown(105, kModifierShift); // Shift+Left
    impl->keyDown(14);                  // Backspace
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "win 1100 key=10000010 scan=10 first=1",
                              "app 1100 key=10000010 scan=10 first=1",
                              "win 1105 textcmd=0 extend=1",
                              "win 1100 key=2 scan=2 first=1",
                              "app 1100 key=2 scan=2 first=1",
                              "win 1105 textcmd=9 extend=0",
                          }));
    // While the input method composes, keys go straight to it.
    field.marked = {0, 2};
    // A non-empty marked range means composition is under way, so the key is sent as text with no
    // key down event.
    impl->keyDown(31); // s
    EXPECT_EQ(log.take(), (std::vector<std::string>{"win 1102 text=s", "app 1102 text=s"}));
    impl->getInput().unmarkText();
    EXPECT_TRUE(field.marked.isEmpty());
    // For arguments 1 and 1, the log expects caret=2.
    impl->getInput().setMarkedText("ka", 1, 1);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"win 1104 marked=ka caret=2", "app 1104 marked=ka caret=2"}));
    // Command+A selects all in the text field.
    impl->keyDown(30, kModifierCommand);
    EXPECT_EQ(field.selectAllCalls, 1);
    // The target is cleared before the local field goes out of scope, because the fixture's window
    // outlives this test body.
    window.setTextInputTarget(nullptr);
}

// Command+S matches the menu item, Command+R matches only an accelerator, and Command+Q is the
// quit command. Only command 300 is marked as handled by the application.
TEST_F(Input, ShortcutsBecomeCommandsExceptQuitAndNeverReenter)
{
    HMenuBar bar;
    bar.create();
    HPopupMenu menu;
    menu.create();
    menu.insertCommandAt(-1, "Save", 300, 0, kModifierCommand | 'S');
    bar.insertSubMenuAt(-1, "&File", menu);
    app->setMenu(bar);
    app->getAccelerators().add(kModifierCommand | 'R', 301); // an accelerator without menu item
    app->getAccelerators().add(kModifierCommand | 'Q', kCommandQuit);
    impl->setMenu(bar);
    app->handledCommands = {300};

    // The menu item takes Command+S (validation, then the command).
    EXPECT_TRUE(impl->keyDown(31, kModifierCommand));
    EXPECT_TRUE(log.contains("app 1200 cmd=300"));
    log.lines.clear();
    // Without a menu item the window, then the application gets the command.
    impl->keyDown(19, kModifierCommand);
    EXPECT_TRUE(log.contains("win 1200 cmd=301"));
    EXPECT_TRUE(log.contains("app 1200 cmd=301"));
    log.lines.clear();
    // An auto-repeat is not a shortcut.
    impl->keyDown(19, kModifierCommand, true);
    EXPECT_FALSE(log.contains("app 1200 cmd=301"));
    log.lines.clear();

    // A nested key down of the same shortcut while its command runs is
    // swallowed.
    int nested = 0;
    // With nothing marked as handled, command 301 is handled only by this hook. The hook returns
    // true for 301.
    app->handledCommands.clear();
    app->onEventHook = [&](unsigned id, EventData* data) {
        if (id == kEventCommand && static_cast<CommandEventData*>(data)->command == 301) {
            if (nested++ == 0) {
                // A second view receives the same shortcut meanwhile.
                HEADLESS::WindowImpl* other = impl;
                // A second ViewInput on the same WindowImpl sends the same shortcut while command
                // 301 is still running. keyDown reports it as handled, but nested stays at 1, so
                // the command does not start again.
                DETAIL::ViewInput second(*other);
                EXPECT_TRUE(second.keyDown(HEADLESS::usKeyEvent(19, kModifierCommand)));
            }
            return true;
        }
        return false;
    };
    impl->keyDown(19, kModifierCommand);
    EXPECT_EQ(nested, 1);
    app->onEventHook = nullptr;
    log.lines.clear();

    // 'quit' is never sent by the shortcut step: Command+Q goes unhandled to
    // the platform, whose menu item (the application menu's Quit) sends it.
    EXPECT_TRUE(impl->keyDown(16, kModifierCommand));
    // The expected log shows key down, then 1201 and 1200 for the quit command to the window and
    // the application, then the application's allow=1 answer. The fixture's onInit set refuseQuit
    // to false, so quit ends up requested.
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"win 1100 key=20000051 scan=51 first=1",
                                        "app 1100 key=20000051 scan=51 first=1", "win 1201 cmd=1903520116",
                                        "app 1201 cmd=1903520116", "win 1200 cmd=1903520116",
                                        "app 1200 cmd=1903520116", "app 10002 allow=1"}));
    EXPECT_TRUE(app->isQuitRequested());
}

TEST_F(Input, AWindowClosedByItsOwnInputHandlerGoesAwayAfterTheHandler)
{
    // Command+W on a window whose close is granted: the window (auto-delete)
    // is destroyed inside the key handling.
    auto* closing = new TestWindow(log, "closing");
    // Auto-delete makes the granted Command+W destroy and delete the window inside keyDown. That
    // is why the test only checks the "deleted" log line.
    closing->setAutoDelete(true);
    closing->create(createData(50, 50));
    HEADLESS::WindowImpl::of(*closing)->keyDown(17, kModifierCommand);
    EXPECT_TRUE(log.contains("closing deleted"));

    // A key handler that destroys its window, and a click handler that
    // deletes the window object itself.
    auto* escape = new TestWindow(log, "escape");
    escape->setAutoDelete(true);
    escape->create(createData(50, 50));
    // The handler destroys its window and still returns true. The caller must survive the window
    // going away before it returns.
    escape->handler = [escape](unsigned id, EventData*) {
        if (id == kEventKeyDown)
            escape->destroy();
        return id == kEventKeyDown;
    };
    EXPECT_TRUE(HEADLESS::WindowImpl::of(*escape)->keyDown(1));
    EXPECT_TRUE(log.contains("escape deleted"));

    auto* clicked = new TestPanel(log, "clicked");
    clicked->create(createData(50, 50), kWindowClassPanel);
    // This handler deletes the panel object itself, which is a harder case than destroy().
    clicked->handler = [clicked](unsigned id, EventData*) {
        if (id == kEventMouseButton)
            delete clicked;
        return id == kEventMouseButton;
    };
    EXPECT_TRUE(HEADLESS::WindowImpl::of(*clicked)->mouseDown(0, {1, 1}));
    EXPECT_TRUE(log.contains("clicked deleted"));
    // Only the fixture's window remains in the binding, so each of the three windows was removed.
    EXPECT_EQ(binding.getWindows().size(), 1u); // only the fixture's window is left
}

TEST_F(Input, BuiltInShortcutsCloseAndMiniaturize)
{
    // Command+M minimizes the window. Command+H and Shift+Command+H are counted separately by the
    // binding as one hide request and one hide-others request.
    impl->keyDown(50, kModifierCommand); // Command+M
    EXPECT_TRUE(window.isMinimized());
    impl->keyDown(35, kModifierCommand); // Command+H
    impl->keyDown(35, kModifierCommand | kModifierShift);
    EXPECT_EQ(binding.getHideRequests(), 1);
    EXPECT_EQ(binding.getHideOthersRequests(), 1);
    app->refuseQuit = true;
    log.lines.clear();
    // Command+W acts like the close button. The close is logged as allowed, and the fixture's
    // window, which has no auto-delete set, is still created afterwards.
    impl->keyDown(17, kModifierCommand); // Command+W: the close button
    EXPECT_TRUE(log.contains("win 1000012 allow=1"));
    EXPECT_TRUE(window.isCreated());
}

} // namespace
