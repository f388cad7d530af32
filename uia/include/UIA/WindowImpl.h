#pragma once
// The platform window behind a WindowBase. Each binding derives its own; the
// parts that every platform shares (event delivery, the close and
// destruction protocol, the defaults) live here.

#include "UIA/Window.h"

#include <functional>

namespace BV::UIA {

class HMenuBar;

namespace DETAIL {

class WindowImpl
{
public:
    explicit WindowImpl(WindowBase& owner) : m_owner(&owner) {}
    virtual ~WindowImpl();
    WindowImpl(WindowImpl const&) = delete;
    WindowImpl& operator=(WindowImpl const&) = delete;

    virtual bool updateOffscreenPicture(Picture const& picture) = 0;
    virtual bool isVisible() const = 0;
    virtual void setTitle(char const* utf8) = 0;
    virtual void setMenu(HMenuBar const& bar) = 0;
    virtual void setWindowIcon(AppModule* module, int resourceId) = 0;
    virtual void setCursor(void* platformCursor) = 0;
    virtual void resetCursor() = 0;
    virtual void show(bool show) = 0;
    virtual void activate() = 0;
    // Sends kEventWindowDestroyed, closes the native window and deletes this
    // platform window (and the owner when deleteWindowObject is set).
    virtual void destroy() = 0;
    virtual void maximize() {}
    virtual void minimize() {}
    virtual void normalSize() {}
    virtual void idealSize();
    virtual bool isMaximized() const { return false; }
    virtual bool isMinimized() const { return false; }
    virtual bool isNormalSize() const { return !isMinimized() && !isMaximized(); }
    virtual bool isIdealSize() const;
    virtual void invalidate() = 0;
    virtual void invalidateRect(GP::Rect const& rect) = 0;
    // invalidateRect for each rectangle of the region.
    virtual void invalidateRegion(GP::Region const& region);
    virtual void update() = 0;
    virtual void onSetParent(WindowBase*) {}
    virtual void getRect(GP::Rect& rect, bool client) const = 0;
    virtual void setRect(GP::Rect const& rect, bool client) = 0;
    virtual GP::Point getPosition(bool client) const;
    virtual void setPosition(GP::Point const& position, bool client);
    virtual GP::Point getSize(bool client) const;
    virtual void setSize(GP::Point const& size, bool client);
    virtual float getBackingScaleFactor() const { return 1.0f; }
    virtual void getNormalSizeRect(GP::Rect& rect, bool client) const { getRect(rect, client); }
    virtual void setNormalSizeRect(GP::Rect const& rect, bool client) { setRect(rect, client); }
    virtual void getState(WindowState& state) = 0;
    // Size (when present and fitting the desktop), position (when present),
    // then the show state.
    virtual void restoreState(WindowState const& state);
    virtual void setFullScreenMode(GP::Point const&) {}
    virtual bool isFullScreenMode() const { return false; }
    virtual void resetFullScreenMode() {}
    virtual void toScreen(GP::Point& point) const = 0;
    virtual void toScreen(GP::Rect& rect) const = 0;
    virtual void fromScreen(GP::Point& point) const = 0;
    virtual void setKeyFocus() = 0;
    virtual bool releaseKeyFocus() = 0;
    virtual void setTrackMouseGlobal(bool) {}
    virtual void startRelativeMouseMove() {}
    virtual void stopRelativeMouseMove() {}
    virtual void setViewMovedToWindowListener(std::function<void()>) {}
    virtual bool hasViewMovedToWindowListener() const { return false; }
    virtual void textInputResetMarkedRange() {}
    virtual void setModified(bool modified) = 0;
    // The owner first; when it does not handle the event and forward is
    // set, the application.
    virtual bool sendEvent(unsigned id, EventData* data, bool forwardToApplication);
    virtual bool isCocoa() const { return false; }
    // The native window, or null.
    virtual void* getOSHandle() const = 0;

    // Builds the native window for the creation data; sends
    // kEventWindowCreated when it exists.
    virtual bool createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass) = 0;

    // The owner; null once the native window is gone.
    WindowBase* getOwner() const noexcept { return m_owner; }
    void setDeleteWindowObject(bool del) noexcept { m_deleteWindowObject = del; }
    bool getDeleteWindowObject() const noexcept { return m_deleteWindowObject; }
    int getBusy() const noexcept { return m_busy; }

    // Raises the busy counter for the lifetime of the object.
    class BusyScope
    {
    public:
        explicit BusyScope(WindowImpl& impl) : m_impl(impl) { ++m_impl.m_busy; }
        ~BusyScope() { --m_impl.m_busy; }
        BusyScope(BusyScope const&) = delete;
        BusyScope& operator=(BusyScope const&) = delete;

    private:
        WindowImpl& m_impl;
    };

    // Keeps this platform window alive while a platform callback runs: a
    // window destroyed from inside the callback (a handler that closes it)
    // is deleted when the outermost callback returns.
    class DispatchScope
    {
    public:
        explicit DispatchScope(WindowImpl& impl) : m_impl(impl) { ++m_impl.m_dispatchDepth; }
        ~DispatchScope()
        {
            if (--m_impl.m_dispatchDepth == 0 && m_impl.m_deletePending)
                delete &m_impl;
        }
        DispatchScope(DispatchScope const&) = delete;
        DispatchScope& operator=(DispatchScope const&) = delete;

    private:
        WindowImpl& m_impl;
    };

protected:
    // The platform asks whether the window may close (its close button):
    // sends the close request and answers its allow flag.
    bool askCloseRequest();
    // The native window is gone: the owner forgets this platform window,
    // is deleted when deleteWindowObject is set, and this object deletes
    // itself (at once, or when the running callback returns). Outside a
    // callback nothing may touch this object afterwards.
    void onViewDestroyed();

private:
    WindowBase* m_owner;
    bool m_deleteWindowObject = false;
    int m_busy = 0;
    int m_dispatchDepth = 0;
    bool m_deletePending = false;
};

// What the creation data and the window class ask of the native window.
struct WindowAppearance
{
    GP::Point contentSize{400, 300};
    GP::Point position{100, 100}; // frame top-left, desktop coordinates
    bool hasTitle = false;
    char const* title = "";
    bool titled = true;
    bool closable = true;
    bool miniaturizable = true;
    bool resizable = true;
    bool decorated = true; // any decorations at all
    bool utility = false;  // panels and overlays
    bool nonActivating = false;
    bool transparent = false;
    bool fullScreenCapable = false;
    int level = 0; // 0 normal, 3 floating, 101 pop-up, 1000 topmost
    WindowBase* parent = nullptr;
};

WindowAppearance resolveWindowAppearance(WindowBase::CreateData const& data, eWindowClass windowClass,
                                         bool standalone);

} // namespace DETAIL

} // namespace BV::UIA
