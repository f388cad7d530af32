/*
 * Gives applications a platform-independent window object, WindowBase, that forwards every
 * operation to a platform-created DETAIL::WindowImpl held in m_impl. Each forwarding method does
 * nothing, or returns a neutral default, while no impl exists. createImpl obtains the impl from
 * the platform binding. When the platform view goes away, WindowImpl::onViewDestroyed clears the
 * owner's pointer and may delete the owner. Window registers itself with Application, MainWindow
 * turns its own destruction and close requests into application quit handling, and
 * StandaloneWindow also becomes the main window. resolveWindowAppearance translates creation data
 * and style bits into the platform-neutral appearance settings.
 */
#include "UIA/Window.h"

#include "GP/Region.h"
#include "UIA/Application.h"
#include "UIA/DisplayManager.h"
#include "UIA/PlatformBinding.h"
#include "UIA/WindowImpl.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace BV::UIA {

// --- creation data ----------------------------------------------------------

void WindowBase::CreateData::setTitle(char const* utf8)
{
    // A null title is stored as an empty string. The copy includes the terminating zero, so "Hi"
    // is stored as three bytes and an empty title as one.
    if (!utf8)
        utf8 = "";
    std::size_t const n = std::strlen(utf8);
    title.assign(utf8, utf8 + n + 1);
    validFields |= kCreateHasTitle;
}

// --- WindowBase ---------------------------------------------------------------

WindowBase::WindowBase() = default;

WindowBase::~WindowBase() = default;

bool WindowBase::onEvent(unsigned id, EventData* data)
{
    return EventTarget::onEvent(id, data);
}

void WindowBase::setCursor(void* platformCursor)
{
    if (m_impl)
        m_impl->setCursor(platformCursor);
}

void WindowBase::resetCursor()
{
    if (m_impl)
        m_impl->resetCursor();
}

void WindowBase::setAutoDelete(bool autoDelete)
{
    // The flag is kept so that createImpl can pass it on when setAutoDelete is called before the
    // impl exists.
    m_autoDelete = autoDelete;
    if (m_impl)
        m_impl->setDeleteWindowObject(autoDelete);
}

void WindowBase::destroy()
{
    if (m_impl)
        m_impl->destroy();
}

void WindowBase::onImplDestroyed()
{
    m_impl = nullptr;
}

bool WindowBase::createImpl(CreateData const& data, eWindowClass windowClass, bool standalone)
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    // Fails when no platform binding is available or when an impl already exists, so a window can
    // be created only once.
    if (!binding || m_impl)
        return false;
    m_impl = binding->createWindowImpl(*this, windowClass, standalone);
    if (!m_impl)
        return false;
    if (m_autoDelete)
        m_impl->setDeleteWindowObject(true);
    // m_impl remains set even if attaching fails. Window::create and StandaloneWindow::create
    // decide registration by isCreated(), not by this result.
    return m_impl->createWindowAndAttach(data, windowClass);
}

bool WindowBase::isVisible() const
{
    return m_impl && m_impl->isVisible();
}

void WindowBase::show(bool show)
{
    // WillShow is sent only on a change to visible, which includes the case where no impl exists
    // yet. Hiding sends no event.
    if (show && (!m_impl || !m_impl->isVisible())) {
        EventData none;
        sendEvent(kEventWindowWillShow, &none);
    }
    if (m_impl)
        m_impl->show(show);
}

void WindowBase::activate()
{
    if (m_impl)
        m_impl->activate();
}

void WindowBase::invalidate()
{
    if (m_impl)
        m_impl->invalidate();
}

void WindowBase::invalidateRegion(GP::Region const& region)
{
    if (m_impl)
        m_impl->invalidateRegion(region);
}

void WindowBase::invalidateRect(GP::Rect const& rect)
{
    if (m_impl)
        m_impl->invalidateRect(rect);
}

void WindowBase::update()
{
    if (m_impl)
        m_impl->update();
}

GP::Point WindowBase::getSize(bool client) const
{
    return m_impl ? m_impl->getSize(client) : GP::Point();
}

void WindowBase::setSize(GP::Point const& size, bool client)
{
    if (m_impl)
        m_impl->setSize(size, client);
}

bool WindowBase::getRect(GP::Rect& rect, bool client) const
{
    // Returns false and leaves rect untouched when no impl exists.
    if (!m_impl)
        return false;
    m_impl->getRect(rect, client);
    return true;
}

void WindowBase::setRect(GP::Rect const& rect, bool client)
{
    if (m_impl)
        m_impl->setRect(rect, client);
}

