/*
 * Implements a window with no native counterpart. Each window keeps its content size, position,
 * visibility flags and an in-memory buffer of 32-bit pixels sized to the content times the backing
 * scale. Invalidations gather in a region, and the binding's idle handler calls paint, which sends
 * a paint event whose device context writes the picture into that buffer. Input comes in as calls
 * with evdev codes and positions, runs inside a DispatchScope and goes to m_input, which turns
 * keys into text or menu key equivalents. Key focus and activation go through the binding, which
 * holds the window list and the one key window.
 */
#include "UIA/HEADLESS/Binding.h"

#include "GP/StringUtil.h"
#include "PixelRows.h"
#include "UIA/Application.h"
#include "UIA/DeviceContext.h"
#include "UIA/Lib.h"
#include "UIA/Picture.h"
#include "UIA/Window.h"

#include <algorithm>
#include <cmath>

namespace BV::UIA::HEADLESS {

namespace {

// Paints into the window's screen: one picture pixel per device pixel,
// clipped to the area being painted.
class DeviceContext : public UIA::DeviceContext
{
public:
    // The clip is in device pixels of the screen buffer.
    DeviceContext(Screen& screen, GP::Rect clip, float scale) : m_screen(screen), m_clip(clip), m_scale(scale)
    {}

    void updateFromPicture(Picture const& picture, bool alpha) override
    {
        // The clip is cut to both the picture's and the buffer's size, so a larger picture is
        // cropped. Example: clip 0,0-200,200, picture 300x100 and buffer 200x150 copy rows 0-99,
        // columns 0-199.
        GP::Rect const area = m_clip.intersection(GP::Rect(0, 0, std::min(picture.getWidth(), m_screen.width),
                                                           std::min(picture.getHeight(), m_screen.height)));
        // With alpha the picture goes over what the screen shows (source over
        // destination, straight alpha), without it the picture is opaque.
        for (int y = area.top; y < area.bottom; ++y) {
            std::uint32_t const* src = picture.getRow(y) + area.left;
            // Buffer rows lie width pixels apart.
            std::uint32_t* dst = m_screen.pixels.data() + std::size_t(y) * m_screen.width + area.left;
            if (alpha)
                DETAIL::copyRowNormal(dst, src, area.width());
            else
                DETAIL::opaqueRow(dst, src, area.width());
        }
    }
    float getBackingScaleFactor() const override { return m_scale; }

private:
    Screen& m_screen;
    GP::Rect m_clip;
    float m_scale;
};

// keyDown and keyUp report these codes as modifier flag changes instead of key events.
bool isModifierKey(unsigned evdev)
{
    switch (evdev) {
    case 29:
    case 42:
    case 54:
    case 56:
    case 58:
    case 97:
    case 100:
    case 125:
    case 126:
        return true;
    default:
        return false;
    }
}

} // namespace

// Joining the binding's window list lets paintAll and the key window logic reach this window.
WindowImpl::WindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone, Binding& binding)
    : DETAIL::WindowImpl(owner), m_binding(binding), m_windowClass(windowClass), m_standalone(standalone),
      m_scale(binding.getDefaultScale())
{
    m_binding.m_windows.push_back(this);
}

WindowImpl::~WindowImpl()
{
    // windowGone also clears the key window if it was this one and reports the application
    // inactive.
    m_binding.windowGone(this);
}

WindowImpl* WindowImpl::of(WindowBase const& window)
{
    // Null when the window has no impl or its impl is not of this binding.
    return dynamic_cast<WindowImpl*>(window.getImpl());
}

bool WindowImpl::createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass)
{
    m_appearance = DETAIL::resolveWindowAppearance(data, windowClass, m_standalone);
    m_size = m_appearance.contentSize;
    m_position = m_appearance.position;
    m_title = m_appearance.hasTitle ? m_appearance.title : "";
    // The appearance's title pointer is set to the window's own copy in m_title.
    m_appearance.title = m_title.c_str();
    if (m_appearance.transparent)
        getOwner()->setAlphaBlending(true);
    // Only standalone windows take the main menu; the menu bar is what performKeyEquivalent
    // searches.
    if (m_standalone)
        m_menuBar = m_binding.getMainMenu();
    // The buffer exists before the created event, so its handlers can already paint.
    resizeScreen();
    EventData none;
    sendEvent(kEventWindowCreated, &none, false);
    return true;
}

