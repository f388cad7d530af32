// Resolving a picture per display scale, with and without a loader.

#include "BWL/Skin/LazyPicture.h"

#include "UIA/Picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace BV::BWL {
namespace {

std::shared_ptr<UIA::Picture const> picture(int width)
{
    auto p = std::make_shared<UIA::Picture>();
    p->setSize(width, 1);
    return p;
}

TEST(LazyPicture, EmptyAndFixedPictures)
{
    LazyPicture const empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.resolve(1.0f), nullptr);
    EXPECT_EQ(empty.resolve(2.0f), nullptr);

    auto const one = picture(1);
    LazyPicture const fixed(one);
    EXPECT_FALSE(fixed.empty());
    EXPECT_EQ(fixed.resolve(1.0f), one.get());
    EXPECT_EQ(fixed.resolve(2.0f), one.get());
}

// The loader of a picture with a variant for some scales only, counting its calls.
struct tLoader
{
    std::vector<float> calls;
    std::vector<float> available;

    LazyPicture::tLoader make()
    {
        return [this](float scale) -> std::shared_ptr<UIA::Picture const> {
            calls.push_back(scale);
            for (float a : available) {
                if (a == scale)
                    return picture(int(scale * 10));
            }
            return nullptr;
        };
    }
};

TEST(LazyPicture, EachScaleIsLoadedOnce)
{
    tLoader loader{{}, {1.0f, 2.0f}};
    LazyPicture const lazy(loader.make());
    UIA::Picture const* const two = lazy.resolve(2.0f);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getWidth(), 20);
    EXPECT_EQ(lazy.resolve(2.0f), two);
    EXPECT_EQ(lazy.resolve(1.0f)->getWidth(), 10);
    EXPECT_EQ(loader.calls, (std::vector<float>{2.0f, 1.0f}));

    // Copies share the loader and keep what was loaded.
    LazyPicture const copy = lazy;
    EXPECT_EQ(copy.resolve(2.0f), two);
    EXPECT_EQ(loader.calls.size(), 2u);
}

TEST(LazyPicture, AMissingScaleFallsBackToScaleOne)
{
    tLoader loader{{}, {1.0f}};
    LazyPicture const lazy(loader.make());
    EXPECT_EQ(lazy.resolve(2.0f)->getWidth(), 10);
    EXPECT_EQ(loader.calls, (std::vector<float>{2.0f, 1.0f}));
    // The variant is asked for again; the plain picture is kept.
    EXPECT_EQ(lazy.resolve(2.0f)->getWidth(), 10);
    EXPECT_EQ(loader.calls, (std::vector<float>{2.0f, 1.0f, 2.0f}));

    tLoader none{{}, {}};
    LazyPicture const missing(none.make());
    EXPECT_EQ(missing.resolve(2.0f), nullptr);
    EXPECT_EQ(missing.resolve(1.0f), nullptr);
    EXPECT_EQ(none.calls, (std::vector<float>{2.0f, 1.0f, 1.0f}));
}

} // namespace
} // namespace BV::BWL