GP::Point WindowBase::getPosition(bool client) const
{
    return m_impl ? m_impl->getPosition(client) : GP::Point();
}

void WindowBase::setPosition(GP::Point const& position, bool client)
{
    if (m_impl)
        m_impl->setPosition(position, client);
}

float WindowBase::getBackingScaleFactor() const
{
    return m_impl ? m_impl->getBackingScaleFactor() : 1.0f;
}

void WindowBase::toScreen(GP::Point& point) const
{
    if (m_impl)
        m_impl->toScreen(point);
}

void WindowBase::toScreen(GP::Rect& rect) const
{
    if (m_impl)
        m_impl->toScreen(rect);
}

void WindowBase::fromScreen(GP::Point& point) const
{
    if (m_impl)
        m_impl->fromScreen(point);
}

void WindowBase::setKeyFocus()
{
    if (m_impl)
        m_impl->setKeyFocus();
}

bool WindowBase::releaseKeyFocus()
{
    return m_impl && m_impl->releaseKeyFocus();
}

void WindowBase::startRelativeMouseMove()
{
    if (m_impl)
        m_impl->startRelativeMouseMove();
}

void WindowBase::stopRelativeMouseMove()
{
    if (m_impl)
        m_impl->stopRelativeMouseMove();
}

void WindowBase::setTrackMouseGlobal(bool track)
{
    if (m_impl)
        m_impl->setTrackMouseGlobal(track);
}

void WindowBase::setWindowIcon(AppModule* module, int resourceId)
{
    if (m_impl)
        m_impl->setWindowIcon(module, resourceId);
}

void WindowBase::setTitle(char const* utf8)
{
    if (m_impl)
        m_impl->setTitle(utf8 ? utf8 : "");
}

void WindowBase::setModified(bool modified)
{
    if (m_impl)
        m_impl->setModified(modified);
}

void WindowBase::minimize()
{
    if (m_impl)
        m_impl->minimize();
}

void WindowBase::maximize()
{
    if (m_impl)
        m_impl->maximize();
}

void WindowBase::normalSize()
{
    if (m_impl)
        m_impl->normalSize();
}

void WindowBase::idealSize()
{
    if (m_impl)
        m_impl->idealSize();
}

bool WindowBase::isMinimized() const
{
    return m_impl && m_impl->isMinimized();
}

bool WindowBase::isMaximized() const
{
    return m_impl && m_impl->isMaximized();
}

bool WindowBase::getState(WindowState& state) const
{
    if (!m_impl)
        return false;
    m_impl->getState(state);
    return true;
}

void WindowBase::restoreState(WindowState const& state)
{
    if (m_impl)
        m_impl->restoreState(state);
}

void WindowBase::setFullScreenMode(GP::Point const& size)
{
    if (m_impl)
        m_impl->setFullScreenMode(size);
}

bool WindowBase::isFullScreenMode() const
{
    return m_impl && m_impl->isFullScreenMode();
}

void WindowBase::resetFullScreenMode()
{
    if (m_impl)
        m_impl->resetFullScreenMode();
}

bool WindowBase::updateOffscreenPicture(Picture const& picture)
{
    // Succeeds only when the impl exists, offscreen pictures are enabled on this window, and the
    // impl accepts the picture.
    return m_impl && m_useOffscreenPicture && m_impl->updateOffscreenPicture(picture);
}

void WindowBase::textInputResetMarkedRange()
{
    if (m_impl)
        m_impl->textInputResetMarkedRange();
}

void* WindowBase::getOSHandle() const
{
    return m_impl ? m_impl->getOSHandle() : nullptr;
}

WindowState WindowBase::fixupWindowState(WindowState state)
{
    GP::Rect const& desktop = DisplayManager::s_rectDisplayBounds;
    // A size with a negative side, or larger than the desktop bounds on either axis, is replaced
    // with 0 x 0; every other field is kept. For example, on a 1920 x 1080 desktop, 2000 x 800
    // becomes 0 x 0.
    if (state.size.x < 0 || state.size.y < 0 || state.size.x > desktop.width() ||
        state.size.y > desktop.height())
        state.size = GP::Point(0, 0);
    return state;
}

// --- Window, MainWindow, StandaloneWindow --------------------------------------

Window::~Window()
{
    if (DETAIL::WindowImpl* impl = getImpl()) {
        // This object is already being destroyed: the platform window must
        // not delete it again.
        impl->setDeleteWindowObject(false);
        impl->destroy();
    }
    // Unregisters from the application and clears the main-window pointer if it referred to this
    // window, so neither one keeps a pointer to a destroyed object.
    Application::removeWindow(this);
    if (Application* app = Application::getApplication(); app && app->getMainWindow() == this)
        app->setMainWindow(nullptr);
}

