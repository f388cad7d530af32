// Which rule applies to which widget: stylesheet, small tree and property in,
// the value a widget reads out.

#include "StyleFixture.h"

#include "BWL/Style/Properties.h"
#include "UIA/Font.h"

#include <fmt/format.h>

namespace BV::BWL::test {
namespace {

// Checks how the stylesheet picks the value a widget reads. Each case loads a sheet with useSheet,
// builds a tree from indented text with buildTree, and reads kV from named widgets through
// readInt. The table cases cover type, class, id, template, attribute and ancestor selectors and
// the tie-break between them. Further tests list the rules that match a widget through
// collectPropertyRules, put a widget into states through the pane, compute specificity straight
// from StyleParser2, and check which values each typed read accepts. A later useSheet on an
// already built tree is read through as well.
bv::symbol const kV("v");

// The shared tree of the table cases. Indentation gives the parent, '#' the id, '.' the style
// class and [name=value] the widget's own attributes. TextPanel<Label> is a template type, and
// fake carries an attribute of its own that is named like the built-in getClass.
char const* const kTree = R"(
Window#root
  Bar#body.Panel
    Button#ok.Ok[kind=primary]
      Label#caption.Caption
    Label#info.Text[state=success][level=warning]
  TextPanel<Label>#text
  Bar#side.Panel
    Label#deep
    Label#fake[getClass=Fake]
)";

// One table row: a stylesheet and, for each widget id, the text readInt is expected to return.
struct tResolution
{
    char const* what;
    char const* sheet;
    // widget name -> what it reads for "v" as an int ("-" when nothing)
    std::vector<std::pair<char const*, char const*>> reads;

