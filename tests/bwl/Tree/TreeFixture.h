#pragma once
// A widget that writes what reaches it into a log, a window of the toolkit
// on the headless binding, and the input steps the tables are made of.

#include "BWL/Skin/Lib.h"
#include "BWL/Tree/Pane.h"
#include "BWL/Tree/Widget.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "BWL/Tree/Window.h"
#include "UIA/AppModule.h"
#include "UIA/Application.h"
#include "UIA/HEADLESS/Binding.h"
#include "UIA/Lib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace bwltest {

using namespace BV;
using namespace std::chrono_literals;
using BWL::Widget;

struct Log
{
    std::vector<std::string> lines;
    std::vector<std::string> take()
    {
        auto out = std::move(lines);
        lines.clear();
        return out;
    }
};

// The widget mouse codes as short words: "press1", "click2", "enter".
inline std::string mouseWord(unsigned code)
{
    auto button = [&](char const* word, unsigned base) { return word + std::to_string(code - base); };
    switch (code) {
    case Widget::kMouseMoved:
        return "move";
    case Widget::kMouseEntered:
        return "enter";
    case Widget::kMouseLeft:
        return "leave";
    case Widget::kMouseRelativeMove:
        return "relative";
    }
    if (code >= Widget::kMouseDragged)
        return button("drag", Widget::kMouseDragged);
    if (code >= Widget::kMouseDoubleClicked)
        return button("double", Widget::kMouseDoubleClicked);
    if (code >= Widget::kMouseClicked)
        return button("click", Widget::kMouseClicked);
    if (code >= Widget::kMouseReleased)
        return button("release", Widget::kMouseReleased);
    return button("press", Widget::kMousePressed);
}

inline std::string at(GP::Point p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Logs "<name> <what>" for mouse codes, wheel steps, keys, timers, input and
// (when asked) shows; hooks let a test act from inside a handler.
class Probe : public BWL::WidgetTemplate<Probe>
{
public:
    explicit Probe(Log& log) : m_log(log) {}

    bv::symbol getClass() const override { return bv::symbol("Probe"); }
    void onMouse(unsigned id, UIA::MouseEventData* data) override
    {
        write(mouseWord(id) + " " + at(data->position));
        if (mouseHook)
            mouseHook(id, data);
    }
    bool filterMouseEvent(bool inside, unsigned id, UIA::MouseEventData* data) override
    {
        return filter && filter(inside, id, data);
    }
    void onWheel(UIA::MouseWheelEventData* data) override
    {
        write("wheel axis=" + std::to_string(data->axis) + " steps=" + std::to_string(data->delta) + " " +
              at(data->position));
        if (passWheel)
            Widget::onWheel(data);
    }
    bool onKey(unsigned id, UIA::KeyEventData* data) override
    {
        if (id == UIA::kEventKeyDown || id == UIA::kEventKeyUp) {
            std::ostringstream s;
            s << (id == UIA::kEventKeyDown ? "keydown " : "keyup ") << std::hex << data->key;
            write(s.str());
        }
        if (keyHook)
            keyHook(id);
        return handlesKeys;
    }
    void onTimer() override
    {
        write("timer");
        if (timerHook)
            timerHook();
    }
    void onInput() override { write(std::string("input ") + (isInput() ? "on" : "off")); }
    void onShow(bool shown) override
    {
        if (logShow)
            write(std::string("show ") + (shown ? "1" : "0"));
    }
    void onAlign() override
    {
        if (alignHook)
            alignHook();
    }

    void write(std::string const& what)
    {
        std::string const name = getName().empty() ? "?" : getName().string();
        m_log.lines.push_back(name + " " + what);
    }

    std::function<void(unsigned, UIA::MouseEventData*)> mouseHook;
    std::function<bool(bool, unsigned, UIA::MouseEventData*)> filter;
    std::function<void(unsigned)> keyHook;
    std::function<void()> timerHook;
    std::function<void()> alignHook;
    bool handlesKeys = false;
    bool passWheel = false;
    bool logShow = false;

private:
    Log& m_log;
};

// A probe placed by hand inside parent (under its name).
inline std::shared_ptr<Probe> addProbe(Log& log, Widget& parent, std::string const& name, GP::Rect rect)
{
    auto probe = std::make_shared<Probe>(log);
    probe->setPos(rect.topLeft());
    probe->setSize(rect.size());
    parent.insertChildWidget(probe, name);
    return probe;
}

// The platform layer and the toolkit, started as a program starts them.
class TreeModule : public UIA::AppModule
{
public:
    bool init() override
    {
        UIA::Lib::init();
        BWL::Lib::init();
        return attachApplication(new UIA::Application);
    }
    void deInit(bool) override
    {
        destroyApplication();
        BWL::Lib::deInit();
        UIA::Lib::deInit();
    }
};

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
