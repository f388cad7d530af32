// How a widget takes its geometry from the stylesheet, and which changes make
// it (and only it) read its style again.

#include "StyleFixture.h"

#include "../Skin/SkinFixture.h"
#include "BWL/Style/DrawingCache.h"
#include "BWL/Style/StyleNames.h"

#include <sstream>

namespace BV::BWL::test {
namespace {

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
    DrawingCache* a = manager.findDrawingCache(widget("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getColor(DrawingCache::eBackground), 0xFF00FF00u);
    EXPECT_EQ(m_pane->getDirtyState(), 0u);
    int const readsB = element("b").getStyleReads();
    int const readsC = element("c").getStyleReads();

    widget("a").setAttribute(bv::symbol("state"), "on");
    EXPECT_NE(m_pane->getDirtyState() & Pane::kDirtyRealign, 0u);
    layout();
    EXPECT_EQ(manager.findDrawingCache(widget("a")), a); // rebuilt, not made again
    EXPECT_EQ(a->getColor(DrawingCache::eBackground), 0xFFFF0000u);
    EXPECT_EQ(widget("a").getMinSize().x, 30);
    EXPECT_EQ(element("b").getStyleReads(), readsB);
    EXPECT_EQ(element("c").getStyleReads(), readsC);
    // The static matches stay: attributes are checked when read.
    EXPECT_TRUE(sheet().hasCachedWidget(&widget("a")));

    // An ancestor's attribute restyles its subtree.
    widget("bar").setAttribute(bv::symbol("state"), "on");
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

TEST_F(StyleFixture, AStyleChangeDropsTheCachedMatchesOfTheSubtree)
{
    useSheet(kSheet);
    buildTree(kTree);
    int const readsC = element("c").getStyleReads();
    ASSERT_TRUE(sheet().hasCachedWidget(&widget("a")));
    ASSERT_TRUE(sheet().hasCachedWidget(&widget("c")));

    widget("bar").setStyle("Hot");
    EXPECT_FALSE(sheet().hasCachedWidget(&widget("bar")));
    EXPECT_FALSE(sheet().hasCachedWidget(&widget("a")));
    EXPECT_TRUE(sheet().hasCachedWidget(&widget("c")));
    widget("a").setStyle("Hot");
    layout();
    EXPECT_EQ(StyleSheetManager::get()->findDrawingCache(widget("a"))->getColor(DrawingCache::eBackground),
              0xFFFFFF00u);
    EXPECT_EQ(element("c").getStyleReads(), readsC);
}

TEST_F(StyleFixture, MovingAWidgetRestylesItAndDestroyingItReleasesItsCaches)
{
    useSheet("Bar Label { min-width: 10; } Bar#other Label { min-width: 20; }");
    buildTree(kTree);
    EXPECT_EQ(widget("a").getMinSize().x, 10);

    std::shared_ptr<Widget> a = m_widgets.at("a");
    widget("other").insertChildWidget(a, "a");
    EXPECT_FALSE(sheet().hasCachedWidget(a.get()));
    layout();
    EXPECT_EQ(a->getMinSize().x, 20);

    auto& manager = *StyleSheetManager::get();
    std::size_t const caches = manager.getDrawingCacheCount();
    Widget const* const gone = a.get();
    widget("other").eraseChild(*a);
    m_widgets.erase("a");
    a.reset();
    EXPECT_EQ(manager.getDrawingCacheCount(), caches - 1);
    EXPECT_FALSE(sheet().hasCachedWidget(gone));
}

TEST_F(StyleFixture, APaneWithAStylesheetOfItsOwn)
{
    useSheet("Label { min-width: 10; }");
    buildTree(kTree);
    StyleSheet& own = StyleSheetManager::get()->addStyleSheet("own");
    ASSERT_TRUE(own.createDirect("Label { min-width: 40; }"));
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
    EXPECT_EQ(std::string(StyleSheetManager::kDefaultStyleSheet),
              " * { background-color:rgb(192, 192, 192); background-border-color:rgb(128, 128, 128);  "
              "foreground-color:rgb(0, 0, 0); } \n*:down { background-color:rgb(176, 176, 176); }               "
              "            \n*:over { background-color:rgb(208, 208, 208); }                           \nBar { "
              "background-color:rgb(32, 32, 32); /*margin:2; spacing:2;*/ }        \n");
    EXPECT_EQ(std::string(StyleSheetManager::kDefaultStyleSheet).size(), 346u);

    auto const dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("load-%%%%-%%%%");
    boost::filesystem::create_directories(dir / "skin/stylesheets");
    std::ofstream((dir / "skin/stylesheets/skin.txt").string()) << "Label { foreground-color: #123456; }";
    std::ofstream((dir / "skin/stylesheets/broken.txt").string(), std::ios::binary)
        << std::string("\xFF\xFE" "A\0{\0", 6); // UTF-16
    GP::Bundle::overrideMain(dir);
    ASSERT_TRUE(Lib::init());
    StyleSheetManager& manager = *StyleSheetManager::get();
    auto const colours = [&] { return manager.getCurrent().getRules(styleNames::colors[0]); };
    ASSERT_NE(colours(), nullptr);
    EXPECT_EQ(colours()->size(), 4u);
    EXPECT_EQ(manager.getCurrentName(), "");

    manager.loadDefault("skin.txt");
    EXPECT_EQ(manager.getCurrentName(), "skin.txt");
    EXPECT_EQ(colours(), nullptr); // replaced, not merged
    ASSERT_NE(manager.getCurrent().getRules(styleNames::colors[2]), nullptr);

    // A stylesheet that cannot be read or parsed leaves the rules in place.
    manager.loadDefault("missing.txt");
    manager.loadDefault("broken.txt");
    EXPECT_NE(manager.getCurrent().getRules(styleNames::colors[2]), nullptr);
    EXPECT_EQ(manager.getCurrentName(), "broken.txt");

    Lib::deInit();
    GP::Bundle::overrideMain(std::nullopt);
    boost::filesystem::remove_all(dir);
}

} // namespace
} // namespace BV::BWL::test
