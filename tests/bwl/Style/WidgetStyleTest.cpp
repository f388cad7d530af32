// How a widget takes its geometry from the stylesheet, and which changes make
// it (and only it) read its style again.

#include "StyleFixture.h"

#include "../Skin/SkinFixture.h"
#include "BWL/Paint/BackgroundDrawingCanvas.h"
#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/StyleNames.h"
#include "UIA/Picture.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <functional>
#include <sstream>

namespace BV::BWL::test {
namespace {

// Checks how a widget takes its size limits, margins, position, z-index and picture size from the
// stylesheet, and which changes make widgets match and read their style again. The geometry cases
// build a tree and print the geometry of one label. The restyle cases record each Element's counts
// of style reads, aligns and paints, make a change, run the pane's update and a partial paint,
// then compare the counts and the pixels on screen. The remaining tests probe the sheet's
// per-widget match cache through hasCachedWidget and the manager's drawing caches, across
// attribute and style changes, moves between parents and panes, a pane's own stylesheet, and the
// process-wide default stylesheet.
std::string geometry(Widget const& w)
{
    std::ostringstream os;
    os << "size " << w.getSize() << " min " << w.getMinSize() << " max " << w.getMaxSize() << " margin "
       << w.getMargin() << " outer " << w.getOuterMargin();
    if (w.isNoAlign())
        os << " at " << w.getPos();
    if (w.getZIndex())
        os << " z " << w.getZIndex();
    if (w.paintsAfterChildren())
        os << " after";
    return os.str();
}

struct tApplication
{
    char const* what;
    char const* sheet;
    char const* geometry; // of the widget "w"

