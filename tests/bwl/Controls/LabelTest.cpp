// A Label is a text panel: its text's extent in its font and margins, sizing
// to the text within the maximum size, and what style() sets up.

#include "ControlsFixture.h"

#include "BWL/Controls/Label.h"

namespace bwltest {
namespace {

using BWL::Label;

// lines is how the expected extent splits text, so the test measures each line itself instead of
// relying on the label's own split.
struct ExtentRow
{
    char const* name;
    std::string text;
    BWL::eTextRotation rotation;
    std::vector<std::string> lines; // the text's lines
};

class TextExtent : public ControlsFixture, public ::testing::WithParamInterface<std::tuple<ExtentRow, float>>
{};

TEST_P(TextExtent, IsTheWidestLineAndTheLinesPlusTheMargins)
{
    auto const& [row, scale] = GetParam();
    pane->setBackingScaleFactor(scale);
    // The horizontal margins add 1 + 2 = 3 and the vertical ones 3 + 4 = 7, the constants in the
    // expectations below.
    useSheet("Label { margin-left: 1; margin-right: 2; margin-top: 3; margin-bottom: 4; }");
    auto label = place(std::make_shared<Label>(), "label", {0, 0, 50, 20});
    label->style("", nullptr);
    label->setRotation(row.rotation);
    update();
    UIA::Font const& font = defaultFont(scale);
    int widest = 0;
    for (std::string const& line : row.lines)
        widest = std::max(widest, font.getStringWidth(line.c_str()));
    // Widths are measured in device pixels at the backing scale, then divided back and rounded
    // half away from zero: a 97-pixel line at scale 2 is 48.5, counted as 49.
    int const across = int(std::lround(float(widest) / scale));
    int const along = int(std::lround(float(font.getCharHeight() * int(row.lines.size())) / scale));
    // Any rotation other than horizontal swaps the axes, so the stacked line heights become the
    // width and the widest line the height.
    bool const turned = row.rotation != BWL::kTextHorizontal;
    EXPECT_EQ(label->getWidthForText(row.text), 3 + (turned ? along : across));
    EXPECT_EQ(label->getHeightForText(row.text), 7 + (turned ? across : along));
}

std::vector<ExtentRow> const g_extentRows = {
    {"EmptyTextIsOneLine", "", BWL::kTextHorizontal, {""}},
    {"OneLine", "Firmware", BWL::kTextHorizontal, {"Firmware"}},
    {"OneNewlineMakesTwoLines", "a\nb", BWL::kTextHorizontal, {"a", "b"}},
    {"TheWidestLineCounts", "x\nwider line\nmid", BWL::kTextHorizontal, {"x", "wider line", "mid"}},
    {"ATrailingNewlineAddsALine", "end\n", BWL::kTextHorizontal, {"end", ""}},
    {"TurnedTextSwapsTheAxes", "x\nwider line", BWL::kTextRotated90, {"x", "wider line"}},
};

// Every row runs at scales 1 and 2, and its name gets _x1 or _x2 from the integer scale.
INSTANTIATE_TEST_SUITE_P(Label, TextExtent,
                         ::testing::Combine(::testing::ValuesIn(g_extentRows), ::testing::Values(1.0f, 2.0f)),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(int(std::get<1>(info.param)));
                         });

class LabelFixture : public ControlsFixture
{};

TEST_F(LabelFixture, StyleSetsTextClassPainterAndTheDefaultMinimumSize)
{
    auto label = std::make_shared<Label>();
    EXPECT_FALSE(label->getPainter());
    Label& styled = label->style("Serial Number", "Caption");
    EXPECT_EQ(&styled, label.get());
    EXPECT_TRUE(label->getPainter());
    EXPECT_EQ(label->getText(), "Serial Number");
    EXPECT_EQ(label->getStyle(), bv::symbol("Caption"));
    // style() also gives the default minimum of 18 x 18 and leaves the label marked for restyling.
    EXPECT_EQ(label->getMinSize(), GP::Point(18, 18));
    EXPECT_TRUE(label->isStyleSheetChanged());
    EXPECT_EQ(label->getClass(), bv::symbol("Label"));

    auto plain = std::make_shared<Label>();
    plain->style("", nullptr);
    // With a null class the style stays empty.
    EXPECT_TRUE(plain->getStyle().empty());
}

TEST_F(LabelFixture, AnAutoSizedLabelTakesTheSizeOfItsTextWithinItsMaximum)
{
    useSheet("Label { margin: 2; }\nLabel#limited { max-width: 40; max-height: 12; }");
    auto free = place(std::make_shared<Label>(), "free", {0, 0, 20, 20});
    auto limited = place(std::make_shared<Label>(), "limited", {0, 50, 20, 20});
    for (auto const& label : {free, limited}) {
        label->style("", nullptr);
        label->setAutoSize(true);
    }
    update();
    std::string const text = "Installed Firmware\nsecond";
    free->setText(text);
    limited->setText(text);
    // Margin 2 on each side adds 4 both ways, and the two lines give twice the line height. The
    // assertion after this makes sure the width exceeds 40, so the limited label is really clamped
    // to its maximum.
    GP::Point const wanted(4 + widthOf("Installed Firmware"), 4 + 2 * lineHeight());
    EXPECT_EQ(free->getSize(), wanted);
    ASSERT_GT(wanted.x, 40);
    EXPECT_EQ(limited->getSize(), GP::Point(40, 12));
    // A restyled label is sized again.
    useSheet("Label { margin: 5; }");
    update();
    EXPECT_EQ(free->getSize(), GP::Point(10 + widthOf("Installed Firmware"), 10 + 2 * lineHeight()));
}

TEST_F(LabelFixture, ALabelWithoutAutoSizeKeepsItsSize)
{
    auto label = place(std::make_shared<Label>(), "label", {0, 0, 30, 20});
    label->style("", nullptr);
    update();
    label->setText("a text much wider than thirty pixels");
    update();
    EXPECT_EQ(label->getSize(), GP::Point(30, 20));
}

TEST_F(LabelFixture, ANewTextIsRepaintedTheSameTextIsNot)
{
    auto label = place(std::make_shared<Label>(), "label", {10, 10, 30, 20});
    label->style("one", nullptr);
    update();
    label->setText("one");
    EXPECT_TRUE(update().isEmpty());
    // Only a changed text repaints, and then it repaints the whole label: position (10,10) with
    // size 30 x 20 gives the rectangle up to (40,30).
    label->setText("two");
    EXPECT_EQ(update(), GP::Region(GP::Rect(10, 10, 40, 30)));
}

} // namespace
} // namespace bwltest