bool WindowImpl::updateOffscreenPicture(Picture const& picture)
{
    // The whole buffer is the clip, and the picture is blended only when the owner has alpha
    // blending on.
    DeviceContext context(m_screen, GP::Rect(0, 0, m_screen.width, m_screen.height), getBackingScaleFactor());
    context.updateFromPicture(picture, getOwner() && getOwner()->hasAlphaBlending());
    return true;
}

void WindowImpl::show(bool show)
{
    if (show) {
        m_visible = true;
        m_minimized = false;
        // Showing invalidates all content, so the next idle pass paints it. Hiding gives up key
        // status if this window held it.
        invalidate();
    } else {
        m_visible = false;
        if (m_binding.getKeyWindow() == this)
            m_binding.setKeyWindow(nullptr);
    }
}

void WindowImpl::activate()
{
    show(true);
    m_binding.setKeyWindow(this);
}

void WindowImpl::destroy()
{
    sendDestroyedAndClose();
}

void WindowImpl::sendDestroyedAndClose()
{
    // The guard stops a second destroyed event when destroy is reached again during the close.
    if (m_closing)
        return;
    m_closing = true;
    EventData none;
    sendEvent(kEventWindowDestroyed, &none, false);
    m_visible = false;
    // Nothing may touch members after this call.
    onViewDestroyed(); // deletes this
}

bool WindowImpl::clickCloseButton()
{
    DispatchScope scope(*this);
    // Returns false without asking when the window is already closing or not closable;
    // askCloseRequest can also refuse.
    if (m_closing || !m_appearance.closable)
        return false;
    if (!askCloseRequest())
        return false;
    sendDestroyedAndClose();
    return true;
}

void WindowImpl::minimize()
{
    // Only the flag changes; getState reports it, and paint still runs while the window is
    // visible.
    m_minimized = true;
}

void WindowImpl::normalSize()
{
    m_minimized = false;
}

void WindowImpl::invalidate()
{
    // set replaces the region with the whole content rect.
    m_invalid.set(GP::Rect(0, 0, m_size.x, m_size.y));
}

void WindowImpl::invalidateRect(GP::Rect const& rect)
{
    // The region is in content coordinates, and paint scales its extents to device pixels.
    GP::Rect const clipped = rect.intersection(GP::Rect(0, 0, m_size.x, m_size.y));
    if (!clipped.isEmpty())
        m_invalid.addFast(clipped);
}

void WindowImpl::getRect(GP::Rect& rect, bool) const
{
    // No decorations: the frame is the content.
    rect = GP::Rect::fromPosSize(m_position, m_size);
}

void WindowImpl::setRect(GP::Rect const& rect, bool)
{
    // Sizes below 1 become 1, so the buffer never has a zero side. A resize reallocates and clears
    // the buffer and invalidates everything. The resized event goes before moved.
    GP::Point const size(std::max(rect.width(), 1), std::max(rect.height(), 1));
    bool const moved = rect.topLeft() != m_position;
    bool const resized = size != m_size;
    m_position = rect.topLeft();
    m_size = size;
    EventData none;
    if (resized) {
        resizeScreen();
        invalidate();
        sendEvent(kEventWindowResized, &none, false);
    }
    if (moved)
        sendEvent(kEventWindowMoved, &none, false);
}

float WindowImpl::getBackingScaleFactor() const
{
    // With high resolution off, every window works at 1.0 whatever m_scale holds, so the buffer
    // matches the content size.
    return Lib::s_bHighResolution ? m_scale : 1.0f;
}

void WindowImpl::getState(WindowState& state)
{
    // Minimized wins over visible in showState, and the panel class wins over level 3 in kind.
    state.showState = m_minimized ? 2 : (m_visible ? 1 : 0);
    state.position = m_position;
    state.size = m_size;
    state.kind = m_windowClass == kWindowClassPanel ? 5 : (m_appearance.level == 3 ? 4 : 3);
}

void WindowImpl::setFullScreenMode(GP::Point const&)
{
    // Does nothing unless the appearance allows full screen, the window is not already full screen
    // and a screen exists. The current rect is saved for resetFullScreenMode, then the first
    // screen's bounds are taken.
    if (!m_appearance.fullScreenCapable || m_fullScreen)
        return;
    auto const screens = m_binding.getScreens();
    if (screens.empty())
        return;
    getRect(m_normalRect, true);
    m_fullScreen = true;
    setRect(screens.front().bounds, true);
}