bool Window::create(CreateData const& data, eWindowClass windowClass)
{
    bool const ok = createImpl(data, windowClass, false);
    // Registers the window whenever an impl exists, even if create returns false.
    if (isCreated())
        Application::addWindow(this);
    return ok;
}

bool Window::globalInit()
{
    return true;
}

void Window::globalDeinit() {}

bool MainWindow::onEvent(unsigned id, EventData* data)
{
    Application* app = Application::getApplication();
    if (!app)
        return Window::onEvent(id, data);
    if (id == kEventWindowDestroyed) {
        // The first destruction notification posts a quit and consumes the event. Once a quit has
        // been requested, the event takes the normal path.
        if (!app->isQuitRequested()) {
            app->postQuit();
            return true;
        }
        return Window::onEvent(id, data);
    }
    // To the application on behalf of this window, which counts as busy
    // meanwhile.
    auto toApplication = [&](unsigned appId, EventData* appData) {
        // The busy scope lasts only for the duration of the application call and is skipped when
        // no impl exists.
        std::optional<DETAIL::WindowImpl::BusyScope> busy;
        if (DETAIL::WindowImpl* impl = getImpl())
            busy.emplace(*impl);
        Application::WndEventExtra extra;
        extra.window = this;
        return app->onWndEvent(appId, appData, extra);
    };
    // A close request becomes a quit request to the application, and the application's allow
    // decision is copied back into the close request. The event always counts as handled.
    if (id == kEventWindowCloseRequest) {
        QuitRequestEventData request;
        toApplication(kEventQuitRequest, &request);
        if (data)
            static_cast<CloseRequestEventData*>(data)->allow = request.allow;
        return true;
    }
    // Every event in the drag-and-drop range goes to the application instead of the window's own
    // handlers.
    if (id >= kEventDragDropRangeFirst && id <= kEventDragDropRangeLast)
        return toApplication(id, data);
    return Window::onEvent(id, data);
}

bool StandaloneWindow::create(Window::CreateData const& data)
{
    bool const ok = createImpl(data, kWindowClassWindow, true);
    if (isCreated()) {
        Application::addWindow(this);
        // Additionally becomes the application's main window, which Window's destructor clears
        // again.
        if (Application* app = Application::getApplication())
            app->setMainWindow(this);
    }
    return ok;
}

// --- the platform window's shared parts ----------------------------------------