    friend void PrintTo(tApplication const& c, std::ostream* os) { *os << c.what; }
};

class StyleApplication : public StyleFixture, public ::testing::WithParamInterface<tApplication>
{
protected:
    void SetUp() override
    {
        StyleFixture::SetUp();
        // p.png is 40 by 20, and strip.png is 30 by 60, which is three frames of 30 by 20 under
        // animations: 3.
        std::ofstream((m_skin / "pictures/p.png").string(), std::ios::binary) << SkinFixture::tga(40, 20, 0xFF000000);
        std::ofstream((m_skin / "pictures/strip.png").string(), std::ios::binary)
            << SkinFixture::tga(30, 60, 0xFF000000);
    }
};

TEST_P(StyleApplication, GeometryFromTheStylesheet)
{
    useSheet(GetParam().sheet);
    buildTree("Window#root\n  Label#w");
    EXPECT_EQ(geometry(widget("w")), GetParam().geometry);
}

// Margins print as {left, top, right, bottom}. margin 4 followed by margin-left 1 and
// margin-bottom 2px gives {1, 4, 4, 2}, and a side wins over the shorthand whatever their order. A
// maximum of 0 is printed for no maximum. The size follows the minimum, capped by the maximum, so
// min 50 and max 40 give width 40. With fixed-left the horizontal axis stretches and takes width
// 9, while the picture's 20 fixes the height over height 7.
tApplication const kApplications[] = {
    {"nothing", "Window { margin: 3; }", "size (0, 0) min (0, 0) max (0, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"margins, then sides", "Label { margin: 4; margin-left: 1; margin-bottom: 2px; outer-margin-top: 5; }",
     "size (0, 0) min (0, 0) max (0, 0) margin {1, 4, 4, 2} outer {0, 5, 0, 0}"},
    {"sides in any order", "Label { margin-right: 1; margin: 4; outer-margin: 2; outer-margin-left: 7; }",
     "size (0, 0) min (0, 0) max (0, 0) margin {4, 4, 1, 4} outer {7, 2, 2, 2}"},
    {"limits", "Label { min-width: 10; min-height: 12; max-width: 100; }",
     "size (10, 12) min (10, 12) max (100, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"width and height fix both limits", "Label { min-width: 5; width: 30; height: 20px; max-height: 50; }",
     "size (30, 20) min (30, 20) max (30, 20) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"a maximum below the minimum wins", "Label { min-width: 50; max-width: 40; }",
     "size (40, 0) min (50, 0) max (40, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"values of other types are ignored", "Label { width: 10.5; margin: left; min-height: #fff; }",
     "size (0, 0) min (0, 0) max (0, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"a position takes the widget out of arrangement", "Label { x: 5; }",
     "size (0, 0) min (0, 0) max (0, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0} at (5, 0)"},
    {"z-index and paint order", "Label { z-index: 3; draw_foreground: yes; }",
     "size (0, 0) min (0, 0) max (0, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0} z 3 after"},
    {"a picture fixes the size with the margins", "Label { image: url('p.png'); margin: 2; }",
     "size (44, 24) min (44, 24) max (44, 24) margin {2, 2, 2, 2} outer {0, 0, 0, 0}"},
    {"a picture that includes the margins", "Label { image: url('p.png'); margin: 2; picture-includes-margin: yes; }",
     "size (40, 20) min (40, 20) max (40, 20) margin {2, 2, 2, 2} outer {0, 0, 0, 0}"},
    {"a stretched axis is not fixed", "Label { image: url('p.png'); fixed-left: 3; height: 7; width: 9; }",
     "size (9, 20) min (9, 20) max (9, 20) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"a picture stretched both ways", "Label { image: url('p.png'); fixed: 3; width: 9; }",
     "size (9, 0) min (9, 0) max (9, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"an animation strip gives the frame size", "Label { image: url('strip.png'); animations: 3; }",
     "size (30, 20) min (30, 20) max (30, 20) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
    {"a missing picture fixes nothing", "Label { image: url('none.png'); width: 9; }",
     "size (9, 0) min (9, 0) max (9, 0) margin {0, 0, 0, 0} outer {0, 0, 0, 0}"},
};
INSTANTIATE_TEST_SUITE_P(Table, StyleApplication, ::testing::ValuesIn(kApplications));

// A position from the stylesheet takes the widget out of arrangement for
// good: a later style without a position leaves it where it is.
TEST_F(StyleFixture, APositionedWidgetStaysPlacedWhenItsStyleNoLongerPlacesIt)
{
    // a is placed through its attribute, so b is first in the vertical bar and sits at the top.
    useSheet("Label[placed=yes] { x: 5; y: 7; } Label { height: 10; }");
    buildTree("Bar(16)#root\n  Label#a[placed=yes]\n  Label#b");
    EXPECT_EQ(widget("a").getWindowPos(), GP::Point(5, 7));
    EXPECT_EQ(widget("b").getWindowRect(), GP::Rect(0, 0, 200, 10));
    // a reads its style again, but the rule with x and y no longer applies to it.
    widget("a").setAttribute(bv::symbol("placed"), "no");
    layout();
    // One read comes from building the tree and one from this layout.
    EXPECT_EQ(element("a").getStyleReads(), 2);
    EXPECT_TRUE(widget("a").isNoAlign());
    EXPECT_EQ(widget("a").getWindowPos(), GP::Point(5, 7));
    EXPECT_EQ(widget("b").getWindowRect(), GP::Rect(0, 0, 200, 10));
}

// ---- what makes a widget read its style again ---------------------------------------

char const* const kSheet = "Label[state=on] { background-color: #FF0000; min-width: 30; }\n"
                           "Bar[state=on] Label { foreground-color: #0000FF; }\n"
                           "Label.Hot { background-color: #FFFF00; }\n"
                           "Label { background-color: #00FF00; }\n";

char const* const kTree = R"(
Window#root
  Bar#bar
    Label#a
    Label#b
  Bar#other
    Label#c
)";

TEST_F(StyleFixture, AnAttributeChangeReachesTheNextLayoutAndPaint)
{
    useSheet(kSheet);
    buildTree(kTree);
    auto& manager = *StyleSheetManager::get();
    // The drawing cache holds the colours the widget paints with; its pointer is kept to show that
    // the restyle reuses it.
    DrawingCache* a = manager.findDrawingCache(widget("a"));
    ASSERT_NE(a, nullptr);
    // #00FF00 reads back with full alpha as 0xFF00FF00.
    EXPECT_EQ(a->getColor(DrawingCache::eBackground), 0xFF00FF00u);
    // Building leaves nothing dirty, so the flag checked below comes from setAttribute alone.
    EXPECT_EQ(m_pane->getDirtyState(), 0u);
    int const readsB = element("b").getStyleReads();
    int const readsC = element("c").getStyleReads();

    widget("a").setAttribute(bv::symbol("state"), "on");
    EXPECT_NE(m_pane->getDirtyState() & Pane::kDirtyRealign, 0u);
    layout();
    EXPECT_EQ(manager.findDrawingCache(widget("a")), a); // rebuilt, not made again
    // Label[state=on] (0x11) beats Label (1), so a turns red instead of green, and min-width 30
    // comes from the same rule.
    EXPECT_EQ(a->getColor(DrawingCache::eBackground), 0xFFFF0000u);
    EXPECT_EQ(widget("a").getMinSize().x, 30);
    EXPECT_EQ(element("b").getStyleReads(), readsB);
    EXPECT_EQ(element("c").getStyleReads(), readsC);
    // The static matches stay: attributes are checked when read.
    EXPECT_TRUE(sheet().hasCachedWidget(&widget("a")));

    // An ancestor's attribute restyles its subtree.
    widget("bar").setAttribute(bv::symbol("state"), "on");
    // With bar on, a and b get the blue foreground from Bar[state=on] Label, while c under other
    // is not read.
    layout();
    EXPECT_EQ(a->getColor(DrawingCache::eForeground), 0xFF0000FFu);
    EXPECT_EQ(manager.findDrawingCache(widget("b"))->getColor(DrawingCache::eForeground), 0xFF0000FFu);
    EXPECT_EQ(element("c").getStyleReads(), readsC);

    // Setting the same value again changes nothing.
    int const readsA = element("a").getStyleReads();
    widget("a").setAttribute(bv::symbol("state"), "on");
    layout();
    EXPECT_EQ(element("a").getStyleReads(), readsA);
}

// A change of attribute or style is laid out and painted at the next update:
// the widgets it restyles (and only they) read their style, are aligned and
// painted again, and the screen shows their new colour.
struct tRestyle
{
    char const* what;
    // Receives the fixture's widget map, so a change can reach any widget by its id.
    std::function<void(std::map<std::string, std::shared_ptr<Widget>>&)> change;
    std::vector<std::string> restyled; // the Elements that read their style again
    char const* region;                // what the update collects for repainting
};

class Restyle : public StyleFixture, public ::testing::WithParamInterface<tRestyle>
{};

TEST_P(Restyle, ReachesTheNextLayoutAndPaintAndNothingElse)
{
    // Bar Bar gives both inner bars height 30 and Label gives width 20. So a is at (0, 0, 20, 30),
    // b is to its right, and c is below in other at (0, 30, 20, 60).
    useSheet("Label[state=on] { background-color: #FF0000; }\n"
             "Bar[state=on] Label { background-color: #0000FF; }\n"
             "Label.Hot { background-color: #FFFF00; }\n"
             "Label { background-color: #00FF00; width: 20; }\n"
             "Bar Bar { height: 30; }\n");
    buildTree("Bar(16)#root\n  Bar(1)#bar\n    Label#a\n    Label#b\n  Bar(1)#other\n    Label#c");
    // Paints the whole pane once into a canvas cleared to a colour no rule gives, so the later
    // partial paint is checked against a known screen.
    BackgroundDrawingCanvas canvas;
    canvas.setBackingScaleFactor(1.0f);
    canvas.onSize(m_pane->getSize());
    canvas.clear(0xFF123456);
    m_pane->paint(canvas, GP::Region(), Pane::kPaintAll);
    std::map<std::string, std::array<int, 3>> before; // style reads, aligns, paints
    for (char const* name : {"a", "b", "c"})
        before[name] = {element(name).getStyleReads(), element(name).getAligns(), element(name).getPaints()};

    GetParam().change(m_widgets);
    GP::Region region;
    // Restyles and aligns what the change marked, and collects the rectangles that must be painted
    // again.
    m_pane->update(region);
    std::string rects;
    for (GP::Rect const& r : region.getRects())
        rects += fmt::format("({}, {}, {}, {})", r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(rects, GetParam().region);
    if (!region.isEmpty()) // an empty region would repaint everything
        m_pane->paint(canvas, region, Pane::kPaintAll);

    for (char const* name : {"a", "b", "c"}) {
        auto const& restyled = GetParam().restyled;
        // Each name occurs at most once in restyled, so a restyled widget's three counters each go
        // up by exactly one and the others stay the same.
        int const again = std::count(restyled.begin(), restyled.end(), name);
        EXPECT_EQ(element(name).getStyleReads(), before[name][0] + again) << name;
        EXPECT_EQ(element(name).getAligns(), before[name][1] + again) << name;
        EXPECT_EQ(element(name).getPaints(), before[name][2] + again) << name;
        // What the screen shows is what the widget's style says now.
        GP::Rect const r = widget(name).getWindowRect();
        std::uint32_t const colour = StyleSheetManager::get()->findDrawingCache(widget(name))->getColor(
            DrawingCache::eBackground);
        // Pixels just inside two opposite corners must show the widget's current background
        // colour.
        EXPECT_EQ(canvas.getPicture().getPixel(r.left + 1, r.top + 1), colour) << name;
        EXPECT_EQ(canvas.getPicture().getPixel(r.right - 1, r.bottom - 1), colour) << name;
    }
}

// The ancestor case repaints the whole row of bar, 200 wide. An attribute that no rule selects on
// still restyles c. "nothing" collects an empty region, so the paint is skipped.
tRestyle const kRestyles[] = {
    {"an attribute of the widget", [](auto& w) { w.at("a")->setAttribute(bv::symbol("state"), "on"); },
     {"a"}, "(0, 0, 20, 30)"},
    {"the style of the widget", [](auto& w) { w.at("a")->setStyle("Hot"); }, {"a"}, "(0, 0, 20, 30)"},
    {"an attribute of an ancestor", [](auto& w) { w.at("bar")->setAttribute(bv::symbol("state"), "on"); },
     {"a", "b"}, "(0, 0, 200, 30)"},
    {"an attribute that no rule selects on", [](auto& w) { w.at("c")->setAttribute(bv::symbol("x"), "1"); },
     {"c"}, "(0, 30, 20, 60)"},
    {"nothing", [](auto&) {}, {}, ""},
};
INSTANTIATE_TEST_SUITE_P(Table, Restyle, ::testing::ValuesIn(kRestyles));

TEST_F(StyleFixture, AStyleChangeDropsTheCachedMatchesOfTheSubtree)
{
    useSheet(kSheet);
    buildTree(kTree);
    int const readsC = element("c").getStyleReads();
    ASSERT_TRUE(sheet().hasCachedWidget(&widget("a")));
    ASSERT_TRUE(sheet().hasCachedWidget(&widget("c")));

    // bar's style change drops the matches of bar and its subtree, but not those of c under other.
    widget("bar").setStyle("Hot");
    EXPECT_FALSE(sheet().hasCachedWidget(&widget("bar")));
    EXPECT_FALSE(sheet().hasCachedWidget(&widget("a")));
    EXPECT_TRUE(sheet().hasCachedWidget(&widget("c")));
    // Label.Hot (0x10001) beats Label, so a is yellow after layout, and c is not read.
    widget("a").setStyle("Hot");
    layout();
    EXPECT_EQ(StyleSheetManager::get()->findDrawingCache(widget("a"))->getColor(DrawingCache::eBackground),
              0xFFFFFF00u);
    EXPECT_EQ(element("c").getStyleReads(), readsC);
}

TEST_F(StyleFixture, MovingAWidgetRestylesItAndDestroyingItReleasesItsCaches)
{
    // Once a is under other, Bar#other Label (0x1000002) beats Bar Label (2).
    useSheet("Bar Label { min-width: 10; } Bar#other Label { min-width: 20; }");
    buildTree(kTree);
    EXPECT_EQ(widget("a").getMinSize().x, 10);

    std::shared_ptr<Widget> a = m_widgets.at("a");
    // The insertion drops a's matches at once, before any layout.
    widget("other").insertChildWidget(a, "a");
    EXPECT_FALSE(sheet().hasCachedWidget(a.get()));
    layout();
    EXPECT_EQ(a->getMinSize().x, 20);

    auto& manager = *StyleSheetManager::get();
    std::size_t const caches = manager.getDrawingCacheCount();
    // Kept only as an address to ask the sheet about once a is gone.
    Widget const* const gone = a.get();
    widget("other").eraseChild(*a);
    m_widgets.erase("a");
    a.reset();
    // Destroying a releases exactly one drawing cache and its matches.
    EXPECT_EQ(manager.getDrawingCacheCount(), caches - 1);
    EXPECT_FALSE(sheet().hasCachedWidget(gone));
}

// Which widgets' static matches each change drops (every stylesheet of the
// manager forgets them; the next read matches again).
TEST_F(StyleFixture, ChangesThatDropTheCachedMatches)
{
    // skin.txt in the skin's stylesheets folder is used by the load case.
    std::ofstream((m_skin / "stylesheets/skin.txt").string()) << kSheet;
    StyleSheet& other = StyleSheetManager::get()->addStyleSheet("other");
    // A second pane for the move case; its root is cleared at the end of each case.
    Pane second;
    enum eSheets
    {
        kBoth,         // the pane's stylesheet and the other one
        kPaneSheet,    // the pane's stylesheet only
        kOtherSheet,   // the other one only: the new pane matches again at once
    };
    struct tCase
    {
        char const* what;
        std::function<void()> change;
        std::vector<char const*> forgotten; // the others keep their matches
        eSheets sheets = kBoth;
    };
    // Each case runs on a freshly built tree, with the matches of both sheets filled in. forgotten
    // lists the widgets whose matches must be gone; every other widget must keep its own.
    std::vector<tCase> const cases = {
        {"a style", [&] { widget("bar").setStyle("Hot"); }, {"bar", "a", "b"}},
        {"an insertion", [&] { widget("other").insertChildWidget(m_widgets.at("a"), "a"); }, {"a"}},
        {"a move to another pane", [&] { second.setRoot(m_widgets.at("bar"), "bar"); }, {"bar", "a", "b"}, kOtherSheet},
        {"a removal", [&] { widget("root").eraseChild(widget("other")); }, {"other", "c"}},
        {"the default style", [&] { widget("c").styleDefault(nullptr); }, {"c"}},
        {"an attribute", [&] { widget("bar").setAttribute(bv::symbol("state"), "on"); }, {}},
        {"a stylesheet loaded", [&] { sheet().load("skin.txt"); }, {"root", "bar", "a", "b", "other", "c"}, kPaneSheet},
        {"a stylesheet that is missing", [&] { sheet().load("none.txt"); }, {"root", "bar", "a", "b", "other", "c"},
         kPaneSheet},
        {"a stylesheet made from text", [&] { sheet().createDirect(kSheet); }, {"root", "bar", "a", "b", "other", "c"},
         kPaneSheet},
    };
    for (tCase const& c : cases) {
        useSheet(kSheet);
        buildTree(kTree);
        // Another stylesheet of the manager has matched the same widgets.
        for (auto const& [name, w] : m_widgets)
            other.getPropertyCache(*w, styleNames::colors[0]);
        c.change();
        for (auto const& [name, w] : m_widgets) {
            bool const forgotten = std::find(c.forgotten.begin(), c.forgotten.end(), name) != c.forgotten.end();
            if (c.sheets != kOtherSheet) {
                EXPECT_EQ(sheet().hasCachedWidget(w.get()), !forgotten) << c.what << ": " << name;
            }
            // A load or createDirect on the pane's sheet leaves the other sheet's matches alone.
            EXPECT_EQ(other.hasCachedWidget(w.get()), !forgotten || c.sheets == kPaneSheet)
                << c.what << ": " << name << " (other sheet)";
        }
        // Takes back from the second pane what the move case gave it, before the next case builds
        // a new tree.
        second.setRoot(nullptr, "");
    }
}

// A subtree without a parent joins a tree, once in the pane (its pane
// changes) and once outside any pane (it stays without one): either way it
// forgets what every stylesheet matched for it under its old ancestors and
// is marked for restyling, while the widgets around it keep their matches.
TEST_F(StyleFixture, ASubtreeInsertedForgetsItsMatchesInAPaneOrOutsideAny)
{
    StyleSheet& second = StyleSheetManager::get()->addStyleSheet("second");
    for (bool const intoPane : {true, false}) {
        std::string const what = intoPane ? "into the pane" : "outside any pane";
        useSheet(kSheet);
        buildTree(kTree);
        std::shared_ptr<Widget> const moved = m_widgets.at("other");
        // other leaves the tree but stays owned through m_widgets.
        widget("root").eraseChild(*moved);
        if (!intoPane)
            widget("root").eraseChild(widget("bar"));
        // Matched again where they are now, styles read.
        for (auto const& [name, w] : m_widgets) {
            sheet().getPropertyCache(*w, styleNames::colors[0]);
            second.getPropertyCache(*w, styleNames::colors[0]);
            // Leaves every widget read, so the check below sees only what the insertion marks.
            w->onStyleSheetChanged();
        }
        // Checks the setup: both widgets are without a pane exactly in the outside case.
        ASSERT_EQ(moved->getPane() == nullptr && widget("bar").getPane() == nullptr, !intoPane) << what;

        // other and c must forget their matches in both sheets and be marked changed, while root,
        // bar, a and b stay untouched.
        widget("bar").insertChildWidget(moved, "other");
        for (auto const& [name, w] : m_widgets) {
            bool const forgotten = name == "other" || name == "c";
            EXPECT_EQ(sheet().hasCachedWidget(w.get()), !forgotten) << what << ": " << name;
            EXPECT_EQ(second.hasCachedWidget(w.get()), !forgotten)
                << what << ": " << name << " (second sheet)";
            EXPECT_EQ(w->isStyleSheetChanged(), forgotten) << what << ": " << name;
        }
    }
}

// A subtree moved to another pane is matched in its new place and restyled
// there.
TEST_F(StyleFixture, AWidgetMovedToAnotherPaneIsMatchedWhereItIsNow)
{
    useSheet("Window Label { background-color: #FF0000; v: 1; } Bar Label { background-color: #00FF00; v: 2; }");
    buildTree(kTree);
    // Window Label and Bar Label tie at 2, so the earlier rule gives 1.
    EXPECT_EQ(widget("a").getStyleProperty<std::int32_t>(bv::symbol("v"), 0), 1);
    int const reads = element("a").getStyleReads();
    Pane second;
    second.setSize({50, 50});
    // bar becomes the root of second, where no Window is above a.
    second.setRoot(m_widgets.at("bar"), "bar");
    GP::Region region;
    // One update of the new pane gives a one read, and a now matches Bar Label: 2 and green.
    second.update(region);
    EXPECT_EQ(widget("a").getStyleProperty<std::int32_t>(bv::symbol("v"), 0), 2);
    EXPECT_EQ(element("a").getStyleReads(), reads + 1);
    EXPECT_EQ(StyleSheetManager::get()->findDrawingCache(widget("a"))->getColor(DrawingCache::eBackground),
              0xFF00FF00u);
    second.setRoot(nullptr, "");
}

TEST_F(StyleFixture, APaneWithAStylesheetOfItsOwn)
{
    useSheet("Label { min-width: 10; }");
    buildTree(kTree);
    StyleSheet& own = StyleSheetManager::get()->addStyleSheet("own");
    ASSERT_TRUE(own.createDirect("Label { min-width: 40; }"));
    // For its widgets, the pane's own sheet replaces the fixture's at the next layout; setting
    // null brings back the width of 10.
    m_pane->setStyleSheet(&own);
    EXPECT_EQ(m_pane->getStyleSheet(), &own);
    layout();
    EXPECT_EQ(widget("a").getMinSize().x, 40);
    m_pane->setStyleSheet(nullptr);
    layout();
    EXPECT_EQ(widget("a").getMinSize().x, 10);
}

// ---- the stylesheets of the process ------------------------------------------------------

TEST(StyleSheetManager, StartsWithTheDefaultStylesheetAndLoadsASkinInItsPlace)
{
    // The exact text and length of the built-in default stylesheet, which holds four rules.
    EXPECT_EQ(std::string(StyleSheetManager::kDefaultStyleSheet),
              " * { background-color:rgb(192, 192, 192); background-border-color:rgb(128, 128, 128);  "
              "foreground-color:rgb(0, 0, 0); } \n*:down { background-color:rgb(176, 176, 176); }               "
              "            \n*:over { background-color:rgb(208, 208, 208); }                           \nBar { "
              "background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }        \n");
    EXPECT_EQ(std::string(StyleSheetManager::kDefaultStyleSheet).size(), 346u);

    testsupport::TempDir const tmp("load");
    auto const dir = tmp.boostPath();
    boost::filesystem::create_directories(dir / "skin/stylesheets");
    std::ofstream((dir / "skin/stylesheets/skin.txt").string()) << "Label { foreground-color: #123456; }";
    std::ofstream((dir / "skin/stylesheets/broken.txt").string(), std::ios::binary)
        << std::string("\xFF\xFE" "A\0{\0", 6); // UTF-16
    // Points the main bundle at the temporary folder, so Lib::init and loadDefault find the skin
    // there.
    GP::Bundle::overrideMain(dir);
    ASSERT_TRUE(Lib::init());
    StyleSheetManager& manager = *StyleSheetManager::get();
    auto const colours = [&] { return manager.getCurrent().getRules(styleNames::colors[0]); };
    ASSERT_NE(colours(), nullptr);
    // One rule for colors[0] from each of the default sheet's four rules, and no current name yet.
    EXPECT_EQ(colours()->size(), 4u);
    EXPECT_EQ(manager.getCurrentName(), "");

    manager.loadDefault("skin.txt");
    EXPECT_EQ(manager.getCurrentName(), "skin.txt");
    // The only rule of skin.txt gives colors[2] and not colors[0].
    EXPECT_EQ(colours(), nullptr); // replaced, not merged
    ASSERT_NE(manager.getCurrent().getRules(styleNames::colors[2]), nullptr);

    // A stylesheet that cannot be read or parsed leaves the rules in place.
    manager.loadDefault("missing.txt");
    manager.loadDefault("broken.txt");
    EXPECT_NE(manager.getCurrent().getRules(styleNames::colors[2]), nullptr);
    // The failed loads keep skin.txt's rules, yet the current name follows the last request.
    EXPECT_EQ(manager.getCurrentName(), "broken.txt");

    // Restores the library and the bundle for the tests that follow.
    Lib::deInit();
    GP::Bundle::overrideMain(std::nullopt);
}

} // namespace
} // namespace BV::BWL::test
