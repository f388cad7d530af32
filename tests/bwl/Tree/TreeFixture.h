#pragma once
// A window of the toolkit on the headless binding, and the input steps the
// tables are made of.

#include "Probe.h"

#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Window.h"
#include "UIA/HEADLESS/Binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

namespace bwltest {

using namespace std::chrono_literals;

// A toolkit window that records what it was asked to paint.
class RecordingWindow : public BWL::Window<UIA::StandaloneWindow>
{
public:
    std::vector<GP::Region> painted;

protected:
    void paintWindow(GP::Region const& region, bool) override { painted.push_back(region); }
};

// What the user does, as the headless platform window receives it. Buttons:
// 0 left, 1 right, 2 middle (the platform reports them as 1, 2 and 4).
struct Down
{
    int button;
    GP::Point at;
    int clicks = 1;
};
struct Up
{
    int button;
    GP::Point at;
};
struct Move
{
    GP::Point at;
};
struct Drag
{
    GP::Point at;
};
struct Enter
{
    GP::Point at;
};
struct Leave
{
    GP::Point at;
};
// A wheel record as the platform delivers it (delta in 1/1000 units).
struct Wheel
{
    int delta;
    GP::Point at;
    int axis = 1;
};
struct Key
{
    unsigned evdev;
};
struct Tick
{
    int count = 1;
};
using Input = std::variant<Down, Up, Move, Drag, Enter, Leave, Wheel, Key, Tick>;

// A created, shown 200 x 100 toolkit window on the headless binding.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.create());
        window = std::make_unique<RecordingWindow>();
        UIA::Window::CreateData data;
        data.validFields = UIA::kCreateHasSize;
        data.rect = GP::Rect(0, 0, 200, 100);
        data.setTitle("Tree");
        ASSERT_TRUE(window->create(data));
        window->show(true);
        impl = UIA::HEADLESS::WindowImpl::of(*window);
        ASSERT_NE(impl, nullptr);
        root = std::make_shared<Probe>(log);
        window->setRoot(root, "root");
        tick();
        log.lines.clear();
    }
    void TearDown() override
    {
        window.reset();
        module.deInit(module.isInitialised());
    }

    // One tick of the master timer: widget timers, layout, painting.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            binding.getLoop().advance(40ms);
    }
    void apply(Input const& input)
    {
        std::visit(
            [this](auto const& in) {
                using T = std::decay_t<decltype(in)>;
                if constexpr (std::is_same_v<T, Down>)
                    impl->mouseDown(in.button, in.at, 0, in.clicks);
                else if constexpr (std::is_same_v<T, Up>)
                    impl->mouseUp(in.button, in.at);
                else if constexpr (std::is_same_v<T, Move>)
                    impl->mouseMove(in.at);
                else if constexpr (std::is_same_v<T, Drag>)
                    impl->mouseMove(in.at, 0, true);
                else if constexpr (std::is_same_v<T, Enter>)
                    impl->mouseEnter(in.at);
                else if constexpr (std::is_same_v<T, Leave>)
                    impl->mouseLeave(in.at);
                else if constexpr (std::is_same_v<T, Wheel>) {
                    UIA::MouseWheelEventData wheel;
                    wheel.position = in.at;
                    wheel.delta = in.delta;
                    wheel.axis = in.axis;
                    window->sendEvent(UIA::kEventMouseWheel, &wheel);
                } else if constexpr (std::is_same_v<T, Key>)
                    impl->keyDown(in.evdev);
                else
                    tick(in.count);
            },
            input);
    }
    std::vector<std::string> run(std::vector<Input> const& inputs)
    {
        log.lines.clear();
        for (Input const& in : inputs)
            apply(in);
        return log.take();
    }

    Log log;
    UIA::HEADLESS::Binding binding;
    TreeModule module;
    std::unique_ptr<RecordingWindow> window;
    UIA::HEADLESS::WindowImpl* impl = nullptr;
    std::shared_ptr<Probe> root;
};

} // namespace bwltest
