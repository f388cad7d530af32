// A MultilineLabel wraps its text at the break opportunities to its inner
// width, sizes itself to its lines when asked, and places every line.

#include "ControlsFixture.h"

#include "BWL/Controls/MultilineLabel.h"

namespace bwltest {
namespace {

using BWL::MultilineLabel;
using Lines = std::vector<std::string>;

// Reads the wrapped lines in index order, each exactly as getLine returns it, with any trailing
// space or newline included.
Lines linesOf(MultilineLabel const& label)
{
    Lines lines;
    for (std::size_t i = 0; i < label.getLineCount(); ++i)
        lines.push_back(label.getLine(i));
    return lines;
}

// The inner width is the width of `fits` in the default font (or `width`
// when fits is null): a line may take exactly that text.
struct WrapRow
{
    char const* name;
    std::string text;
    char const* fits;
    int width;
    Lines expected;
};

class Wrapping : public ControlsFixture, public ::testing::WithParamInterface<std::tuple<WrapRow, float>>
{};

TEST_P(Wrapping, BreaksTheTextIntoLines)
{
    auto const& [row, scale] = GetParam();
    pane->setBackingScaleFactor(scale);
    useSheet("MultilineLabel { margin-left: 3; margin-right: 5; }");
    auto label = place(std::make_shared<MultilineLabel>(), "text", {0, 0, 10, 40});
    // A zero minimum keeps the narrow widths of some rows from being raised, down to 4 pixels for
    // width -4; the size assertion checks that the width held.
    label->setMinSize({0, 0});
    // The first update applies the sheet, whose margins of 3 and 5 make up the 8 added to the
    // inner width below.
    update();
    int const inner = row.fits ? widthOf(row.fits, scale) : row.width;
    label->setText(row.text);
    label->setSize({inner + 8, 40});
    update();
    ASSERT_EQ(label->getSize().x, inner + 8);
    EXPECT_EQ(linesOf(*label), row.expected);
}

// The break character stays at the end of the line it ends. A word wider than the line is cut
// where it overflows. Tabs, carriage returns, other control characters and an invalid byte are
// dropped before wrapping, and multi-byte sequences stay whole. With zero or negative width the
// first line is empty and each character gets a line of its own.
std::vector<WrapRow> const g_wrapRows = {
    {"ALineThatFitsStaysWhole", "alpha beta", "alpha beta", 0, {"alpha beta"}},
    {"AFullLineBreaksAfterItsLastSpace", "alpha beta", "alpha b", 0, {"alpha ", "beta"}},
    {"EveryLineBreaksAtItsLastOpportunity",
     "one two three four",
     "one two thr",
     0,
     {"one two ", "three four"}},
    {"TwoWordsJoinedBySlashBreakAfterIt", "either/or", "either/", 0, {"either/", "or"}},
    {"AHyphenatedWordBreaksAfterTheHyphen", "well-known", "well-kn", 0, {"well-", "known"}},
    {"ABackslashIsABreakOpportunity", "dir\\file", "dir\\fi", 0, {"dir\\", "file"}},
    {"AWordWiderThanTheLineIsCutWhereItOverflows", "abcdefgh", "abcd", 0, {"abcd", "efgh"}},
    {"NewlinesEndLines", "one\ntwo", "one two", 0, {"one\n", "two"}},
    {"ATextEndingInANewlineHasAnEmptyLastLine", "one\n", "one two", 0, {"one\n", ""}},
    {"TabsAndCarriageReturnsAreRemoved", "a\tb\r\nc", "abc", 0, {"ab\n", "c"}},
    {"OtherControlCharactersAreRemoved", std::string("x\x01y\x1Fz", 5), "xyz", 0, {"xyz"}},
    {"InvalidUtf8IsRemoved", "ab\xC3(c", "ab(c", 0, {"ab(c"}},
    {"CodePointsAreNeverSplit", "gr\xC3\xBC\xC3\x9F" "e welt", "gr\xC3\xBC\xC3\x9F" "e w", 0,
     {"gr\xC3\xBC\xC3\x9F" "e ", "welt"}},
    {"AnEmptyTextHasOneEmptyLine", "", nullptr, 50, {""}},
    {"WithoutWidthEveryCharacterGetsALineOfItsOwn", "abc", nullptr, 0, {"", "a", "b", "c"}},
    {"WithANegativeWidthToo", "ab", nullptr, -4, {"", "a", "b"}},
};

// Each row runs at scales 1 and 2, so wrapping must agree with widths measured at either scale.
INSTANTIATE_TEST_SUITE_P(MultilineLabel, Wrapping,
                         ::testing::Combine(::testing::ValuesIn(g_wrapRows), ::testing::Values(1.0f, 2.0f)),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(int(std::get<1>(info.param)));
                         });

// A line may end after a space, tab, '-', '/' or '\' that is followed by
// none of these and is not the last character.
struct BreakRow
{
    // One flag per code point, as the iterator steps, so a two-byte sequence takes a single entry.
    std::string text;
    std::vector<bool> expected; // per code point
};

class BreakOpportunities : public ControlsFixture, public ::testing::WithParamInterface<BreakRow>
{};

TEST_P(BreakOpportunities, FollowTheBreakCharacters)
{
    BreakRow const& row = GetParam();
    auto label = std::make_shared<MultilineLabel>();
    label->setText(row.text);
    std::vector<bool> found;
    // Asks about every position from begin up to the end, not including it; the end itself is
    // checked separately and is never a break.
    for (auto it = label->begin(); !it.atEnd(); ++it)
        found.push_back(label->canLineBreakAt(it));
    EXPECT_EQ(found, row.expected) << row.text;
    EXPECT_FALSE(label->canLineBreakAt(label->end()));
}

// In "a  b" only the second space breaks, because the first is followed by another break
// character. A final '-', or a '-' followed by a space that ends the text, gives no break. A '/'
// before a newline does break, since a newline is not a break character.
std::vector<BreakRow> const g_breakRows = {
    {"a b", {false, true, false}},
    {"a  b", {false, false, true, false}},
    {"a-/b", {false, false, true, false}},
    {"a\\b c", {false, true, false, true, false}},
    {"ab-", {false, false, false}},
    {"a- ", {false, false, false}},
    {"\xC3\xBC \xC3\xBC", {false, true, false}},
    {"x/\n", {false, true, false}},
};

INSTANTIATE_TEST_SUITE_P(MultilineLabel, BreakOpportunities, ::testing::ValuesIn(g_breakRows));

class MultilineLabelFixture : public ControlsFixture
{};

TEST_F(MultilineLabelFixture, AutoResizeGivesTheHeightOfTheLinesWithinTheMaximum)
{
    useSheet("MultilineLabel { line-spacing: 2; margin: 4; }\n"
             "MultilineLabel#limited { max-height: 30; }");
    auto grows = place(std::make_shared<MultilineLabel>(), "grows", {0, 0, 200, 10});
    auto limited = place(std::make_shared<MultilineLabel>(), "limited", {0, 100, 200, 10});
    for (auto const& label : {grows, limited}) {
        label->setAutoResize(true);
        label->setText("one\ntwo\nthree");
    }
    update();
    // Each line takes its height plus the spacing of 2. Three such steps are set against the limit
    // of 30, which the assertion below makes sure they exceed; setting shorter text then shrinks
    // the label back to one step.
    int const step = lineHeight() + 2;
    ASSERT_EQ(grows->getLineCount(), 3u);
    // The margins are not part of the height the lines ask for.
    EXPECT_EQ(grows->getSize().y, 3 * step);
    EXPECT_EQ(limited->getSize().y, std::min(30, 3 * step));
    ASSERT_GT(3 * step, 30);
    grows->setText("one");
    update();
    EXPECT_EQ(grows->getSize().y, step);
}

TEST_F(MultilineLabelFixture, ATextSetBeforeInsertionIsWrappedWhenStyled)
{
    auto label = std::make_shared<MultilineLabel>();
    label->setText("one two");
    // Outside the tree, setText wraps nothing. Insertion and the update wrap the text to the width
    // of "one t", which holds "one " but not "one two".
    EXPECT_EQ(label->getLineCount(), 0u);
    label->setPos({0, 0});
    label->setSize({widthOf("one t"), 40});
    root->insertChildWidget(label, "text");
    update();
    EXPECT_EQ(linesOf(*label), (Lines{"one ", "two"}));
}

TEST_F(MultilineLabelFixture, ANewWidthWrapsAgain)
{
    auto label = place(std::make_shared<MultilineLabel>(), "text", {0, 0, 300, 40});
    label->setText("alpha beta gamma");
    update();
    EXPECT_EQ(linesOf(*label), (Lines{"alpha beta gamma"}));
    // The space after a word counts: it must fit as well.
    label->setSize({widthOf("alpha beta "), 40});
    update();
    EXPECT_EQ(linesOf(*label), (Lines{"alpha beta ", "gamma"}));
}

TEST_F(MultilineLabelFixture, PositionsFollowLinesColumnsAndMargins)
{
    useSheet("MultilineLabel { line-spacing: 3; margin-left: 5; margin-top: 7; }");
    auto label = place(std::make_shared<MultilineLabel>(), "text", {0, 0, 5 + widthOf("first "), 60});
    label->setText("first line");
    update();
    ASSERT_EQ(linesOf(*label), (Lines{"first ", "line"}));
    int const step = lineHeight() + 3;
    // Positions are {column, line}. Column 0 of the first line lies at the margins (5, 7), and
    // each further line adds the line height plus the spacing of 3.
    EXPECT_EQ(label->toPositionInPixel({0, 0}), GP::Point(5, 7));
    EXPECT_EQ(label->toPositionInPixel({3, 1}), GP::Point(5 + widthOf("lin"), 7 + step));
    // A negative column measures leftwards over the last characters of the line before: -2 gives 5
    // less the width of "t ", while y stays on the second line.
    EXPECT_EQ(label->toPositionInPixel({-2, 1}), GP::Point(5 - widthOf("t "), 7 + step));
    // The second line starts at byte 6, after "first ", so column 2 is offset 8 and column -1 is
    // offset 5. A column past the line's end clamps to the end of the text.
    EXPECT_EQ(label->toIteratorInText({2, 1}).offset(), 8u);
    EXPECT_EQ(label->toIteratorInText({-1, 1}).offset(), 5u);
    EXPECT_EQ(label->toIteratorInText({99, 0}).offset(), label->getText().size());

    // A label with no text maps any position to offset 0.
    auto empty = std::make_shared<MultilineLabel>();
    EXPECT_EQ(empty->toIteratorInText({3, 2}).offset(), 0u);
}

TEST_F(MultilineLabelFixture, AlignmentsAndSpacingComeFromTheStylesheet)
{
    // Without rules the defaults are left, top and spacing 0, and "center" selects the centre
    // alignment on either axis.
    useSheet("MultilineLabel#styled { horizontal-alignment: right; vertical-alignment: bottom; line-spacing: 4; }\n"
             "MultilineLabel#centred { horizontal-alignment: center; vertical-alignment: center; }");
    auto plain = place(std::make_shared<MultilineLabel>(), "plain", {0, 0, 100, 40});
    auto styled = place(std::make_shared<MultilineLabel>(), "styled", {0, 50, 100, 40});
    auto centred = place(std::make_shared<MultilineLabel>(), "centred", {0, 100, 100, 40});
    update();
    EXPECT_EQ(plain->getHorizontalAlignment(), BWL::kAlignLeft);
    EXPECT_EQ(plain->getVerticalAlignment(), BWL::kAlignTop);
    EXPECT_EQ(plain->getLineSpacing(), 0);
    EXPECT_EQ(styled->getHorizontalAlignment(), BWL::kAlignRight);
    EXPECT_EQ(styled->getVerticalAlignment(), BWL::kAlignBottom);
    EXPECT_EQ(styled->getLineSpacing(), 4);
    EXPECT_EQ(centred->getHorizontalAlignment(), BWL::kAlignCenter);
    EXPECT_EQ(centred->getVerticalAlignment(), BWL::kAlignCenter);
}

} // namespace
} // namespace bwltest
