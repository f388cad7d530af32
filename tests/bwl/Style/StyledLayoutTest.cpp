// Windows arranged by the stylesheet alone: stylesheet, tree and pane size in,
// the rectangles of the widgets out; and the layout contradictions reported.

#include "StyleFixture.h"

#include "../Skin/SkinFixture.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"

#include <fmt/format.h>

namespace BV::BWL::test {
namespace {

// Lays out trees under stylesheet rules and compares the widgets' window rectangles. It also
// checks selection on the isHorizontal attribute, spacing taken from the sheet, and the layout
// contradiction messages sent through StyleSheetErrorsLogSource. Each test sets the sheet, builds
// the tree and calls layout before reading positions. The expected rectangles imply a pane 200
// wide and 100 high. In tree text, Bar(1) and Bar(4096) are horizontal and Bar(16) and Bar(256)
// are vertical, and 4096 and 256 reverse the order of their children.
struct tLayout
{
    char const* what;
    char const* sheet;
    char const* tree;
    // widget name -> window rectangle "(left, top, right, bottom)"
    std::vector<std::pair<char const*, char const*>> rects;

    friend void PrintTo(tLayout const& c, std::ostream* os) { *os << c.what; }
};

class StyledLayout : public StyleFixture, public ::testing::WithParamInterface<tLayout>
{
protected:
    void SetUp() override
    {
        StyleFixture::SetUp();
        // A 40 by 20 picture that the picture cases are sized against.
        std::ofstream((m_skin / "pictures/p.png").string(), std::ios::binary) << SkinFixture::tga(40, 20, 0xFF000000);
    }
};

std::string rectText(GP::Rect const& r)
{
    return fmt::format("({}, {}, {}, {})", r.left, r.top, r.right, r.bottom);
}

TEST_P(StyledLayout, RectanglesFromTheStylesheet)
{
    useSheet(GetParam().sheet);
    buildTree(GetParam().tree);
    layout();
    for (auto const& [name, rect] : GetParam().rects)
        EXPECT_EQ(rectText(widget(name).getWindowRect()), rect) << name;
}

// In the second case, a starts at its left outer margin of 3 and ends at 23. b starts after a's
// right outer margin, the spacing and its own left outer margin: 23 + 3 + 5 + 3 = 34. Both end 3
// above the bottom, at 97, because only the top outer margin is 0. With max-width 0, a fills the
// vertical bar's full 200 despite min-width 150.
tLayout const kLayouts[] = {
    {"a vertical bar with margin and spacing",
     "Bar#col { width: 100; margin: 2; spacing: 4; } *#a { height: 10; } *#b { height: 20; }",
     "Bar(1)#root\n  Bar(16)#col\n    Box#a\n    Box#b",
     {{"col", "(0, 0, 100, 100)"}, {"a", "(2, 2, 98, 12)"}, {"b", "(2, 16, 98, 36)"}}},
    {"outer margins and spacing left to right",
     "Bar { spacing: 5; } Box { width: 20; outer-margin: 3; outer-margin-top: 0; }",
     "Bar(1)#root\n  Box#a\n  Box#b",
     {{"a", "(3, 0, 23, 97)"}, {"b", "(34, 0, 54, 97)"}}},
    {"right to left and bottom to top",
     "Bar#row { height: 30; } Box { width: 20; height: 10; } Bar#stack { width: 50; height: 70; }",
     "Bar(16)#root\n  Bar(4096)#row\n    Box#r1\n    Box#r2\n  Bar(256)#stack\n    Box#s1\n    Box#s2",
     {{"r1", "(180, 0, 200, 10)"}, {"r2", "(160, 0, 180, 10)"}, {"stack", "(0, 30, 50, 100)"},
      {"s1", "(0, 90, 20, 100)"}, {"s2", "(0, 80, 20, 90)"}}},
    {"a positioned child keeps its place and leaves no gap",
     "Box { height: 10; } *#x { x: 50; y: 40; width: 5; height: 5; }",
     "Bar(16)#root\n  Box#a\n  Box#x\n  Box#c",
     {{"a", "(0, 0, 200, 10)"}, {"x", "(50, 40, 55, 45)"}, {"c", "(0, 10, 200, 20)"}}},
    {"a picture fixes the size with the margins",
     "Box { image: url('p.png'); margin: 2; }",
     "Bar(1)#root\n  Box#p",
     {{"p", "(0, 0, 44, 24)"}}},
    {"a picture that includes the margins",
     "Box { image: url('p.png'); margin: 2; picture-includes-margin: yes; }",
     "Bar(1)#root\n  Box#p",
     {{"p", "(0, 0, 40, 20)"}}},
    {"a maximum of 0 is no maximum", "Box { min-width: 150; max-width: 0; height: 5; }",
     "Bar(16)#root\n  Box#a",
     {{"a", "(0, 0, 200, 5)"}}},
    {"the limits of an arranged child", "Box { max-height: 40; min-height: 50; width: 10; }",
     "Bar(1)#root\n  Box#a",
     {{"a", "(0, 0, 10, 40)"}}},
};
INSTANTIATE_TEST_SUITE_P(Table, StyledLayout, ::testing::ValuesIn(kLayouts));

TEST_F(StyleFixture, HorizontalBarsAreSelectedByTheirDirection)
{
    // yes and true both match a horizontal bar. Box has no isHorizontal attribute, so box reads
    // the fallback 0, and inRow gets 3 only through its ancestor row.
    useSheet("*[isHorizontal=yes] { v: 1; } *[isHorizontal=no] { v: 2; } *[isHorizontal=true] Box { v: 3; }");
    buildTree("Bar(16)#root\n  Bar(1)#row\n    Box#inRow\n  Bar(4096)#back\n  Bar(256)#up\n  Box#box");
    auto const read = [&](char const* name) { return widget(name).getStyleProperty<std::int32_t>(bv::symbol("v"), 0); };
    EXPECT_EQ(read("row"), 1);
    EXPECT_EQ(read("back"), 1);
    EXPECT_EQ(read("root"), 2);
    EXPECT_EQ(read("up"), 2);
    EXPECT_EQ(read("inRow"), 3);
    EXPECT_EQ(read("box"), 0); // no value: no match
}

// A bar that computes a size reports a stylesheet that also gives it.
TEST_F(StyleFixture, LayoutContradictionsAreReported)
{
    std::vector<std::string> messages;
    // The sink captures messages by reference, so it is removed before messages goes out of scope.
    int const sink = StyleSheetErrorsLogSource::addSink([&](std::string const& m) { messages.push_back(m); });
    useSheet("Box { width: 10; height: 10; }\n"
             "Bar#row {\n  height: 80;\n}\n"
             "Bar#col { height: 70; width: 60; }\n"
             "Bar#free { width: 50; }");
    buildTree("Bar(16)#root\n  Bar(1)#row\n    Box#a\n  Bar(16)#col\n    Box#b\n    Box#c\n  Bar(1)#free\n    Box#d");
    // Makes row compute its breadth, which for a horizontal bar is the height the sheet also
    // gives.
    bar("row").styleBreadthMax();
    bar("col").styleLengthSum();
    // A flexible element combined with styleLengthSum gives the second message for col.
    bar("col").setFlexibleElement(1);
    bar("free").styleBreadthMax(); // a horizontal bar's breadth is its height: no contradiction
    // Drops the messages from building the tree, so only the re-read below is checked.
    messages.clear();
    for (char const* name : {"row", "col", "free"})
        widget(name).setStyleSheetChanged();
    layout();
    StyleSheetErrorsLogSource::removeSink(sink);

    std::string const file = StyleParser2::kStringName;
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "Layout contradiction - height of Bar row is given at line " + file +
                      ":2 of the stylesheet but also computed automatically by styleBreadthXXX!!!",
                  " Layout contradiction - Bar col has a flexible element, but is also computed automatically by "
                  "styleLengthXXX!!!",
                  "Layout contradiction - height of Bar col is given at line " + file +
                      ":5 of the stylesheet but also computed automatically by styleLengthXXX!!!"}));
}

TEST_F(StyleFixture, SpacingComesFromTheStylesheet)
{
    useSheet("Bar { spacing: 7; } Bar#plain { spacing: 2.5; } Box { height: 10; }");
    buildTree("Bar(16)#root\n  Box#a\n  Box#b\n  Bar(16)#plain");
    EXPECT_EQ(bar("root").getSpacing(), 7);
    EXPECT_EQ(bar("plain").getSpacing(), 7); // 2.5 is no integer: the next rule applies
    // b starts at a's height of 10 plus the spacing of 7.
    EXPECT_EQ(widget("b").getWindowRect().top, 17);
}

} // namespace
} // namespace BV::BWL::test