    // Lets gtest name a failing row by its description instead of dumping the struct.
    friend void PrintTo(tResolution const& c, std::ostream* os) { *os << c.what; }
};

class Resolution : public StyleFixture, public ::testing::WithParamInterface<tResolution>
{};

// Reads the property as an int with -999 as the fallback and turns it into text, giving "-" when
// no rule supplied an int.
std::string readInt(Widget const& w, bv::symbol name)
{
    bool found = false;
    int const value = w.getStyleProperty<std::int32_t>(name, -999, &found);
    // The found flag must agree with the fallback, so no sheet in these tests may give -999
    // itself.
    EXPECT_EQ(found, value != -999);
    return found ? std::to_string(value) : "-";
}

TEST_P(Resolution, WidgetsReadTheRuleThatApplies)
{
    tResolution const& c = GetParam();
    // The sheet is set before the tree is built, so the first reads already use it.
    useSheet(c.sheet);
    buildTree(kTree);
    for (auto const& [name, expected] : c.reads)
        EXPECT_EQ(readInt(widget(name), kV), expected) << name;
}

// In "a template type", Text does not match TextPanel<Label>, while TextPanel and TextPanel<Label>
// both match with specificity 1, so the earlier rule gives 1. In "not equal", info's level is
// warning and its class is Label, so only state!=fail applies and it reads 1. ok has no state
// attribute, so state!=fail does not match it, and getClass!=Label gives 3. caption matches none
// of the three rules.
tResolution const kResolutions[] = {
    {"a type", "Label { v: 1; }", {{"info", "1"}, {"caption", "1"}, {"ok", "-"}, {"text", "-"}}},
    {"a class beats a type", "*.Text { v: 2; } Label { v: 1; }", {{"info", "2"}, {"caption", "1"}}},
    {"an id beats a class and type", "Label.Text { v: 1; } *#info { v: 2; }", {{"info", "2"}}},
    {"the earlier of equally specific rules", "Label { v: 1; } Label { v: 2; }", {{"info", "1"}}},
    {"a state condition counts", "*:!focus { v: 1; } Label { v: 2; }", {{"info", "1"}, {"ok", "1"}}},
    {"ancestors count", "Label { v: 1; } Window Label { v: 2; }", {{"info", "2"}}},
    {"a direct parent", "Bar::Label { v: 1; }", {{"info", "1"}, {"deep", "1"}, {"caption", "-"}}},
    {"any ancestor", "Bar Label { v: 1; }", {{"info", "1"}, {"caption", "1"}, {"deep", "1"}}},
    {"A B::C", "Window Button::Label { v: 1; }", {{"caption", "1"}, {"info", "-"}}},
    {"A::B C", "Window::Bar Label { v: 1; }", {{"caption", "1"}, {"deep", "1"}, {"info", "1"}}},
    {"A::B C without a direct A", "Window::Button Label { v: 1; }", {{"caption", "-"}}},
    {"a chain of direct parents", "Window::Bar::Button::Label { v: 1; }", {{"caption", "1"}, {"info", "-"}}},
    {"a class alone", "*.Panel { v: 1; }", {{"body", "1"}, {"side", "1"}, {"root", "-"}}},
    {"a template type", "Text { v: 3; } TextPanel { v: 1; } TextPanel<Label> { v: 2; }", {{"text", "1"}}},
    {"a template argument", "TextPanel<Label> { v: 2; }", {{"text", "2"}}},
    {"a type is no prefix of another", "Text { v: 3; } Label<Text> { v: 4; }", {{"text", "-"}, {"info", "-"}}},
    {"attribute equals", "*[state=success] { v: 1; }", {{"info", "1"}, {"caption", "-"}}},
    {"begins, ends, contains", "*[state^=suc][state$=ess][state*=cce] { v: 1; }", {{"info", "1"}}},
    {"not equal", "*[level!=warning] { v: 2; } *[state!=fail] { v: 1; } *[getClass!=Label] { v: 3; }",
     {{"info", "1"}, {"caption", "-"}, {"ok", "3"}}},
    {"a failing operator", "*[state^=fail] { v: 1; } *[state*=x] { v: 2; }", {{"info", "-"}}},
    {"two attributes", "*[state=success][level=warning] { v: 1; } *[state=success][level=error] { v: 2; }",
     {{"info", "1"}}},
    {"an attribute the widget lacks", "*[colour=red] { v: 1; }", {{"info", "-"}, {"root", "-"}}},
    {"an attribute counts", "Label.Text { v: 1; } Label[state=success] { v: 2; }", {{"info", "1"}}},
    {"built-in attributes",
     "*[getStyle=Text] { v: 1; } *[getClass^=TextPanel] { v: 2; } *[getId=deep] { v: 3; } *[getStyle=Panel] { v: 4; }",
     {{"info", "1"}, {"text", "2"}, {"deep", "3"}, {"body", "4"}, {"root", "-"}}},
    {"the widget's own attribute before a built-in one", "*[getClass=Fake] { v: 1; } *[getClass=Label] { v: 2; }",
     {{"fake", "1"}, {"deep", "2"}}},
    {"ancestor attributes", "Button[kind=primary] Label { v: 1; } Button[kind=other] Label { v: 2; }",
     {{"caption", "1"}, {"info", "-"}}},
    {"no reads as 0", "Label { v: no; }", {{"info", "0"}}},
    {"pixels read as integers", "Label { v: 7px; }", {{"info", "7"}}},
    {"a value of another type lets the next rule apply", "Label.Text { v: 10.5; } Label { v: 3; }",
     {{"info", "3"}}},
    {"only values of another type give the fallback", "Label { v: 10.5; } *.Text { v: #fff; }", {{"info", "-"}}},
};
INSTANTIATE_TEST_SUITE_P(Table, Resolution, ::testing::ValuesIn(kResolutions));

// The search for "A::B C" goes on above a B whose parent is not A.
TEST_F(StyleFixture, AnIndirectConditionIsRetriedHigherUp)
{
    // label's nearest Bar is inner, whose parent is Panel, so the match fails there. It is tried
    // again at outer, whose parent is Window.
    useSheet("Window::Bar Label { v: 1; }");
    buildTree(R"(
Window#root
  Bar#outer
    Panel#panel
      Bar#inner
        Label#label
)");
    EXPECT_EQ(readInt(widget("label"), kV), "1");
    // The tree stays and only the sheet changes. panel's parent is outer, not Window, and there is
    // no other Panel above label, so nothing applies.
    useSheet("Window::Panel Label { v: 1; }");
    EXPECT_EQ(readInt(widget("label"), kV), "-");
}

// ---- the rules that match a widget apart from its states -------------------------------

// Every pair whose selector fully matches, most specific first and equal
// specificity in source order, whatever states the selector asks for.
TEST_F(StyleFixture, CollectedRulesAreTheFullMatchesInResolutionOrderWithoutStates)
{
    // Eleven rules, each giving a different int, so the collected order can be read back as a list
    // of values.
    useSheet("Label { v: 1; }\n"
             "*:down { v: 2; }\n"
             "Label.Text { v: 3; }\n"
             "Label[state=fail] { v: 4; }\n"
             "Bar Label:over { v: 5; }\n"
             "*[state=success] { v: 6; }\n"
             "Button[kind=primary] Label { v: 7; }\n"
             "Label { v: 8; }\n"
             "*#info:!enabled { v: 9; }\n"
             "Window::Label { v: 10; }\n"
             "*[kind=primary] { v: 11; }\n");
    buildTree(kTree);
    // For info the specificities are: 9 an id plus a state (0x1000100), 3 a type plus a class
    // (0x10001), 5 two types plus a state (0x102), 2 a state (0x100) and 6 an attribute (0x10). 1
    // and 8 are a type each and stay in source order. 4, 7, 10 and 11 fail on an attribute, an
    // ancestor or the direct parent. States are ignored, so the :!enabled, :over and :down rules
    // appear even though none is in force.
    std::pair<char const*, std::vector<int>> const cases[] = {
        {"info", {9, 3, 5, 2, 6, 1, 8}},
        {"caption", {5, 2, 7, 1, 8}},
        {"deep", {5, 2, 1, 8}},
        {"ok", {2, 11}},
        {"root", {2}},
    };
    for (auto const& [name, expected] : cases) {
        Widget const& w = widget(name);
        // Returns pointers to the sheet's rules for kV in resolution order; a widget that no rule
        // fits gets an empty list.
        StyleSheet::tCachedRules const collected = sheet().collectPropertyRules(w, kV);
        std::vector<int> values;
        for (StyleSheet::tRule const* rule : collected) {
            // A value that is not an int is recorded as -1, which shows up as a mismatch against
            // the expected list.
            std::int32_t const* value = rule->second.get<std::int32_t>();
            values.push_back(value ? *value : -1);
        }
        EXPECT_EQ(values, expected) << name;
    }
}

// ---- states ---------------------------------------------------------------------------

// Each state and its negation, against a widget that is in that state or not.
struct tState
{
    char const* sheet;
    char const* state; // what the widget "w" is made: "", or a state name
    char const* read;  // what "w" reads for "v"
};

TEST_F(StyleFixture, StatesAreThoseOfTheWidgetAtTheMomentOfTheRead)
{
    // The "parent disabled" row expects :!enabled to hold for a widget whose own flag is untouched
    // but whose ancestor is disabled. The "input" row against a focus-only widget shows that focus
    // alone does not count as input.
    tState const cases[] = {
        {"*:over { v: 1; }", "over", "1"},         {"*:over { v: 1; }", "", "-"},
        {"*:!over { v: 1; }", "over", "-"},        {"*:!over { v: 1; }", "", "1"},
        {"*:down { v: 1; }", "down", "1"},         {"*:down { v: 1; }", "", "-"},
        {"*:over:!down { v: 1; }", "down", "-"},   {"*:over:down { v: 1; }", "down", "1"},
        {"*:focus { v: 1; }", "focus", "1"},       {"*:!focus { v: 1; }", "focus", "-"},
        {"*:input { v: 1; }", "input", "1"},       {"*:input { v: 1; }", "focus", "-"},
        {"*:enabled { v: 1; }", "", "1"},          {"*:enabled { v: 1; }", "disabled", "-"},
        {"*:!enabled { v: 1; }", "disabled", "1"}, {"*:!enabled { v: 1; }", "parent disabled", "1"},
        {"*:dormant { v: 1; }", "dormant", "1"},   {"*:!dormant { v: 1; }", "dormant", "-"},
        {"*:selected { v: 1; }", "", "-"},         {"*:!selected { v: 1; }", "", "1"},
        // A state condition of an ancestor is not kept.
        {"Window:down Label { v: 1; }", "", "1"},
    };
    for (tState const& c : cases) {
        useSheet(c.sheet);
        // A fresh tree for each case, so no state carries over from the previous row.
        buildTree("Window#root\n  Label#w");
        Element& w = element("w");
        // The size and layout give w an area, so the press at (5, 5) below lands on it.
        w.setSize({10, 10});
        layout();
        std::string const state = c.state;
        if (state == "over" || state == "down") {
            // The down case also sets over first, then sends the press.
            m_pane->setOver(&w);
        }
        if (state == "down") {
            UIA::MouseButtonEventData press;
            press.position = {5, 5};
            press.button = UIA::kMouseButtonLeft;
            press.state = UIA::kMouseButtonPressed;
            // The press goes through the pane's event path. The ASSERT stops the row if it did not
            // make w down, because the read would then test nothing.
            m_pane->onEvent(1000, &press);
            ASSERT_TRUE(w.isDown());
        } else if (state == "focus" || state == "input") {
            w.setAcceptsFocus(true);
            w.setAcceptsInput(true);
            w.setFocus();
            if (state == "input")
                m_pane->setInput(&w);
        } else if (state == "disabled") {
            w.setEnabled(false);
        } else if (state == "parent disabled") {
            widget("root").setEnabled(false);
            layout();
        } else if (state == "dormant") {
            w.setDormant(true);
        }
        EXPECT_EQ(readInt(w, kV), c.read) << c.sheet << " " << c.state;
    }
}

// ---- specificity ------------------------------------------------------------------------

TEST(Specificity, SumsOverTheSelectorAndItsAncestors)
{
    // Weights from these cases: each type or template type adds 1, each distinct attribute name in
    // a selector part 0x10, each state 0x100, each class 0x10000 and each id 0x1000000, while '*'
    // adds nothing. For example, A::B.c::C#d has three types, one class and one id: 3 + 0x10000 +
    // 0x1000000 = 0x1010003.
    std::pair<char const*, std::uint32_t> const cases[] = {
        {"Bar.Panel", 0x10001},
        {"*:down", 0x100},
        {"Button.Ok Label", 0x10002},
        {"*", 0},
        {"*#id", 0x1000000},
        {"A.b#c", 0x1010001},
        {"TextPanel<Label>", 1},
        {"*[a=x][a^=y][b=z]", 0x20}, // distinct attribute names
        {"A[a=x] B[a=y]", 0x22},
        {"A:over B:!down:focus", 0x202}, // the ancestor's states are not kept
        {"A::B.c::C#d", 0x1010003},
    };
    for (auto const& [selector, expected] : cases) {
        StyleParser2 parser;
        // A single rule is parsed, so selectors.at(0) is the selector under test.
        ASSERT_TRUE(parser.processString(std::string(selector) + " { v: 1; }")) << selector;
        ASSERT_EQ(parser.getRules().size(), 1u) << selector;
        EXPECT_EQ(parser.getRules()[0].selectors.at(0).getSpecificity(), expected) << selector;
    }
}

// ---- typed reads ------------------------------------------------------------------------

struct tTyped
{
    char const* value;
    char const* asBool;
    char const* asUnsigned;
    char const* asString;
};

// Reads kV as T with the given fallback. text formats a found value and "-" stands for not found,
// so the fallback never appears in the result.
template<class T>
std::string readAs(Widget const& w, T fallback, std::string (*text)(T const&))
{
    bool found = false;
    T const value = w.getStyleProperty<T>(kV, fallback, &found);
    return found ? text(value) : "-";
}

TEST_F(StyleFixture, TypedReadsConvertOnlyWhatTheyMay)
{
    // Each row gives the written value, then the text that a bool, a uint32 and a string read
    // return. yes and no read as both bool and string, and no also as unsigned 0. A colour reads
    // only as unsigned, with full alpha. A url reads as the string inside it. 2px and 1.0 are read
    // by none of the three.
    tTyped const cases[] = {
        {"true", "true", "-", "-"},     {"false", "false", "-", "-"},    {"1", "true", "-", "-"},
        {"0", "false", "-", "-"},       {"yes", "true", "-", "yes"},     {"no", "false", "0x0", "no"},
        {"maybe", "-", "-", "maybe"},   {"2px", "-", "-", "-"},          {"#102030", "-", "0xff102030", "-"},
        {"1.0", "-", "-", "-"},         {"url('a.png')", "-", "-", "a.png"},
    };
    buildTree("Window#root");
    for (auto const& c : cases) {
        // Only the sheet changes between rows; the tree is built once.
        useSheet(std::string("Window { v: ") + c.value + "; }");
        Widget const& w = widget("root");
        EXPECT_EQ(readAs<bool>(w, false, [](bool const& b) { return std::string(b ? "true" : "false"); }), c.asBool)
            << c.value;
        EXPECT_EQ(readAs<std::uint32_t>(w, 7, [](std::uint32_t const& u) { return fmt::format("{:#x}", u); }),
                  c.asUnsigned)
            << c.value;
        EXPECT_EQ(readAs<std::string>(w, "x", [](std::string const& s) { return s; }), c.asString) << c.value;
    }
}

TEST_F(StyleFixture, WithoutAPaneTheFallback)
{
    useSheet("Window { v: 1; }");
    // Built without being put into the pane's tree.
    Element detached("Window");
    // found starts true, so the test shows the read clears it.
    bool found = true;
    EXPECT_EQ(detached.getStyleProperty<std::int32_t>(kV, 5, &found), 5);
    EXPECT_FALSE(found);
}

} // namespace
} // namespace BV::BWL::test