void WindowImpl::resetFullScreenMode()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    setRect(m_normalRect, true);
}

void WindowImpl::toScreen(GP::Point& point) const
{
    // With no frame, screen coordinates are content coordinates offset by the position.
    point += m_position;
}

void WindowImpl::toScreen(GP::Rect& rect) const
{
    rect.moveBy(m_position.x, m_position.y);
}

void WindowImpl::fromScreen(GP::Point& point) const
{
    point -= m_position;
}

void WindowImpl::setKeyFocus()
{
    m_binding.setKeyWindow(this);
}

bool WindowImpl::releaseKeyFocus()
{
    // Always gives focus up.
    return true;
}

bool WindowImpl::hasKeyFocus() const noexcept
{
    return m_binding.getKeyWindow() == this;
}

void* WindowImpl::getShownCursor() const noexcept
{
    // A busy cursor overrides the window's own cursor, which overrides the system cursor.
    if (void* busy = m_binding.getBusyCursor())
        return busy;
    return m_cursor ? m_cursor : m_binding.getSystemCursor();
}

bool WindowImpl::sendInputEvent(unsigned id, EventData* data, bool forward)
{
    return sendEvent(id, data, forward);
}

TextInputBase* WindowImpl::getTextInputTarget() const
{
    return getOwner() ? getOwner()->getTextInputTarget() : nullptr;
}

bool WindowImpl::interpretKeyEvent(DETAIL::NativeKeyEvent const& key)
{
    // A plain input method: printable characters without Command, Control
    // or Alt are committed as text.
    if (key.modifiers & (kModifierCommand | kModifierControl | kModifierAlt) || key.characters.size() != 1)
        return false;
    // Control codes, DEL and the range 0xF700-0xF8FF, which holds the named keys' characters, are
    // not committed as text.
    char16_t const c = key.characters[0];
    if (c < 32 || c == 127 || (c >= 0xF700 && c <= 0xF8FF))
        return false;
    m_input.insertText(GP::StringUtil::fromUTF(&c, 1));
    return true;
}

bool WindowImpl::performKeyEquivalent(DETAIL::NativeKeyEvent const&)
{
    DETAIL::MenuItemModel* item =
        DETAIL::findKeyEquivalentItem(m_menuBar.getPlatformMenu(), m_input.getConvertedKey());
    return item && Binding::chooseMenuItem(*item);
}

void WindowImpl::hideApplication(bool others)
{
    if (others)
        m_binding.hideOtherApplications();
    else
        m_binding.hideApplication();
}

bool WindowImpl::paint()
{
    DispatchScope scope(*this);
    // Nothing is painted while the window is hidden, nothing is invalid or the owner is gone.
    if (!m_visible || m_invalid.isEmpty() || !getOwner())
        return false;
    GP::Rect const area = m_invalid.getExtents();
    float const scale = getBackingScaleFactor();
    // The region's bounding box is rounded outward to device pixels. Example: scale 1.5 and area
    // 1,1-3,3 give 1,1-5,5.
    GP::Rect const device(int(std::floor(area.left * scale)), int(std::floor(area.top * scale)),
                          int(std::ceil(area.right * scale)), int(std::ceil(area.bottom * scale)));
    // The region is cleared before the paint event, so invalidations made by paint handlers wait
    // for the next pass.
    m_invalid.clear();
    DeviceContext context(m_screen, device, scale);
    PaintEventData data;
    data.deviceContext = &context;
    ++m_paints;
    sendEvent(kEventWindowPaint, &data, false);
    return true;
}

void WindowImpl::setBackingScale(float scale)
{
    DispatchScope scope(*this);
    // An unchanged scale does nothing. Otherwise the buffer is resized and cleared and everything
    // invalidated. The event is sent only with high resolution on, matching getBackingScaleFactor.
    if (scale == m_scale)
        return;
    m_scale = scale;
    resizeScreen();
    invalidate();
    if (Lib::s_bHighResolution) {
        BackingScaleEventData data;
        data.scale = scale;
        sendEvent(kEventWindowBackingScaleChanged, &data, false);
    }
}

void WindowImpl::setActive(bool active)
{
    if (active)
        m_binding.setKeyWindow(this);
    else if (m_binding.getKeyWindow() == this)
        m_binding.setKeyWindow(nullptr);
}

void WindowImpl::resize(GP::Point size)
{
    setRect(GP::Rect::fromPosSize(m_position, size), true);
}

