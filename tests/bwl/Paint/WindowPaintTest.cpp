// A toolkit window on the headless binding: the tree reaches the screen at
// the window's scale through the platform's paint events or as an offscreen
// picture, only what changed is repainted, and a scale change redraws all.

#include "PaintFixture.h"

#include "BWL/Tree/Window.h"
#include "UIA/HEADLESS/Binding.h"
#include "UIA/Window.h"

#include <chrono>

namespace bwltest {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRoot = 0xFF303030;

// Screen pixels are compared with the scene at the window's scale.
::testing::AssertionResult screenShows(UIA::HEADLESS::Screen const& screen, Scene const& scene, int scale)
{
    UIA::Picture picture;
    picture.setSize(screen.width, screen.height);
    std::copy(screen.pixels.begin(), screen.pixels.end(), picture.getPixels());
    return pixelsAre(picture, scene.atScale(scale));
}

class WindowPaint : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.create());
        binding.setDefaultScale(float(GetParam()));
        window = std::make_unique<BWL::Window<UIA::StandaloneWindow>>();
        UIA::Window::CreateData data;
        data.validFields = UIA::kCreateHasSize;
        data.rect = GP::Rect(0, 0, 60, 40);
        data.setTitle("Paint");
        ASSERT_TRUE(window->create(data));
        impl = UIA::HEADLESS::WindowImpl::of(*window);
        ASSERT_NE(impl, nullptr);
        root = std::make_shared<Box>(kRoot, 0);
        red = addBox(*root, "red", {4, 4, 20, 12}, kRed);
        green = addBox(*root, "green", {30, 10, 20, 20}, kGreen);
        window->setRoot(root, "root");
        window->show(true);
        tick();
    }
    void TearDown() override
    {
        window.reset();
        module.deInit(module.isInitialised());
    }
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            binding.getLoop().advance(40ms);
    }
    Scene scene() const
    {
        Scene s;
        s.add(*root, kRoot);
        s.add(*red, red->m_fill);
        s.add(*green, green->m_fill);
        return s;
    }

    UIA::HEADLESS::Binding binding;
    TreeModule module;
    std::unique_ptr<BWL::Window<UIA::StandaloneWindow>> window;
    UIA::HEADLESS::WindowImpl* impl = nullptr;
    std::shared_ptr<Box> root, red, green;
};

TEST_P(WindowPaint, TheTreeReachesTheScreenThroughPaintEvents)
{
    // The loop's idle work sends the platform paint events.
    int const scale = GetParam();
    int const screenPaints = impl->getPaintCount();
    EXPECT_GT(screenPaints, 0);
    EXPECT_EQ(impl->getScreen().width, 60 * scale);
    EXPECT_EQ(window->getCanvas().getPicture().getWidth(), 60 * scale);
    EXPECT_TRUE(screenShows(impl->getScreen(), scene(), scale));

    // A look change repaints the widget alone and shows at the next paint.
    int const rootPaints = root->paints;
    int const greenPaints = green->paints;
    red->m_fill = 0xFF0000C0;
    red->setInvalid(0);
    tick();
    EXPECT_EQ(root->paints, rootPaints + 1); // the region lies on the root
    EXPECT_EQ(green->paints, greenPaints);   // but not on green
    EXPECT_EQ(impl->getPaintCount(), screenPaints + 1);
    EXPECT_TRUE(screenShows(impl->getScreen(), scene(), scale));

    // Nothing changed: nothing is painted.
    tick(3);
    EXPECT_EQ(root->paints, rootPaints + 1);
    EXPECT_EQ(impl->getPaintCount(), screenPaints + 1);
}

TEST_P(WindowPaint, AnOffscreenPictureWindowGetsThePictureWithoutPaintEvents)
{
    // Hidden, the window gets no paint events; a whole redraw (here from a
    // resize) still hands the picture over.
    int const scale = GetParam();
    window->setUseOffscreenPictureInsteadOfPaintEvent(true);
    window->show(false);
    int const screenPaints = impl->getPaintCount();
    green->m_fill = 0xFF00FFFF;
    impl->resize({70, 45});
    tick();
    EXPECT_EQ(impl->getPaintCount(), screenPaints);
    EXPECT_EQ(impl->getScreen().width, 70 * scale);
    EXPECT_TRUE(screenShows(impl->getScreen(), scene(), scale));
}

TEST_P(WindowPaint, AScaleChangeRedrawsTheWholeWindowAtTheNewScale)
{
    int const other = GetParam() == 1 ? 2 : 1;
    impl->setBackingScale(float(other));
    EXPECT_EQ(window->getCanvas().getBackingScaleFactor(), float(other));
    EXPECT_EQ(window->getBackingScaleFactor(), float(other));
    EXPECT_EQ(window->getCanvas().getPicture().getWidth(), 60 * other);
    impl->paint();
    EXPECT_TRUE(screenShows(impl->getScreen(), scene(), other));
}

TEST_P(WindowPaint, AResizedWindowPaintsItsNewArea)
{
    int const scale = GetParam();
    impl->resize({80, 50});
    EXPECT_EQ(root->getSize(), GP::Point(80, 50));
    EXPECT_EQ(window->getCanvas().getPicture().getHeight(), 50 * scale);
    impl->paint();
    EXPECT_TRUE(screenShows(impl->getScreen(), scene(), scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowPaint, ::testing::Values(1, 2),
                         [](auto const& info) { return "scale" + std::to_string(info.param); });

} // namespace
} // namespace bwltest
