#pragma once
// A pane shown in a platform window: its platform operations go to the
// window, and it drives the pane from the window's events (see Window.h):
// the client size, the event timer that ticks widget timers and layout, the
// accumulated invalid region and its painting, focus and activation.

#include "BWL/Tree/Pane.h"
#include "UIA/EventTarget.h"

namespace BV::UIA {
struct PaintEventData;
}

namespace BV::BWL {

class WindowingPane : public Pane
{
public:
    void setCursor(eStdCursor cursor) override;
    void setCursorPos(GP::Point const& position) override;
    void setCursor(void* platformCursor) override;
    void resetCursor() override;
    void translateToScreen(GP::Point& point) const override;
    void translateToWindow(GP::Point& point) const override;
    void startRelativeMouseMove() override;
    void stopRelativeMouseMove() override;
    void textInputStart(UIA::TextInputBase* target) override;
    void textInputEnd() override;
    void textInputResetMarkedRange() override;
    // Also drag and drop (1300 to 1399), the window's loss of key focus and
    // its resignation as key window.
    bool onEvent(unsigned id, UIA::EventData* data) override;
    // Forwarded only while modal key input is in use.
    void setModalKeyInput(bool modal) override;
    void setUseModalKeyInput(bool use) noexcept { m_useModalKeyInput = use; }
    void setKeyFocus() override;
    // Also releases the window's key focus.
    void killFocus() override;

    // The region painted at the next redraw, in pane coordinates.
    GP::Region const& getAccumulatedInvalidRegion() const noexcept { return m_invalidRegion; }
    UIA::HEventTimer getEventTimer() const noexcept { return m_eventTimer; }

protected:
    // The window's side of its events; false for events it leaves alone.
    bool onWindowEvent(unsigned id, UIA::EventData* data);
    // Paints the accumulated region when the window has a size, then
    // forgets it.
    void performRedraw(bool force);
    // Lays the tree out and repaints the whole window.
    void redrawWholeWindow();

    // --- painting ---------------------------------------------------------------
    // Paints the region (pane coordinates) and, when the window shows an
    // offscreen picture and is visible or force is set, hands the picture to
    // the window. Nothing is drawn yet.
    virtual void paintWindow(GP::Region const& region, bool force);
    // A platform paint event: hands the painted picture to the device
    // context. False (not handled) while nothing is drawn.
    virtual bool onPaintEvent(UIA::PaintEventData& data);

private:
    void onWindowCreated();
    void onWindowResized();
    void onEventTimer();

    GP::Region m_invalidRegion;
    UIA::HEventTimer m_eventTimer = nullptr;
    bool m_useModalKeyInput = false;
};

} // namespace BV::BWL
