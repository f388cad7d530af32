// The window's side of painting: the tree is painted into the canvas, and
// the canvas goes to the window either as its offscreen picture or through
// the platform's paint event.

#include "BWL/Tree/WindowingPane.h"

#include "UIA/DeviceContext.h"
#include "UIA/Window.h"

namespace BV::BWL {

void WindowingPane::paintWindow(GP::Region const& region, bool force)
{
    paint(m_canvas, region, kPaintAll);
    UIA::WindowBase* window = getWindow();
    if (window && window->useOffscreenPictureInsteadOfPaintEvent() && (window->isVisible() || force))
        window->updateOffscreenPicture(m_canvas.getPicture());
}

bool WindowingPane::onPaintEvent(UIA::PaintEventData& data)
{
    UIA::WindowBase* window = getWindow();
    if (!data.deviceContext || !window || !m_canvas.getPicture().hasPixels())
        return false;
    data.deviceContext->updateFromPicture(m_canvas.getPicture(), window->hasAlphaBlending());
    return true;
}

void WindowingPane::onBackingScaleChanged(float scale)
{
    m_canvas.setBackingScaleFactor(scale);
    setBackingScaleFactor(m_canvas.getBackingScaleFactor());
    redrawWholeWindow();
}

} // namespace BV::BWL
