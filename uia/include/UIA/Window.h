#pragma once
// Windows: the classes the rest of the system holds (WindowBase, Window,
// MainWindow, StandaloneWindow), their creation data and styles, the window
// events with their records, and the saved placement.

#include "GP/Point.h"
#include "GP/Rect.h"
#include "UIA/EventTarget.h"

#include <cstdint>
#include <vector>

namespace BV::GP {
class Region;
}

namespace BV::UIA {

class AppModule;
class DeviceContext;
class Picture;
class TextInputBase;

namespace DETAIL {
class WindowImpl;
}

enum eWindowClass
{
    kWindowClassWindow = 0,
    kWindowClassPanel = 1,
    kWindowClassDialog = 2,
    kWindowClassOverlay = 3,
};

// CreateData::validFields
enum : std::uint8_t
{
    kCreateHasSize = 0x01,
    kCreateHasPosition = 0x02,
    kCreateHasTitle = 0x10,
    kCreateHasParent = 0x40,
};

// CreateData::style
enum : std::uint32_t
{
    kStyleFixedSize = 0x1,
    kStyleResizable = 0x2,
    kStyleNoTitleBar = 0x8,
    kStyleDialogClosable = 0x10,
    kStyleNoCloseButton = 0x20,
    kStyleBorderless = 0x80,
    kStyleFloating = 0x100,
    kStyleNonActivating = 0x200,
    kStylePopupLevel = 0x800,
    kStyleTransparent = 0x1000,
    kStyleTopmost = 0x2000,
};

enum : unsigned
{
    kEventWindowCreated = 1000000,
    kEventWindowDestroyed = 1000001,
    kEventWindowPaint = 1000002,
    kEventWindowResized = 1000003,
    kEventWindowMoved = 1000004,
    kEventWindowActivated = 1000005,
    kEventWindowDeactivated = 1000006,
    kEventWindowResignKey = 1000007,
    kEventWindowBecomeKey = 1000008,
    kEventWindowKeyFocusLost = 1000009,
    kEventWindowSizeLimits = 1000010,
    kEventWindowIdealSize = 1000011,
    kEventWindowCloseRequest = 1000012,
    kEventWindowWillShow = 1000013,
    kEventWindowBackingScaleChanged = 1000015,
};

struct PaintEventData : EventData
{
    DeviceContext* deviceContext = nullptr;
};

struct CloseRequestEventData : EventData
{
    bool allow = true; // a receiver clears it to veto
};

struct SizeLimitsEventData : EventData
{
    enum : std::uint32_t
    {
        kMinimumValid = 1,
        kMaximumValid = 2,
    };
    std::uint32_t flags = 0;
    std::int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

struct IdealSizeEventData : EventData
{
    GP::Point size;
};

struct BackingScaleEventData : EventData
{
    float scale = 1.0f;
};

// A saved placement. A position with x or y below -9999, or a size with a
// width or height not above 0, counts as absent.
struct WindowState
{
    std::int32_t showState = 0; // 0 hidden, 1 shown, 2 minimized
    GP::Point position;         // frame top-left, screen coordinates
    GP::Point size;             // content size
    std::int32_t kind = 3;      // 5 panel, 4 floating ordinary window, 3 other

    bool hasPosition() const noexcept { return position.x >= -9999 && position.y >= -9999; }
    bool hasSize() const noexcept { return size.x > 0 && size.y > 0; }
};

class WindowBase : public EventTarget
{
public:
    struct CreateData
    {
        std::uint8_t validFields = 0;
        std::uint32_t style = 0;
        GP::Rect rect;           // position (left, top) and content size
        std::vector<char> title; // NUL-terminated UTF-8
        WindowBase* parent = nullptr;

        // Copies the text with its terminator and sets kCreateHasTitle.
        void setTitle(char const* utf8);
        char const* getTitle() const noexcept { return title.empty() ? "" : title.data(); }
    };

    WindowBase();
    // Leaves the application's window list (and its main window slot).
    ~WindowBase() override;
    WindowBase(WindowBase const&) = delete;
    WindowBase& operator=(WindowBase const&) = delete;

