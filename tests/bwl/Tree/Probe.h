/*
 * Gives tests a widget, Probe, that turns each event it receives into a line "<name> <what>" in a
 * Log the test owns, plus helpers that format mouse codes and points, place a probe inside a
 * parent, and start the platform layer and the toolkit. A test creates probes against one Log,
 * drives input, then calls take() to get and empty the lines. Hooks and flags on Probe let a test
 * act from inside a handler, or choose whether keys count as handled and whether wheel events
 * reach the base handling.
 */
#pragma once
// A widget that writes what reaches it into a log, and the platform layer
// and the toolkit started as a program starts them.

#include "BWL/Skin/Lib.h"
#include "BWL/Tree/Widget.h"
#include "BWL/Tree/WidgetTemplate.h"
#include "UIA/AppModule.h"
#include "UIA/Application.h"
#include "UIA/Lib.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bwltest {

using namespace BV;
using BWL::Widget;

struct Log
{
    std::vector<std::string> lines;
    std::vector<std::string> take()
    {
        // The vector is moved out and then cleared, because a moved-from vector is valid but
        // unspecified; after clear() the log is surely empty for the next batch.
        auto out = std::move(lines);
        lines.clear();
        return out;
    }
};

// The widget mouse codes as short words: "press1", "click2", "enter".
inline std::string mouseWord(unsigned code)
{
    // The result is the word plus the code's offset from the given base, so kMouseClicked + 2
    // gives "click2".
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
    // The bases are tested from the highest down, so the first base not above the code wins; this
    // relies on pressed < released < clicked < double-clicked < dragged, each followed by its
    // per-button codes.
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
    // For a point (40,20) this gives "(40,20)", the form the log lines compare against.
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Logs "<name> <what>" for mouse codes, wheel steps, keys, timers, input and
// (when asked) shows; hooks let a test act from inside a handler.
class Probe : public BWL::WidgetTemplate<Probe>
{
public:
    explicit Probe(Log& log) : m_log(log) {}

    // Reports "Probe" as the class, so the widget is not mistaken for a stock class.
    bv::symbol getClass() const override { return bv::symbol("Probe"); }
    void onMouse(unsigned id, UIA::MouseEventData* data) override
    {
        write(mouseWord(id) + " " + at(data->position));
        if (mouseHook)
            mouseHook(id, data);
    }
    bool filterMouseEvent(bool inside, unsigned id, UIA::MouseEventData* data) override
    {
        // Without a filter this returns false.
        return filter && filter(inside, id, data);
    }
    void onWheel(UIA::MouseWheelEventData* data) override
    {
        write("wheel axis=" + std::to_string(data->axis) + " steps=" + std::to_string(data->delta) + " " +
              at(data->position));
        // Unless passWheel is set, the base Widget::onWheel is not run, so the wheel goes no
        // further than this probe.
        if (passWheel)
            Widget::onWheel(data);
    }
    bool onKey(unsigned id, UIA::KeyEventData* data) override
    {
        // Only key down and up are logged, with the key in hex (key 65 logs "keydown 41"), but
        // keyHook sees every key id.
        if (id == UIA::kEventKeyDown || id == UIA::kEventKeyUp) {
            std::ostringstream s;
            s << (id == UIA::kEventKeyDown ? "keydown " : "keyup ") << std::hex << data->key;
            write(s.str());
        }
        if (keyHook)
            keyHook(id);
        // Returns handlesKeys, which stays false unless a test sets it.
        return handlesKeys;
    }
    void onTimer() override
    {
        write("timer");
        if (timerHook)
            timerHook();
    }
    // Logs the input state as it stands when the notice arrives.
    void onInput() override { write(std::string("input ") + (isInput() ? "on" : "off")); }
    void onShow(bool shown) override
    {
        // Show lines appear only when logShow is set, so tests that do not look at visibility get
        // no show lines.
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
        // An unnamed widget logs as "?"; a widget named "A" logs its timer as "A timer".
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
    // Only a reference is held, so the Log must outlive every probe made with it.
    Log& m_log;
};

// A probe placed by hand inside parent (under its name).
inline std::shared_ptr<Probe> addProbe(Log& log, Widget& parent, std::string const& name, GP::Rect rect)
{
    auto probe = std::make_shared<Probe>(log);
    // Position and size are set before insertChildWidget, under the given name.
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
        // The platform layer is started before the toolkit, and deInit below stops them in the
        // reverse order, after the application is destroyed.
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

} // namespace bwltest