namespace DETAIL {

WindowImpl::~WindowImpl() = default;

void WindowImpl::idealSize()
{
    // Acts only on a normal-size window with an owner. The owner reports its preferred client size
    // through the ideal-size event, and the size is applied only if that event is handled.
    if (!m_owner || !isNormalSize())
        return;
    IdealSizeEventData data;
    if (m_owner->sendEvent(kEventWindowIdealSize, &data))
        setSize(data.size, true);
}

bool WindowImpl::isIdealSize() const
{
    if (!m_owner || !isNormalSize())
        return false;
    IdealSizeEventData data;
    // With no answer from the owner, the current size counts as ideal.
    if (!m_owner->sendEvent(kEventWindowIdealSize, &data))
        return true;
    return data.size == getSize(true);
}

void WindowImpl::invalidateRegion(GP::Region const& region)
{
    for (GP::Rect const& r : region.getRects())
        invalidateRect(r);
}

GP::Point WindowImpl::getPosition(bool client) const
{
    // Position and size are derived from getRect. setPosition keeps the current size and setSize
    // keeps the current top-left, each in the coordinate space selected by client.
    GP::Rect r;
    getRect(r, client);
    return r.topLeft();
}

void WindowImpl::setPosition(GP::Point const& position, bool client)
{
    GP::Rect r;
    getRect(r, client);
    setRect(GP::Rect::fromPosSize(position, r.size()), client);
}

GP::Point WindowImpl::getSize(bool client) const
{
    GP::Rect r;
    getRect(r, client);
    return r.size();
}

void WindowImpl::setSize(GP::Point const& size, bool client)
{
    GP::Rect r;
    getRect(r, client);
    setRect(GP::Rect::fromPosSize(r.topLeft(), size), client);
}

void WindowImpl::restoreState(WindowState const& state)
{
    // The size is applied as a client size, before the frame position. A showState of 1 shows the
    // window, 2 shows and then minimizes it, 0 hides it, and any other value leaves visibility
    // unchanged.
    if (state.hasSize()) {
        // A size that does not fit the desktop is dropped, not applied as 0 x 0.
        GP::Point const size = WindowBase::fixupWindowState(state).size;
        if (size.x > 0 && size.y > 0)
            setSize(size, true);
    }
    if (state.hasPosition())
        setPosition(state.position, false);
    if (state.showState == 1 || state.showState == 2) {
        if (!isVisible())
            show(true);
        if (state.showState == 2)
            minimize();
    } else if (state.showState == 0) {
        show(false);
    }
}

bool WindowImpl::sendEvent(unsigned id, EventData* data, bool forwardToApplication)
{
    if (!m_owner)
        return false;
    // The owner gets the first chance. The application sees the event only when the owner does not
    // handle it and forwardToApplication is true.
    if (m_owner->sendEvent(id, data))
        return true;
    if (forwardToApplication) {
        if (Application* app = Application::getApplication())
            return app->sendEvent(id, data);
    }
    return false;
}

bool WindowImpl::askCloseRequest()
{
    CloseRequestEventData data;
    // The result is whatever data.allow holds after dispatch; if no handler changes it, the value
    // set by CloseRequestEventData's constructor decides.
    sendEvent(kEventWindowCloseRequest, &data, false);
    return data.allow;
}

void WindowImpl::onViewDestroyed()
{
    // The owner and flag are copied and m_owner is cleared first, so that onImplDestroyed nulls
    // the owner's pointer to this impl before the owner might be deleted.
    WindowBase* owner = m_owner;
    bool const deleteOwner = m_deleteWindowObject;
    m_owner = nullptr;
    if (owner) {
        owner->onImplDestroyed();
        if (deleteOwner)
            delete owner;
    }
    // During an event dispatch, self-deletion is deferred by marking it pending, because code
    // higher on the stack is still using this object.
    if (m_dispatchDepth > 0)
        m_deletePending = true;
    else
        delete this;
}

WindowAppearance resolveWindowAppearance(WindowBase::CreateData const& data, eWindowClass windowClass,
                                         bool standalone)
{
    WindowAppearance a;
    std::uint32_t const style = data.style;
    if (data.validFields & kCreateHasSize)
        a.contentSize = data.rect.size();
    if (data.validFields & kCreateHasPosition)
        a.position = data.rect.topLeft();
    if (data.validFields & kCreateHasTitle) {
        a.hasTitle = true;
        a.title = data.getTitle();
    }
    // Dialogs are decorated unless borderless or title-less, and they are never miniaturizable.
    // Other borderless windows drop all decoration, while the remaining windows switch off
    // individual parts by style bits.
    if (windowClass == kWindowClassDialog) {
        a.decorated = !(style & (kStyleBorderless | kStyleNoTitleBar));
        a.titled = a.decorated;
        a.closable = a.decorated && (style & kStyleDialogClosable);
        a.resizable = a.decorated && (style & kStyleResizable);
        a.miniaturizable = false;
    } else if (style & kStyleBorderless) {
        a.decorated = a.titled = a.closable = a.miniaturizable = false;
        a.resizable = false;
    } else {
        if ((style & kStyleFixedSize) && !(style & kStyleResizable))
            a.resizable = false;
        if (style & kStyleNoTitleBar)
            a.titled = false;
        if (style & kStyleNoCloseButton)
            a.closable = false;
        a.nonActivating = (style & kStyleNonActivating) != 0;
    }
    bool const panelLike = windowClass == kWindowClassPanel || windowClass == kWindowClassOverlay;
    a.utility = panelLike;
    // Panels, overlays and floating windows get a raised level, which depends on the popup-level
    // bit. The topmost style overrides any level set here.
    if (panelLike || (style & kStyleFloating))
        a.level = (style & kStylePopupLevel) ? 101 : 3;
    if (style & kStyleTopmost)
        a.level = 1000;
    a.transparent = (style & kStyleTransparent) != 0;
    // A parent is taken only for overlay windows, and only when the creation data marks it valid.
    if (windowClass == kWindowClassOverlay && (data.validFields & kCreateHasParent))
        a.parent = data.parent;
    // Only standalone windows without a fixed size can go full screen.
    a.fullScreenCapable = standalone && !(style & kStyleFixedSize);
    // A window of negative size cannot be made; keep at least one pixel.
    a.contentSize.x = std::max(a.contentSize.x, 1);
    a.contentSize.y = std::max(a.contentSize.y, 1);
    return a;
}

} // namespace DETAIL

} // namespace BV::UIA
