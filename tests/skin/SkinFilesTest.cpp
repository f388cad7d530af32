// The skin's files as the build leaves them: every drawing rendered at both
// scales, and every file of the skin folder also linked into the program.

#include "SkinFiles.h"

#include "bv/compiled_resources.h"

#include <gtest/gtest.h>

namespace BV::test::skin {
namespace {

// Each drawing exists as NAME.png and NAME@2x.png, both readable by the
// program's picture reader, the second exactly twice the first in both
// directions: at scale 2 the toolkit draws the @2x picture pixel for pixel
// and never scales a picture.
TEST(SkinFiles, EveryDrawingIsRenderedAtScaleOneAndTwo)
{
    auto const names = drawingNames();
    ASSERT_FALSE(names.empty());
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        auto const plain = readPicture(buildDir() / "pictures" / (name + ".png"));
        auto const doubled = readPicture(buildDir() / "pictures" / (name + "@2x.png"));
        ASSERT_TRUE(plain && doubled);
        EXPECT_TRUE(plain->hasPixels());
        EXPECT_EQ(doubled->getWidth(), 2 * plain->getWidth());
        EXPECT_EQ(doubled->getHeight(), 2 * plain->getHeight());
    }
}

// Every file the skin's sources make (the rendered drawings, the stylesheets,
// the fonts) is in the skin folder and linked into the program under its file
// name, with the same bytes: the last fallback shows the same skin.
TEST(SkinFiles, EverySkinFileIsLinkedUnderItsName)
{
    std::vector<std::filesystem::path> files;
    for (auto const& name : drawingNames()) {
        files.push_back(std::filesystem::path("pictures") / (name + ".png"));
        files.push_back(std::filesystem::path("pictures") / (name + "@2x.png"));
    }
    for (auto const& stylesheet : filesBelow(sourceDir() / "stylesheets")) {
        files.push_back("stylesheets" / stylesheet);
    }
    auto const fonts = filesBelow(buildDir() / "fonts");
    ASSERT_FALSE(fonts.empty());
    for (auto const& font : fonts) {
        files.push_back("fonts" / font);
    }
    for (auto const& file : files) {
        SCOPED_TRACE(file.string());
        auto const onDisk = readBytes(buildDir() / file);
        ASSERT_FALSE(onDisk.empty());
        bv::compiled_resources::byte_range linked;
        ASSERT_NO_THROW(
            linked = bv::compiled_resources::resolve_resource_data(bv::symbol(file.filename().string())));
        EXPECT_TRUE(std::equal(linked.begin(), linked.end(), onDisk.begin(), onDisk.end()));
    }
}

} // namespace
} // namespace BV::test::skin
