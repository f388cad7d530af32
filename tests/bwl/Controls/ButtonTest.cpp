// A Button turns what the user does with the mouse and keys, and the ticks
// of the master timer, into its signals.

#include "../Tree/TreeFixture.h"

#include "BWL/Controls/Button.h"
#include "UIA/Keys.h"

#include <sstream>

namespace bwltest {
namespace {

using BWL::Button;

// The button lies at (10,10)-(60,30) of the 200 x 100 window.
constexpr GP::Point kInside{20, 20};
constexpr GP::Point kOutside{150, 80};

// Prints the data the way the rows expect it, with modifiers in hexadecimal and the two flags as 0
// or 1, so a left press without modifiers reads (mods=0 first=1 double=0).
std::string describe(Button::tSignalData const* data)
{
    std::ostringstream s;
    s << "(mods=" << std::hex << data->modifiers << std::dec << " first=" << data->first
      << " double=" << data->doubleClick << ")";
    return s.str();
}

// Writes every signal of the button into the log.
void connectAll(Button& button, Log& log)
{
    // The log is captured by reference and each connected lambda holds a copy of this writer, so
    // every signal appends to that one log in the order it is emitted.
    auto write = [&log](std::string line) { log.lines.push_back(std::move(line)); };
    button.m_sigPressed.connect([write](Button::tSignalData const* d, GP::Point const& p) {
        write("pressed" + describe(d) + at(p));
    });
    button.m_sigClicked.connect([write](Button::tSignalData const* d) { write("clicked" + describe(d)); });
    button.m_sigDoubleClicked.connect([write](Button::tSignalData const* d) { write("double" + describe(d)); });
    button.m_sigRightClicked.connect([write](UIA::MouseEventData const* d) { write("rightclicked" + at(d->position)); });
    button.m_sigEntered.connect([write] { write("entered"); });
    button.m_sigLeft.connect([write] { write("left"); });
    button.m_sigReleased.connect([write] { write("released"); });
    button.m_sigRepeat.connect([write] { write("repeat"); });
    button.m_sigHover.connect([write] { write("hover"); });
}

// One scripted run. The hover delay, counted in the same ticks as Tick, and the double-click mode
// are set on the button before the inputs are applied; expected lists the signal lines in order.
struct Row
{
    char const* name;
    int hoverDelay;
    bool separateDoubleClick;
    std::vector<Input> inputs;
    std::vector<std::string> expected;
};

class ButtonSignals : public WindowFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        button = std::make_shared<Button>();
        button->style("OK", nullptr);
        button->setPos({10, 10});
        button->setSize({50, 20});
        root->insertChildWidget(button, "button");
        // Connecting only after this tick keeps whatever the insertion and the first tick emit out
        // of the log.
        tick();
        connectAll(*button, signals);
    }
    // The signals the inputs caused.
    std::vector<std::string> signalsOf(std::vector<Input> const& inputs)
    {
        // Clearing first leaves only the signals caused by these inputs.
        signals.lines.clear();
        for (Input const& in : inputs)
            apply(in);
        return signals.take();
    }
    std::shared_ptr<Button> button;
    Log signals;
};

TEST_P(ButtonSignals, EmitsTheSignalsOfTheInputs)
{
    Row const& row = GetParam();
    button->setHoverDelay(row.hoverDelay);
    button->setSeparateDoubleClick(row.separateDoubleClick);
    EXPECT_EQ(signalsOf(row.inputs), row.expected);
    // Whether the hover fired, was cancelled by leaving or was never armed because the delay was
    // 0, no hover may stay pending once the script has run.
    EXPECT_FALSE(button->isHoverPending());
}

// What describe prints for a plain left press, once for a single click and once for a double.
std::string const kSingle = "(mods=0 first=1 double=0)";
std::string const kDouble = "(mods=0 first=1 double=1)";
std::string const kAt = "(10,10)"; // kInside in the button's coordinates