void WindowImpl::setTrackMouseGlobal(bool track)
{
    auto& trackers = m_binding.m_trackers;
    // Removing first keeps each window in the list at most once.
    trackers.erase(std::remove(trackers.begin(), trackers.end(), this), trackers.end());
    if (track)
        trackers.push_back(this);
}

bool WindowImpl::divertToTrackers(int button, bool down, std::uint32_t modifiers, bool wheel)
{
    // The list is copied, and each tracker is found again before use, because a handler may change
    // the tracker list.
    std::vector<WindowImpl*> others;
    for (WindowImpl* tracker : m_binding.m_trackers)
        if (tracker != this)
            others.push_back(tracker);
    // Without another tracker the event goes to this window as usual. With one, the event is
    // always swallowed here, and only down and up of buttons 0 and 1 reach the trackers.
    if (others.empty())
        return false;
    if (!wheel && (button == 0 || button == 1)) {
        auto const& trackers = m_binding.m_trackers;
        for (WindowImpl* tracker : others)
            if (std::find(trackers.begin(), trackers.end(), tracker) != trackers.end()) {
                DispatchScope scope(*tracker);
                // Trackers get position -1,-1 and a click count of 1 on down, 0 on up.
                tracker->m_input.mouseButton(button, down, GP::Point(-1, -1), modifiers, down ? 1 : 0);
            }
    }
    return true;
}

bool WindowImpl::mouseDown(int button, GP::Point position, std::uint32_t modifiers, int clickCount)
{
    DispatchScope scope(*this);
    if (divertToTrackers(button, true, modifiers, false))
        return true;
    return m_input.mouseButton(button, true, position, modifiers, clickCount);
}

bool WindowImpl::mouseUp(int button, GP::Point position, std::uint32_t modifiers)
{
    DispatchScope scope(*this);
    if (divertToTrackers(button, false, modifiers, false))
        return true;
    return m_input.mouseButton(button, false, position, modifiers, 1);
}

bool WindowImpl::mouseMove(GP::Point position, std::uint32_t modifiers, bool dragging)
{
    DispatchScope scope(*this);
    return m_input.mouseMoved(position, modifiers, dragging);
}

void WindowImpl::mouseEnter(GP::Point position)
{
    DispatchScope scope(*this);
    m_input.mouseEntered(position, 0);
}

void WindowImpl::mouseLeave(GP::Point position)
{
    DispatchScope scope(*this);
    m_input.mouseExited(position, 0);
}

void WindowImpl::wheel(double dx, double dy, GP::Point position, bool precise, std::uint32_t modifiers)
{
    DispatchScope scope(*this);
    if (divertToTrackers(-1, false, modifiers, true))
        return;
    m_input.scrollWheel(dx, dy, precise, position, modifiers);
}

bool WindowImpl::keyDown(unsigned evdev, std::uint32_t modifiers, bool repeat)
{
    DispatchScope scope(*this);
    if (isModifierKey(evdev)) {
        // Modifier keys report the new flags and return false, so they are never treated as
        // handled.
        m_input.flagsChanged(modifiers, Keys::virtualKeyFromEvdev(evdev));
        return false;
    }
    DETAIL::NativeKeyEvent const key = usKeyEvent(evdev, modifiers, repeat);
    if (m_input.keyDown(key))
        return true;
    // Unhandled keys go on to the platform, whose menus take their key
    // equivalents.
    return !repeat && performKeyEquivalent(key);
}

bool WindowImpl::keyUp(unsigned evdev, std::uint32_t modifiers)
{
    DispatchScope scope(*this);
    if (isModifierKey(evdev)) {
        m_input.flagsChanged(modifiers, Keys::virtualKeyFromEvdev(evdev));
        return false;
    }
    return m_input.keyUp(usKeyEvent(evdev, modifiers));
}

void WindowImpl::commitText(std::string const& utf8)
{
    DispatchScope scope(*this);
    m_input.insertText(utf8);
}

void WindowImpl::resizeScreen()
{
    float const scale = getBackingScaleFactor();
    m_screen.width = int(std::lround(m_size.x * scale));
    m_screen.height = int(std::lround(m_size.y * scale));
    // Example: content 100x50 at scale 1.5 gives a 150x75 buffer. Every resize clears it to 0.
    m_screen.pixels.assign(std::size_t(m_screen.width) * std::size_t(m_screen.height), 0u);
}

} // namespace BV::UIA::HEADLESS
