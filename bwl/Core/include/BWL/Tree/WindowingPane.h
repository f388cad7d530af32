#pragma once
// A pane shown in a platform window: its platform operations go to the
// window, and it drives the pane from the window's events (see Window.h):
// the client size, the event timer that ticks widget timers and layout, the
// accumulated invalid region and its painting, focus and activation.

#include "BWL/Paint/BackgroundDrawingCanvas.h"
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
    // The offscreen picture the tree is painted into, at the window's
    // backing scale factor and client size.
    BackgroundDrawingCanvas& getCanvas() noexcept { return m_canvas; }

protected:
    // The window's side of its events; false for events it leaves alone.
    bool onWindowEvent(unsigned id, UIA::EventData* data);
    // Paints the accumulated region when the window has a size, then
    // forgets it.
    void performRedraw(bool force);
    // Lays the tree out and repaints the whole window.
    void redrawWholeWindow();

    // --- painting (src/Paint/WindowingPanePaint.cpp) ------------------------------
    // Paints the region (pane coordinates) into the canvas and, when the
    // window shows an offscreen picture and is visible or force is set,
    // hands the picture to the window.
    virtual void paintWindow(GP::Region const& region, bool force);
    // A platform paint event: hands the canvas's pixels and the window's
    // alpha-blending flag to the device context.
    virtual bool onPaintEvent(UIA::PaintEventData& data);
    // The window's display changed its scale: the canvas and the pane take
    // it and the whole window is drawn again.
    void onBackingScaleChanged(float scale);

private:
    void onWindowCreated();
    void onWindowResized();
    void onEventTimer();

    GP::Region m_invalidRegion;
    BackgroundDrawingCanvas m_canvas;
    UIA::HEventTimer m_eventTimer = nullptr;
    bool m_useModalKeyInput = false;
};

} // namespace BV::BWL
