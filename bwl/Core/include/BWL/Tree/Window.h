#pragma once
// A platform window that is its own pane: Window<UIA::StandaloneWindow>.
// Every window event is first handled by the platform window; then the pane's
// side runs (creation, resize, will-show, event-timer ticks, destruction,
// painting), and everything else goes to the pane as input.
//
//     auto* window = new BWL::Window<UIA::StandaloneWindow>;
//     window->setAutoDelete(true);
//     window->create(data);
//     window->setRoot(rootWidget, "Main");
//     window->show(true);

#include "BWL/Tree/WindowingPane.h"
#include "UIA/Window.h"

namespace BV::BWL {

template<class T>
class Window : public T, public WindowingPane
{
public:
    bool onEvent(unsigned id, UIA::EventData* data) override
    {
        bool const handled = T::onEvent(id, data);
        return onWindowEvent(id, data) || handled;
    }
    UIA::WindowBase* getWindow() const override { return const_cast<Window*>(this); }

    // Both bases know these: the window's own meaning wins when the pane is
    // not named.
    void setCursor(void* platformCursor) override { T::setCursor(platformCursor); }
    void resetCursor() override { T::resetCursor(); }
    using T::getBackingScaleFactor;
    using T::getSize;
    using T::setKeyFocus;
    using T::setSize;
    using T::startRelativeMouseMove;
    using T::stopRelativeMouseMove;
    using T::textInputResetMarkedRange;
    using WindowingPane::getSize;
    using WindowingPane::setCursor;
    using WindowingPane::setSize;
};

} // namespace BV::BWL