    bool onEvent(unsigned id, EventData* data) override;
    virtual void setCursor(void* platformCursor);
    virtual void resetCursor();

    // When set before create, the platform window deletes this object when
    // it goes away.
    void setAutoDelete(bool autoDelete);
    bool getAutoDelete() const noexcept { return m_autoDelete; }
    void destroy();
    // Called by the platform window when it goes away.
    void onImplDestroyed();
    DETAIL::WindowImpl* getImpl() const noexcept { return m_impl; }
    bool isCreated() const noexcept { return m_impl != nullptr; }

    bool isVisible() const;
    // The first show of a window sends kEventWindowWillShow first.
    void show(bool show);
    void activate();
    void invalidate();
    void invalidateRegion(GP::Region const& region);
    void invalidateRect(GP::Rect const& rect);
    void update();
    GP::Point getSize(bool client) const;
    void setSize(GP::Point const& size, bool client);
    bool getRect(GP::Rect& rect, bool client) const;
    void setRect(GP::Rect const& rect, bool client);
    GP::Point getPosition(bool client) const;
    void setPosition(GP::Point const& position, bool client);
    float getBackingScaleFactor() const;
    void toScreen(GP::Point& point) const;
    void toScreen(GP::Rect& rect) const;
    void fromScreen(GP::Point& point) const;
    void setKeyFocus();
    bool releaseKeyFocus();
    void startRelativeMouseMove();
    void stopRelativeMouseMove();
    void setTrackMouseGlobal(bool track);
    void setWindowIcon(AppModule* module, int resourceId);
    void setTitle(char const* utf8);
    void setModified(bool modified);
    void minimize();
    void maximize();
    void normalSize();
    void idealSize();
    bool isMinimized() const;
    bool isMaximized() const;
    bool getState(WindowState& state) const;
    void restoreState(WindowState const& state);
    void setFullScreenMode(GP::Point const& size);
    bool isFullScreenMode() const;
    void resetFullScreenMode();
    bool updateOffscreenPicture(Picture const& picture);
    void textInputResetMarkedRange();
    // The native window (GtkWindow* on GTK); null without one.
    void* getOSHandle() const;
    // Only on the reference desktop; null elsewhere.
    void* getNSView() const { return nullptr; }

    void setUseOffscreenPictureInsteadOfPaintEvent(bool use) { m_useOffscreenPicture = use; }
    bool useOffscreenPictureInsteadOfPaintEvent() const noexcept { return m_useOffscreenPicture; }
    bool hasAlphaBlending() const noexcept { return m_alphaBlending; }
    void setAlphaBlending(bool alpha) noexcept { m_alphaBlending = alpha; }
    void setTextInputTarget(TextInputBase* target) noexcept { m_textInputTarget = target; }
    TextInputBase* getTextInputTarget() const noexcept { return m_textInputTarget; }

    // The state with its size set to (0, 0) when the width or height is
    // negative or larger than the desktop bounds.
    static WindowState fixupWindowState(WindowState state);

protected:
    // Creates the platform window and the native window; registers the
    // window with the application. False when the native window could not
    // be made (the window then stays without a view).
    bool createImpl(CreateData const& data, eWindowClass windowClass, bool standalone);

private:
    DETAIL::WindowImpl* m_impl = nullptr;
    bool m_autoDelete = false;
    bool m_useOffscreenPicture = false;
    bool m_alphaBlending = false;
    TextInputBase* m_textInputTarget = nullptr;
};

class Window : public WindowBase
{
public:
    using CreateData = WindowBase::CreateData;

    Window() = default;
    // Destroys a platform window that still exists.
    ~Window() override;

    // Panels, dialogs, overlays and secondary windows.
    bool create(CreateData const& data, eWindowClass windowClass = kWindowClassWindow);

    static bool globalInit();
    static void globalDeinit();
};

class MainWindow : public Window
{
public:
    // A close request becomes the application's quit request; the window's
    // destruction asks the application to quit.
    bool onEvent(unsigned id, EventData* data) override;
};

class StandaloneWindow : public MainWindow
{
public:
    // Creates the window and makes it the application's main window.
    bool create(Window::CreateData const& data);
};

} // namespace BV::UIA
