// The widget map that tools read to click the real program: one line per
// named widget in window coordinates, paths for repeated names, and the file
// replaced atomically only when the map changed.

#include "Updater/WidgetMap.h"

#include "BWL/Layout/Bar.h"
#include "BWL/Tree/Pane.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace BV {
namespace {

// The rect is given as left, top, right and bottom and becomes a size; e.g. {10, 20, 110, 70}
// gives 100×50 at (10, 20). No-align keeps these placements through layout.
std::shared_ptr<BWL::Bar> bar(BWL::Widget& parent, char const* name, GP::Rect const& rect)
{
    auto child = std::make_shared<BWL::Bar>();
    parent.insertChildWidget(child, name);
    child->setNoAlign(true);
    child->setPos(rect.topLeft());
    child->setSize(GP::Point(rect.width(), rect.height()));
    return child;
}

class WidgetMap : public ::testing::Test
{
protected:
    // Action at (5, 5) inside Panel at (10, 20) lies at (15, 25) in the window. "Row" occurs three
    // times, so every Row is listed by its path.
    void SetUp() override
    {
        root = std::make_shared<BWL::Bar>();
        pane.setRoot(root, "Main");
        pane.setSize(GP::Point(200, 100));
        auto panel = bar(*root, "Panel", {10, 20, 110, 70});
        action = bar(*panel, "Action", {5, 5, 45, 25});
        action->setAttribute(bv::symbol("hasFocus"), "true");
        auto quit = bar(*panel, "Quit", {50, 5, 90, 25});
        quit->setAttribute(bv::symbol("hasFocus"), "false");
        for (int i = 0; i < 2; ++i)
            bar(*panel, "Row", {0, 30 + 10 * i, 100, 40 + 10 * i});
        bar(*root, "Row", {150, 0, 160, 10});
        GP::Region invalid;
        // The first update lays the tree out; the second runs after Quit is hidden.
        pane.update(invalid);
        // A hidden widget keeps the place of its last layout.
        quit->setActive(false);
        pane.update(invalid);
    }

    BWL::Pane pane;
    std::shared_ptr<BWL::Bar> root, action;
};

TEST_F(WidgetMap, ListsEveryNamedWidgetInWindowCoordinates)
{
    std::string const expected = "page 2\n"
                                 "Main 0 0 200 100 1 -\n"
                                 "Panel 10 20 100 50 1 -\n"
                                 "Action 15 25 40 20 1 true\n"
                                 "Quit 60 25 40 20 0 false\n"
                                 "Main/Panel/Row#1 10 50 100 10 1 -\n"
                                 "Main/Panel/Row#2 10 60 100 10 1 -\n"
                                 "Main/Row 150 0 10 10 1 -\n";
    // The second argument becomes the "page N" line at the top.
    EXPECT_EQ(describeWidgetMap(*root, 2), expected);
}

TEST_F(WidgetMap, APlaceBelowTheMenuBarMovesEveryRectangleAndHiddenAncestorsHideTheirSubtree)
{
    // The offset {0, 25} moves every y down by 25: Action goes from 25 to 50.
    std::string const map = describeWidgetMap(*root, 1, {0, 25});
    EXPECT_NE(map.find("\nAction 15 50 40 20 1 true\n"), std::string::npos) << map;
    // Hiding Panel makes Action print 0, though Action's own flag is unchanged.
    root->getChildren().front()->setActive(false);
    std::string const hidden = describeWidgetMap(*root, 1);
    EXPECT_NE(hidden.find("\nAction 15 25 40 20 0 true\n"), std::string::npos) << hidden;
}

TEST_F(WidgetMap, TheFileIsWrittenWhenTheMapChangesAndOnlyWhenAsked)
{
    testsupport::TempDir const dir("widget-map");
    std::string const path = (dir / "map").string();
    int page = 0;
    // The writer reads the page number through this callback at each update.
    WidgetMapWriter writer(path, [&page] { return page; });
    auto read = [&] {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    writer.update(pane, {});
    EXPECT_EQ(read(), describeWidgetMap(*root, 0));
    // The temporary file is gone after the replace.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // Deleting the file and updating with the same map does not recreate it, so the writer
    // compares against the map it last wrote, not against the file.
    std::filesystem::remove(path);
    writer.update(pane, {});
    EXPECT_FALSE(std::filesystem::exists(path)) << "an unchanged map is not written again";

    page = 4;
    // Moving Action 3 px right puts it at x 18 in the window.
    action->setPos(GP::Point(8, 5));
    GP::Region invalid;
    pane.update(invalid);
    writer.update(pane, {});
    EXPECT_EQ(read(), describeWidgetMap(*root, 4));
    EXPECT_NE(read().find("Action 18 25 40 20 1 true"), std::string::npos);

    // An empty path turns the writer off.
    WidgetMapWriter off("", [] { return 0; });
    EXPECT_FALSE(off.isEnabled());
}

} // namespace
} // namespace BV