// Repeat timing, traced: after Down, Tick 4 gives nothing, Tick 1 reaches the fifth tick and the
// first repeat, and Tick 3 adds one per tick, four in all; ticks after Up add none. Dragging out
// while held emits no left, Tick 6 gives two repeats, and Up outside emits released without
// clicked. A second Down with count 2 emits pressed twice, single then double, and its click comes
// before released.
std::vector<Row> const g_rows = {
    {"AClickPressesReleasesAndClicks",
     0,
     false,
     {Move{kInside}, Down{0, kInside}, Up{0, kInside}},
     {"entered", "pressed" + kSingle + kAt, "released", "clicked" + kSingle}},
    {"EnteringAndLeavingWithoutHoverDelayEmitOnlyEnteredAndLeft",
     0,
     false,
     {Move{kInside}, Tick{10}, Move{kOutside}, Tick{10}},
     {"entered", "left"}},
    {"TheHoverSignalFollowsTheDelay", 3, false, {Move{kInside}, Tick{2}, Tick{1}, Tick{5}}, {"entered", "hover"}},
    {"LeavingBeforeTheDelayEndsEmitsNoHover",
     3,
     false,
     {Move{kInside}, Tick{2}, Move{kOutside}, Tick{5}},
     {"entered", "left"}},
    {"PressingBeforeTheDelayEndsEmitsTheHoverFirst",
     3,
     false,
     {Move{kInside}, Tick{2}, Down{0, kInside}, Tick{1}, Up{0, kInside}},
     {"entered", "hover", "pressed" + kSingle + kAt, "released", "clicked" + kSingle}},
    {"AHeldButtonRepeatsAfterFiveTicksThenAtEveryTick",
     0,
     false,
     {Move{kInside}, Down{0, kInside}, Tick{4}, Tick{1}, Tick{3}, Up{0, kInside}, Tick{10}},
     {"entered", "pressed" + kSingle + kAt, "repeat", "repeat", "repeat", "repeat", "released",
      "clicked" + kSingle}},
    {"LeavingWhileHeldKeepsRepeating",
     0,
     false,
     {Move{kInside}, Down{0, kInside}, Drag{kOutside}, Tick{6}, Up{0, kOutside}, Tick{3}},
     {"entered", "pressed" + kSingle + kAt, "repeat", "repeat", "released"}},
    {"ARightClickEmitsOnlyRightClicked",
     0,
     false,
     {Move{kInside}, Down{1, kInside}, Tick{8}, Up{1, kInside}},
     {"entered", "rightclicked" + kAt}},
    {"ADoubleClickClicksAgainWithTheDoubleClickFlag",
     0,
     false,
     {Move{kInside}, Down{0, kInside}, Up{0, kInside}, Down{0, kInside, 2}, Up{0, kInside}},
     {"entered", "pressed" + kSingle + kAt, "released", "clicked" + kSingle, "pressed" + kSingle + kAt,
      "pressed" + kDouble + kAt, "clicked" + kDouble, "released"}},
    {"ASeparateDoubleClickEmitsDoubleClicked",
     0,
     true,
     {Move{kInside}, Down{0, kInside}, Up{0, kInside}, Down{0, kInside, 2}, Up{0, kInside}},
     {"entered", "pressed" + kSingle + kAt, "released", "clicked" + kSingle, "pressed" + kSingle + kAt,
      "pressed" + kDouble + kAt, "double" + kDouble, "released"}},
    {"ADoubleClickStartsTheRepeatAgain",
     0,
     false,
     {Move{kInside}, Down{0, kInside}, Up{0, kInside}, Down{0, kInside, 2}, Tick{5}, Up{0, kInside}},
     {"entered", "pressed" + kSingle + kAt, "released", "clicked" + kSingle, "pressed" + kSingle + kAt,
      "pressed" + kDouble + kAt, "clicked" + kDouble, "repeat", "released"}},
};

// Each row's name becomes the test's name, so names must stay unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Button, ButtonSignals, ::testing::ValuesIn(g_rows),
                         [](auto const& info) { return std::string(info.param.name); });

// Key values straight to the button: only Return (also from the keypad) is
// handled, and it emits what the key action says.
struct KeyRow
{
    // id is the event kind given to onKey, key the key value with any flag bits, first false for
    // an auto-repeated press, keyAction the value for setKeyAction, and handled onKey's expected
    // result.
    char const* name;
    unsigned id;
    std::uint32_t key;
    bool first;
    int keyAction;
    bool handled;
    std::vector<std::string> expected;
};

class ButtonKeys : public WindowFixture, public ::testing::WithParamInterface<KeyRow>
{};

TEST_P(ButtonKeys, HandlesReturnAsTheKeyActionSays)
{
    KeyRow const& row = GetParam();
    // onKey is called directly on a button that is neither placed nor ticked, so no mouse state
    // takes part.
    auto button = std::make_shared<Button>();
    button->style("OK", nullptr);
    root->insertChildWidget(button, "button");
    connectAll(*button, log);
    button->setKeyAction(row.keyAction);
    UIA::KeyEventData data;
    data.key = row.key;
    data.first = row.first;
    EXPECT_EQ(button->onKey(row.id, &data), row.handled);
    EXPECT_EQ(log.take(), row.expected);
}

// Flag bits OR-ed into the key value. The keypad row shows the shift bit reaching the modifiers
// while the keypad bit does not, and the key is still taken as Return.
constexpr std::uint32_t kShift = 0x10000000;
constexpr std::uint32_t kKeypad = 0x800000;

// Action 0 and the unknown action 7 still count as handled but emit nothing. Action 1 emits
// clicked and 2 emits the double-clicked signal, whose double flag stays 0. first is passed
// through as given.
std::vector<KeyRow> const g_keyRows = {
    {"ReturnWithTheDefaultActionIsHandledSilently", UIA::kEventKeyDown, UIA::kKeyReturn, true, 0, true, {}},
    {"ReturnClicks", UIA::kEventKeyDown, UIA::kKeyReturn, true, 1, true, {"clicked(mods=0 first=1 double=0)"}},
    {"KeypadReturnClicksWithTheModifiers",
     UIA::kEventKeyDown,
     UIA::kKeyReturn | kKeypad | kShift,
     true,
     1,
     true,
     {"clicked(mods=10000000 first=1 double=0)"}},
    {"AnAutoRepeatedReturnDoubleClicks",
     UIA::kEventKeyDown,
     UIA::kKeyReturn,
     false,
     2,
     true,
     {"double(mods=0 first=0 double=0)"}},
    {"AnUnknownActionEmitsNothing", UIA::kEventKeyDown, UIA::kKeyReturn, true, 7, true, {}},
    {"OtherKeysAreNotHandled", UIA::kEventKeyDown, 'A', true, 1, false, {}},
    {"KeyUpIsNotHandled", UIA::kEventKeyUp, UIA::kKeyReturn, true, 1, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Button, ButtonKeys, ::testing::ValuesIn(g_keyRows),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace bwltest
