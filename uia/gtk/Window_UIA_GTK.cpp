/*
 * Connects a platform-neutral window to a GTK toplevel. createWindowAndAttach builds the toplevel,
 * a vertical box and a drawing area, then wires GTK signals whose captureless trampolines cast the
 * user data back to the object and run the matching handler through callGuarded. Each handler
 * opens a DispatchScope and turns the GTK event into either a window event sent with sendEvent or
 * a call on the shared input object m_input. Geometry is reported relative to the primary screen's
 * origin, taken from the realized GDK windows when they exist and estimated from size requests and
 * the menu bar height before that. Closing goes through startClosing, which m_closing lets run
 * only once, before the widgets are dropped and onViewDestroyed deletes the object.
 */
#include "Window_UIA_GTK.h"

#include "Callback_UIA_GTK.h"
#include "DeviceContext_UIA_GTK.h"
#include "Input_UIA_GTK.h"
#include "UIA/Application.h"
#include "UIA/Lib.h"
#include "UIA/Menu.h"
#include "UIA/TextInputBase.h"
#include "UIA/Window.h"

#include <algorithm>
#include <cmath>

namespace BV::UIA::GTK {

namespace {

// Every connection in this file passes the window as its user data, which is what lets disconnect
// remove all of them with one call per instance; the handler must be a plain function pointer,
// hence the unary plus on each lambda below.
template<class Handler>
void connect(gpointer instance, char const* signal, Handler handler, WindowImpl* self)
{
    g_signal_connect(instance, signal, G_CALLBACK(handler), self);
}

// Recovers the window from the user data that connect registered.
WindowImpl* self(gpointer data)
{
    return static_cast<WindowImpl*>(data);
}

} // namespace

// The window joins the binding's window list for its whole lifetime; the destructor takes it out
// again.
WindowImpl::WindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone, Binding& binding)
    : DETAIL::WindowImpl(owner), m_binding(binding), m_windowClass(windowClass), m_standalone(standalone)
{
    m_binding.m_windows.push_back(this);
}

// Global mouse tracking is stopped and the window leaves the binding's list first, so the final
// activation notice below is sent when the binding no longer holds this window. Signals are
// disconnected before gtk_widget_destroy so that the destroy signal does not reach onDestroyed on
// an object being torn down. If closeNative or onDestroyed already ran, m_window is null and the
// widget step is skipped.
WindowImpl::~WindowImpl()
{
    m_binding.setTrackMouseGlobal(this, false);
    m_binding.m_windows.erase(std::remove(m_binding.m_windows.begin(), m_binding.m_windows.end(), this),
                              m_binding.m_windows.end());
    m_menuView.reset();
    if (m_window) {
        disconnect();
        gtk_widget_destroy(m_window);
    }
    if (m_im)
        g_object_unref(m_im);
    if (m_accelGroup)
        g_object_unref(m_accelGroup);
    if (m_blankCursor)
        g_object_unref(m_blankCursor);
    if (m_active)
        m_binding.windowActivationChanged();
}

// Yields null when the window's implementation is not a GTK one, or when it has none.
WindowImpl* WindowImpl::of(WindowBase const& window)
{
    return dynamic_cast<WindowImpl*>(window.getImpl());
}

// The order matters: createContent needs m_window, the signal hookups need m_window and m_area,
// and the input method must exist before the realize handler hands it the area's GdkWindow. Adding
// the desktop origin turns the stored position, which is relative to the primary screen, into GDK
// root coordinates. show_all is called on the box, not on the toplevel, so the children are ready
// while the window itself stays hidden until show(true).
bool WindowImpl::createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass)
{
    m_appearance = DETAIL::resolveWindowAppearance(data, windowClass, m_standalone);
    createNativeWindow(windowClass);
    createContent();
    connectInputMethod();
    connectWindowSignals();
    connectAreaSignals();
    // Only standalone windows receive the application's menu bar.
    if (m_standalone) {
        if (Application* app = Application::getApplication(); app && app->getMenu().isValid())
            setMenu(app->getMenu());
    }
    GP::Point const origin = desktopOrigin();
    gtk_window_move(GTK_WINDOW(m_window), m_appearance.position.x + origin.x,
                    m_appearance.position.y + origin.y);
    gtk_widget_show_all(m_box);

    DispatchScope scope(*this);
    EventData none;
    // m_window is null once closeNative or onDestroyed has run, which the check below relies on
    // when a handler of the created event closes the window.
    sendEvent(kEventWindowCreated, &none, false);
    // The desktop applies size limits while the user resizes: they are asked
    // for once the window exists (and again when it is first shown).
    if (m_window)
        applySizeLimits();
    return true;
}

// The toplevel with its decorations, level, transparency and owner.
void WindowImpl::createNativeWindow(eWindowClass windowClass)
{
    // The window class picks the type hint: panels and overlays become utility windows, dialogs
    // become dialogs, and any other class keeps GTK's default.
    DETAIL::WindowAppearance const& a = m_appearance;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    if (windowClass == kWindowClassPanel || windowClass == kWindowClassOverlay)
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    else if (windowClass == kWindowClassDialog)
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_title(window, a.hasTitle ? a.title : "");
    // A window that is undecorated, or decorated but untitled, loses the whole frame.
    if (!a.decorated || !a.titled)
        gtk_window_set_decorated(window, FALSE);
    gtk_window_set_deletable(window, a.closable);
    gtk_window_set_resizable(window, a.resizable);
    if (a.nonActivating)
        gtk_window_set_focus_on_map(window, FALSE);
    // Only appearance levels of 3 or more keep the window above others.
    if (a.level >= 3)
        gtk_window_set_keep_above(window, TRUE);
    // A transparent window takes the screen's RGBA visual when there is one and paints its own
    // background; marking the owner as alpha blending makes onDraw clear each frame to full
    // transparency.
    if (a.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window)))
            gtk_widget_set_visual(m_window, visual);
        gtk_widget_set_app_paintable(m_window, TRUE);
        getOwner()->setAlphaBlending(true);
    }
    // A parent with a native handle becomes the transient parent, which getOSHandle supplies as
    // its GtkWindow.
    if (a.parent && a.parent->getOSHandle())
        gtk_window_set_transient_for(window, GTK_WINDOW(a.parent->getOSHandle()));
}

// A vertical box holding the menu bar (added by setMenu) above the drawing
// area that shows the content at its content size.
void WindowImpl::createContent()
{
    GtkWindow* window = GTK_WINDOW(m_window);
    // The accelerator group is also handed to the menu view in setMenu, so menu shortcuts work in
    // this window.
    m_accelGroup = gtk_accel_group_new();
    gtk_window_add_accel_group(window, m_accelGroup);
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(m_window), m_box);

    m_area = gtk_drawing_area_new();
    // The area takes the keyboard focus, which onButton and setKeyFocus grab for it.
    gtk_widget_set_can_focus(m_area, TRUE);
    gtk_widget_add_events(m_area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                      GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                      GDK_FOCUS_CHANGE_MASK);
    // The size request holds the window at the content size until onSizeAllocate releases it for
    // resizable windows.
    gtk_widget_set_size_request(m_area, m_appearance.contentSize.x, m_appearance.contentSize.y);
    // Packed at the end, so the menu bar packed at the start in setMenu sits above it.
    gtk_box_pack_end(GTK_BOX(m_box), m_area, TRUE, TRUE, 0);
    // Seeds the last size so that the first allocation at the content size sends no resize event.
    m_lastSize = m_appearance.contentSize;
    // The scale the window is told until it is realized (the first monitor's).
    m_lastScale = gtk_widget_get_scale_factor(m_area);
}

// Composed text arrives through an input method context.
void WindowImpl::connectInputMethod()
{
    // The multicontext lets GTK pick the active input method; commit delivers finished text and
    // preedit-changed delivers text still being composed.
    m_im = gtk_im_multicontext_new();
    connect(
        m_im, "commit",
        +[](GtkIMContext*, char* text, gpointer d) { callGuarded([=] { self(d)->onCommit(text); }); }, this);
    connect(
        m_im, "preedit-changed",
        +[](GtkIMContext*, gpointer d) { callGuarded([=] { self(d)->onPreeditChanged(); }); }, this);
}

void WindowImpl::connectWindowSignals()
{
    // For event signals, TRUE stops GTK's own handling; delete-event and the key events default to
    // TRUE, while configure and window-state default to FALSE so GTK keeps processing them.
    connect(
        m_window, "delete-event",
        +[](GtkWidget*, GdkEvent*, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onDelete(); });
        },
        this);
    connect(
        m_window, "destroy", +[](GtkWidget*, gpointer d) { callGuarded([=] { self(d)->onDestroyed(); }); },
        this);
    // Both presses and releases reach onKey, which tells them apart by the event type.
    connect(
        m_window, "key-press-event",
        +[](GtkWidget*, GdkEventKey* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onKey(e); });
        },
        this);
    connect(
        m_window, "key-release-event",
        +[](GtkWidget*, GdkEventKey* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onKey(e); });
        },
        this);
    connect(
        m_window, "configure-event",
        +[](GtkWidget*, GdkEventConfigure* e, gpointer d) {
            return callGuarded(gboolean(FALSE), [=] { return self(d)->onConfigure(e); });
        },
        this);
    connect(
        m_window, "window-state-event",
        +[](GtkWidget*, GdkEventWindowState* e, gpointer d) {
            return callGuarded(gboolean(FALSE), [=] { return self(d)->onWindowState(e); });
        },
        this);
    connect(
        m_window, "notify::is-active",
        +[](GObject*, GParamSpec*, gpointer d) { callGuarded([=] { self(d)->onActiveChanged(); }); }, this);
}

void WindowImpl::connectAreaSignals()
{
    // Button presses and releases share onButton, and entering and leaving share onCrossing, which
    // returns FALSE so the crossing still propagates.
    connect(
        m_area, "draw",
        +[](GtkWidget*, cairo_t* cr, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onDraw(cr); });
        },
        this);
    connect(
        m_area, "button-press-event",
        +[](GtkWidget*, GdkEventButton* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onButton(e); });
        },
        this);
    connect(
        m_area, "button-release-event",
        +[](GtkWidget*, GdkEventButton* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onButton(e); });
        },
        this);
    connect(
        m_area, "motion-notify-event",
        +[](GtkWidget*, GdkEventMotion* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onMotion(e); });
        },
        this);
    connect(
        m_area, "enter-notify-event",
        +[](GtkWidget*, GdkEventCrossing* e, gpointer d) {
            return callGuarded(gboolean(FALSE), [=] { return self(d)->onCrossing(e); });
        },
        this);
    connect(
        m_area, "leave-notify-event",
        +[](GtkWidget*, GdkEventCrossing* e, gpointer d) {
            return callGuarded(gboolean(FALSE), [=] { return self(d)->onCrossing(e); });
        },
        this);
    connect(
        m_area, "scroll-event",
        +[](GtkWidget*, GdkEventScroll* e, gpointer d) {
            return callGuarded(gboolean(TRUE), [=] { return self(d)->onScroll(e); });
        },
        this);
    connect(
        m_area, "size-allocate",
        +[](GtkWidget*, GtkAllocation* r, gpointer d) { callGuarded([=] { self(d)->onSizeAllocate(r); }); },
        this);
    // The scale-factor notification fires when the area moves to a monitor with another scale.
    connect(
        m_area, "notify::scale-factor",
        +[](GObject*, GParamSpec*, gpointer d) { callGuarded([=] { self(d)->onScaleChanged(); }); }, this);
    connect(
        m_area, "realize", +[](GtkWidget*, gpointer d) { callGuarded([=] { self(d)->onRealize(); }); }, this);
}

// --- destruction -------------------------------------------------------------------

void WindowImpl::disconnect()
{
    // Removes every handler whose data is this window; the null checks skip widgets already
    // dropped, and a second call finds nothing to remove.
    if (m_window)
        g_signal_handlers_disconnect_by_data(m_window, this);
    if (m_area)
        g_signal_handlers_disconnect_by_data(m_area, this);
    if (m_im)
        g_signal_handlers_disconnect_by_data(m_im, this);
}

// m_closing makes the destroyed event go out only once, even when closeNative and GTK's destroy
// signal both arrive. Disconnecting here keeps the coming gtk_widget_destroy from calling back
// into onDestroyed.
bool WindowImpl::startClosing()
{
    if (m_closing)
        return false;
    m_closing = true;
    EventData none;
    sendEvent(kEventWindowDestroyed, &none, false);
    disconnect();
    m_menuView.reset();
    return true;
}

void WindowImpl::closeNative()
{
    if (!startClosing())
        return;
    // The input method is detached from the GdkWindow that is about to disappear.
    if (m_im)
        gtk_im_context_set_client_window(m_im, nullptr);
    GtkWidget* window = m_window;
    // The members are cleared before the destroy call, so no code reached during destruction sees
    // the dying widgets; the local keeps the pointer needed for the call.
    m_window = m_box = m_area = nullptr;
    gtk_widget_destroy(window);
    onViewDestroyed(); // deletes this
}

void WindowImpl::destroy()
{
    closeNative();
}

void WindowImpl::onDestroyed()
{
    DispatchScope scope(*this);
    // The native window went away without us (the display closed, or
    // somebody destroyed it).
    if (!startClosing())
        return;
    // GTK is already destroying the widgets, so only the pointers are dropped.
    m_window = m_box = m_area = nullptr;
    onViewDestroyed();
}

gboolean WindowImpl::onDelete()
{
    DispatchScope scope(*this);
    // askCloseRequest may close the window itself, which sets m_closing; in that case nothing more
    // is done.
    bool const allow = askCloseRequest();
    if (m_closing)
        return TRUE;
    if (allow)
        closeNative();
    return TRUE; // we close it ourselves, or not at all
}

void WindowImpl::performClose()
{
    // Goes through the same path as the title bar's close button, and only for closable windows.
    if (m_appearance.closable)
        onDelete();
}

// --- state -----------------------------------------------------------------------

bool WindowImpl::updateOffscreenPicture(Picture const&)
{
    return false; // the window paints in its draw handler
}

bool WindowImpl::isVisible() const
{
    // A minimized window counts as not visible even while its widget is mapped.
    return m_window && gtk_widget_get_visible(m_window) && !m_minimized;
}

void WindowImpl::setTitle(char const* utf8)
{
    if (m_window)
        gtk_window_set_title(GTK_WINDOW(m_window), utf8 ? utf8 : "");
}

void WindowImpl::setMenu(HMenuBar const& bar)
{
    // Without the box, before createContent or after closing, there is nowhere to put a bar.
    if (!m_box)
        return;
    m_menuView.reset();
    // A menu bar without a platform menu just removes the current bar.
    if (!bar.getPlatformMenu())
        return;
    m_menuView = std::make_unique<MenuShellView>(*bar.getPlatformMenu(), true, m_accelGroup);
    // Packing at the start and then moving to index 0 keeps the bar above the drawing area;
    // nonContentSize counts its height from then on.
    gtk_box_pack_start(GTK_BOX(m_box), m_menuView->getWidget(), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(m_box), m_menuView->getWidget(), 0);
}

void WindowImpl::setWindowIcon(AppModule*, int)
{
    // The program supplies no icon resources; the desktop shows its default.
}

void WindowImpl::applyCursor()
{
    // Before realization the area has no GdkWindow; onRealize calls this again once it does.
    if (!m_area)
        return;
    GdkWindow* gdkWindow = gtk_widget_get_window(m_area);
    if (!gdkWindow)
        return;
    void* cursor = m_binding.getBusyCursor();
    // The busy cursor wins, then the blank cursor during relative mouse movement, then the cursor
    // set by setCursor, then the binding's system cursor; a null cursor makes the GdkWindow use
    // its parent's cursor.
    if (!cursor)
        cursor = m_relative && m_blankCursor ? m_blankCursor : (m_cursor ? m_cursor : m_binding.getSystemCursor());
    gdk_window_set_cursor(gdkWindow, cursor ? GDK_CURSOR(cursor) : nullptr);
}

void WindowImpl::setCursor(void* platformCursor)
{
    m_cursor = platformCursor;
    applyCursor();
}

void WindowImpl::resetCursor()
{
    m_cursor = nullptr;
    applyCursor();
}

void WindowImpl::show(bool show)
{
    if (!m_window)
        return;
    if (show) {
        // Deiconifying first lets showing a minimized window restore it as well.
        if (m_minimized)
            gtk_window_deiconify(GTK_WINDOW(m_window));
        gtk_widget_show(m_window);
    } else {
        gtk_widget_hide(m_window);
    }
}

void WindowImpl::activate()
{
    if (m_window)
        gtk_window_present(GTK_WINDOW(m_window));
}

void WindowImpl::minimize()
{
    if (m_window)
        gtk_window_iconify(GTK_WINDOW(m_window));
}

void WindowImpl::normalSize()
{
    // Only undoes minimizing; a window that is not minimized is left as it is.
    if (m_window && m_minimized)
        gtk_window_deiconify(GTK_WINDOW(m_window));
}

void WindowImpl::invalidate()
{
    if (m_area)
        gtk_widget_queue_draw(m_area);
}

void WindowImpl::invalidateRect(GP::Rect const& rect)
{
    // Empty rectangles are ignored; the rectangle is in the area's own coordinates.
    if (m_area && !rect.isEmpty())
        gtk_widget_queue_draw_area(m_area, rect.left, rect.top, rect.width(), rect.height());
}

void WindowImpl::update()
{
    // GTK paints marked areas at the next frame of its frame clock.
}

float WindowImpl::getBackingScaleFactor() const
{
    // Reports 1 unless high resolution is enabled; with it, an area on a monitor with scale 2
    // reports 2.0.
    if (!Lib::s_bHighResolution || !m_area)
        return 1.0f;
    return float(gtk_widget_get_scale_factor(m_area));
}

void WindowImpl::setModified(bool)
{
    // Linux desktops have no document-edited mark on windows.
}

void WindowImpl::textInputResetMarkedRange()
{
    if (m_im)
        gtk_im_context_reset(m_im);
}

void WindowImpl::discardComposition()
{
    textInputResetMarkedRange();
}

void WindowImpl::hideApplication(bool others)
{
    if (others)
        m_binding.hideOtherApplications();
    else
        m_binding.hideApplication();
}

void WindowImpl::setFullScreenMode(GP::Point const&)
{
    // The requested size is not used. m_fullScreen only changes when the desktop's window-state
    // event confirms it, so a second call before then asks again.
    if (m_window && m_appearance.fullScreenCapable && !m_fullScreen)
        gtk_window_fullscreen(GTK_WINDOW(m_window));
}

void WindowImpl::resetFullScreenMode()
{
    if (m_window && m_fullScreen)
        gtk_window_unfullscreen(GTK_WINDOW(m_window));
}

// Moves the keyboard focus inside the window to the content area only: the
// toolkit calls this on every focus change, also before the window is shown
// and while another program is in front, so it must neither map, raise nor
// activate the window (gtk_window_present would do all three).
void WindowImpl::setKeyFocus()
{
    if (m_area)
        gtk_widget_grab_focus(m_area);
}

bool WindowImpl::releaseKeyFocus()
{
    // Clears the focus widget of the window, and reports success in every case.
    if (m_window)
        gtk_window_set_focus(GTK_WINDOW(m_window), nullptr);
    return true;
}

void WindowImpl::startRelativeMouseMove()
{
    m_relative = true;
    // Clearing this makes the first motion after the switch report a zero delta instead of a jump
    // measured from an old position.
    m_haveLastRoot = false;
    // The blank cursor is made once, on the first relative move, and released in the destructor.
    if (!m_blankCursor && m_area)
        m_blankCursor = gdk_cursor_new_for_display(gtk_widget_get_display(m_area), GDK_BLANK_CURSOR);
    m_input.setRelativeMode(true);
    applyCursor();
}

void WindowImpl::stopRelativeMouseMove()
{
    m_relative = false;
    m_input.setRelativeMode(false);
    applyCursor();
}

// --- geometry ----------------------------------------------------------------------

GdkDisplay* WindowImpl::display() const
{
    // Before the window exists, and after it is dropped, the default display is used.
    return m_window ? gtk_widget_get_display(m_window) : gdk_display_get_default();
}

GP::Point WindowImpl::desktopOrigin() const
{
    // All coordinates this class reports are GDK root coordinates minus this origin.
    return primaryScreenOrigin(display());
}

GP::Rect WindowImpl::contentRect() const
{
    GP::Point const origin = desktopOrigin();
    // Once realized, the content rectangle comes from the area's GdkWindow origin and its
    // allocation.
    if (m_area && gtk_widget_get_realized(m_area)) {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_area), &x, &y);
        GtkAllocation alloc;
        gtk_widget_get_allocation(m_area, &alloc);
        return GP::Rect::fromPosSize(GP::Point(x, y) - origin, GP::Point(alloc.width, alloc.height));
    }
    // Before that it is estimated from the frame below the menu bar and the area's size request: a
    // frame at (100, 50), a 30-pixel menu bar and a 640 by 480 request give a content rectangle at
    // (100, 80) sized 640 by 480.
    GP::Rect frame = frameRect();
    int w = 0, h = 0;
    if (m_area)
        gtk_widget_get_size_request(m_area, &w, &h);
    GP::Point const extra = nonContentSize();
    return GP::Rect::fromPosSize(frame.topLeft() + GP::Point(0, extra.y), GP::Point(w, h));
}

GP::Rect WindowImpl::frameRect() const
{
    if (!m_window)
        return {};
    GP::Point const origin = desktopOrigin();
    GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
    // Frame extents include the decorations drawn by the window manager.
    if (gdkWindow && gtk_widget_get_realized(m_window)) {
        GdkRectangle r;
        gdk_window_get_frame_extents(gdkWindow, &r);
        return GP::Rect::fromPosSize(GP::Point(r.x, r.y) - origin, GP::Point(r.width, r.height));
    }
    // Before realization the frame is the requested position and the area request plus the menu
    // bar, so any decorations are not counted.
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(m_window), &x, &y);
    int aw = 0, ah = 0;
    if (m_area)
        gtk_widget_get_size_request(m_area, &aw, &ah);
    GP::Point const extra = nonContentSize();
    w = aw + extra.x;
    h = ah + extra.y;
    return GP::Rect::fromPosSize(GP::Point(x, y) - origin, GP::Point(w, h));
}

// What the window adds to the content inside its client area (the menu bar).
GP::Point WindowImpl::nonContentSize() const
{
    // Only the menu bar adds to the content, and only vertically: its allocated height once
    // realized, its natural height before.
    if (!m_menuView)
        return {};
    GtkWidget* bar = m_menuView->getWidget();
    if (gtk_widget_get_realized(bar)) {
        GtkAllocation alloc;
        gtk_widget_get_allocation(bar, &alloc);
        return GP::Point(0, alloc.height);
    }
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(bar, &minimum, &natural);
    return GP::Point(0, natural);
}

void WindowImpl::getRect(GP::Rect& rect, bool client) const
{
    rect = client ? contentRect() : frameRect();
}

void WindowImpl::setRect(GP::Rect const& rect, bool client)
{
    if (!m_window)
        return;
    GP::Rect const content = contentRect();
    GP::Rect const frame = frameRect();
    GP::Point size = rect.size();
    // A frame size becomes a content size by removing the frame's extra: with a frame of 800 by
    // 630 around content of 800 by 600, a requested frame of 1000 by 730 gives content of 1000 by
    // 700. Both sides are then kept at 1 or more.
    if (!client)
        size -= frame.size() - content.size();
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    if (size != content.size()) {
        // Fixed-size windows, and resizable ones whose request has not been released yet, get the
        // new size through the area's size request; resizable windows are also resized as a whole,
        // with the menu bar height added.
        if (!m_appearance.resizable || !m_sizeRequestReleased) {
            gtk_widget_set_size_request(m_area, size.x, size.y);
        }
        if (m_appearance.resizable) {
            GP::Point const extra = nonContentSize();
            gtk_window_resize(GTK_WINDOW(m_window), size.x + extra.x, size.y + extra.y);
        }
    }
    // A content position becomes a frame position by taking off the content's offset inside the
    // frame; the window is moved only when that position changes.
    GP::Point framePosition = rect.topLeft();
    if (client)
        framePosition -= content.topLeft() - frame.topLeft();
    if (framePosition != frame.topLeft()) {
        GP::Point const origin = desktopOrigin();
        gtk_window_move(GTK_WINDOW(m_window), framePosition.x + origin.x, framePosition.y + origin.y);
    }
}

// Window-relative points are offset by the content's top-left, in the same primary-screen-relative
// coordinates.
void WindowImpl::toScreen(GP::Point& point) const
{
    point += contentRect().topLeft();
}

void WindowImpl::toScreen(GP::Rect& rect) const
{
    GP::Point const offset = contentRect().topLeft();
    rect.moveBy(offset.x, offset.y);
}

void WindowImpl::fromScreen(GP::Point& point) const
{
    point -= contentRect().topLeft();
}

void WindowImpl::getState(WindowState& state)
{
    // showState is 2 when minimized, 1 when visible and 0 otherwise; kind is 5 for panels, 4 for
    // appearance level 3 and 3 for the rest.
    state.showState = m_minimized ? 2 : (isVisible() ? 1 : 0);
    state.position = frameRect().topLeft();
    state.size = contentRect().size();
    state.kind = m_windowClass == kWindowClassPanel ? 5 : (m_appearance.level == 3 ? 4 : 3);
}

void WindowImpl::applySizeLimits()
{
    // Fixed-size windows take no limits.
    if (!m_window || !m_appearance.resizable)
        return;
    SizeLimitsEventData limits;
    // When no one handles the limits event, the previous limits stay in force.
    if (!sendEvent(kEventWindowSizeLimits, &limits, false))
        return;
    // Minimums are at least 1 and fall back to 1; a maximum of 0 stands for none.
    m_minWidth = (limits.flags & SizeLimitsEventData::kMinimumValid) ? std::max(limits.minWidth, 1) : 1;
    m_minHeight = (limits.flags & SizeLimitsEventData::kMinimumValid) ? std::max(limits.minHeight, 1) : 1;
    m_maxWidth = (limits.flags & SizeLimitsEventData::kMaximumValid) ? limits.maxWidth : 0;
    m_maxHeight = (limits.flags & SizeLimitsEventData::kMaximumValid) ? limits.maxHeight : 0;
    // The minimum reaches GTK through the area's size request, but only once that request no
    // longer has to hold the initial content size.
    if (m_sizeRequestReleased)
        gtk_widget_set_size_request(m_area, m_minWidth, m_minHeight);
    // A maximum is set only when both sides have one; each side is raised to its minimum if
    // smaller, and the menu bar height is added because the hints cover the whole window. A
    // minimum of 200 by 100, a maximum of 150 by 400 and a 30-pixel bar give hints of 200 by 430.
    if (m_maxWidth > 0 && m_maxHeight > 0) {
        GP::Point const extra = nonContentSize();
        GdkGeometry hints{};
        hints.max_width = std::max(m_maxWidth, m_minWidth) + extra.x;
        hints.max_height = std::max(m_maxHeight, m_minHeight) + extra.y;
        gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &hints, GDK_HINT_MAX_SIZE);
    }
}

// --- GTK callbacks ------------------------------------------------------------------

gboolean WindowImpl::onDraw(cairo_t* cr)
{
    DispatchScope scope(*this);
    if (!getOwner())
        return FALSE;
    // The SOURCE operator replaces what was there with full transparency instead of blending over
    // it; save and restore keep that operator out of the painting that follows.
    if (getOwner()->hasAlphaBlending()) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Every paint shares the window's m_surface through the device context, at the current backing
    // scale.
    DeviceContextImpl context(cr, getBackingScaleFactor(), m_surface);
    PaintEventData data;
    data.deviceContext = &context;
    sendEvent(kEventWindowPaint, &data, false);
    return TRUE;
}

void WindowImpl::onSizeAllocate(GtkAllocation* allocation)
{
    DispatchScope scope(*this);
    GP::Point const size(allocation->width, allocation->height);
    // This happens only once, for a resizable window that is mapped.
    if (!m_sizeRequestReleased && m_appearance.resizable && gtk_widget_get_mapped(m_window)) {
        // The content size was asked for through the size request; from now
        // on the user may make the window smaller. Released outside of the
        // allocation pass.
        m_sizeRequestReleased = true;
        // The window may be deleted before the posted task runs; m_alive expires with it, and
        // m_area is null once the window has closed.
        std::weak_ptr<bool> alive = m_alive;
        m_binding.getLoop().post([this, alive] {
            if (alive.expired() || !m_area)
                return;
            gtk_widget_set_size_request(m_area, m_minWidth, m_minHeight);
            applySizeLimits();
        });
    }
    // Only real size changes become resize events.
    if (size == m_lastSize)
        return;
    m_lastSize = size;
    EventData none;
    sendEvent(kEventWindowResized, &none, false);
}

gboolean WindowImpl::onConfigure(GdkEventConfigure*)
{
    DispatchScope scope(*this);
    // The sentinel -100000 marks that no position has been seen; the first configure only records
    // the position, and later ones send a move event when it changed.
    GP::Point const position = frameRect().topLeft();
    if (position != m_lastFramePosition) {
        bool const first = m_lastFramePosition.x == -100000;
        m_lastFramePosition = position;
        if (!first) {
            EventData none;
            sendEvent(kEventWindowMoved, &none, false);
        }
    }
    // FALSE lets GTK's own configure handling run.
    return FALSE;
}

gboolean WindowImpl::onWindowState(GdkEventWindowState* event)
{
    DispatchScope scope(*this);
    // isVisible, show, normalSize and the fullscreen calls read these flags.
    m_minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    m_fullScreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

void WindowImpl::onActiveChanged()
{
    DispatchScope scope(*this);
    bool const active = m_window && gtk_window_is_active(GTK_WINDOW(m_window));
    // The notification can repeat without a change; only real transitions are handled.
    if (active == m_active)
        return;
    m_active = active;
    EventData none;
    if (active) {
        gtk_im_context_focus_in(m_im);
        sendEvent(kEventWindowActivated, &none, false);
        sendEvent(kEventWindowBecomeKey, &none, false);
    } else {
        gtk_im_context_focus_out(m_im);
        // Held keys are forgotten, so a key still down when focus left is not reported later as a
        // repeat.
        m_pressedKeys.clear();
        sendEvent(kEventWindowKeyFocusLost, &none, false);
        sendEvent(kEventWindowResignKey, &none, false);
        sendEvent(kEventWindowDeactivated, &none, false);
    }
    // The binding hears about the change after the window's own events.
    m_binding.windowActivationChanged();
}

void WindowImpl::onScaleChanged()
{
    DispatchScope scope(*this);
    int const scale = gtk_widget_get_scale_factor(m_area);
    if (scale == m_lastScale)
        return;
    m_lastScale = scale;
    // The event needs high resolution enabled and a live window; the repaint at the new scale
    // happens in every case.
    if (Lib::s_bHighResolution && m_window) {
        BackingScaleEventData data;
        data.scale = float(scale);
        sendEvent(kEventWindowBackingScaleChanged, &data, false);
    }
    invalidate();
}

void WindowImpl::onRealize()
{
    // The input method can only be given the area's GdkWindow once it exists, which is from
    // realization on.
    gtk_im_context_set_client_window(m_im, gtk_widget_get_window(m_area));
    // Before realization the scale is the first monitor's; the window may
    // have been realized on another one.
    onScaleChanged();
    applyCursor();
}

// --- input ---------------------------------------------------------------------------

std::uint32_t WindowImpl::modifiersOf(guint state) const
{
    return modifiersFromGdk(display(), state);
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
    // Returns whether the input method consumed the key.
    if (!m_im || !key.native)
        return false;
    if (TextInputBase* target = getTextInputTarget()) {
        // Places the input method's candidate window at the rectangle of the target's selected
        // range.
        GP::Rect const r = target->getRectForRange(target->getSelectedRange());
        GdkRectangle area{r.left, r.top, r.width(), r.height()};
        gtk_im_context_set_cursor_location(m_im, &area);
    }
    auto* event = static_cast<GdkEventKey*>(const_cast<void*>(key.native));
    return gtk_im_context_filter_keypress(m_im, event);
}

bool WindowImpl::performKeyEquivalent(DETAIL::NativeKeyEvent const& key)
{
    if (!m_window || !key.native)
        return false;
    auto* event = static_cast<GdkEventKey*>(const_cast<void*>(key.native));
    // Lets GTK run mnemonics and accelerators, including those of the menu bar registered in
    // m_accelGroup.
    return gtk_window_activate_key(GTK_WINDOW(m_window), event);
}

gboolean WindowImpl::onKey(GdkEventKey* event)
{
    DispatchScope scope(*this);
    bool const press = event->type == GDK_KEY_PRESS;
    GdkDisplay* display = gtk_widget_get_display(m_window);
    if (event->is_modifier) {
        // A modifier key: the modifiers after the change, then GTK's own
        // handling.
        m_input.flagsChanged(modifiersFromGdk(display, modifierStateAfter(event)),
                             virtualKeyOf(event->hardware_keycode));
        return FALSE;
    }
    DETAIL::NativeKeyEvent key = nativeKeyEvent(display, event);
    if (press) {
        // A press whose hardware keycode is already in the set is a repeat: holding a key sends
        // several presses, the first inserts the code and each later one fails to insert.
        key.repeat = !m_pressedKeys.insert(event->hardware_keycode).second;
        return m_input.keyDown(key);
    }
    m_pressedKeys.erase(event->hardware_keycode);
    // Releases are also shown to the input method, whose verdict is not used here.
    gtk_im_context_filter_keypress(m_im, event);
    return m_input.keyUp(key);
}

gboolean WindowImpl::onButton(GdkEventButton* event)
{
    DispatchScope scope(*this);
    // A double click arrives as two presses plus GDK's extra 2BUTTON_PRESS:
    // clicks are counted here, the extra events are dropped.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return TRUE;
    // GDK button 1 maps to 0, 3 to 1, 2 to 2 and any other button to 10.
    int const platformButton = event->button == 1 ? 0 : event->button == 3 ? 1 : event->button == 2 ? 2 : 10;
    GP::Point const position(int(event->x), int(event->y));
    std::uint32_t const modifiers = modifiersOf(event->state);
    if (event->type == GDK_BUTTON_RELEASE)
        return m_input.mouseButton(platformButton, false, position, modifiers, 0);
    if (!gtk_widget_has_focus(m_area))
        gtk_widget_grab_focus(m_area);
    // The defaults, 400 and 5, stay when the settings do not supply the values; a negative time is
    // clamped to 0 before it is made unsigned.
    gint time = 400, distance = 5;
    g_object_get(gtk_widget_get_settings(m_area), "gtk-double-click-time", &time, "gtk-double-click-distance",
                 &distance, nullptr);
    int const clicks =
        m_clicks.press(int(event->button), event->time, position, std::uint32_t(std::max(time, 0)), distance);
    return m_input.mouseButton(platformButton, true, position, modifiers, clicks);
}

gboolean WindowImpl::onMotion(GdkEventMotion* event)
{
    DispatchScope scope(*this);
    // Deltas come from root coordinates, so they do not depend on where the area is; the first
    // motion after a reset reports zero.
    double dx = 0, dy = 0;
    if (m_haveLastRoot) {
        dx = event->x_root - m_lastRootX;
        dy = event->y_root - m_lastRootY;
    }
    m_lastRootX = event->x_root;
    m_lastRootY = event->y_root;
    m_haveLastRoot = true;
    // Dragging means that any of buttons 1 to 3 is held.
    bool const dragging = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
    return m_input.mouseMoved(GP::Point(int(event->x), int(event->y)), modifiersOf(event->state), dragging,
                              dx, dy);
}

gboolean WindowImpl::onCrossing(GdkEventCrossing* event)
{
    DispatchScope scope(*this);
    // Crossings caused by a child window are not a crossing of the area itself.
    if (event->detail == GDK_NOTIFY_INFERIOR)
        return FALSE;
    GP::Point const position(int(event->x), int(event->y));
    std::uint32_t const modifiers = modifiersOf(event->state);
    bool const enter = event->type == GDK_ENTER_NOTIFY;
    // Grabs (menus opening, a button held while leaving) report crossings
    // again: each side is reported once.
    if (enter && !m_inside) {
        m_inside = true;
        m_input.mouseEntered(position, modifiers);
    } else if (!enter && m_inside) {
        m_inside = false;
        m_input.mouseExited(position, modifiers);
    }
    return FALSE;
}

gboolean WindowImpl::onScroll(GdkEventScroll* event)
{
    DispatchScope scope(*this);
    double dx = 0, dy = 0;
    // Discrete scroll steps count as one line each, with up and left positive.
    switch (event->direction) {
    case GDK_SCROLL_UP:
        dy = 1;
        break;
    case GDK_SCROLL_DOWN:
        dy = -1;
        break;
    case GDK_SCROLL_LEFT:
        dx = 1;
        break;
    case GDK_SCROLL_RIGHT:
        dx = -1;
        break;
    case GDK_SCROLL_SMOOTH: {
        // GDK counts wheel notches (down and right positive); the reference
        // desktop's line deltas are positive for up and left.
        double gx = 0, gy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &gx, &gy);
        // A smooth delta of 1.5 downward becomes dy of -1.5.
        dx = -gx;
        dy = -gy;
        break;
    }
    }
    m_input.scrollWheel(dx, dy, false, GP::Point(int(event->x), int(event->y)), modifiersOf(event->state));
    return TRUE;
}

void WindowImpl::onCommit(char const* text)
{
    DispatchScope scope(*this);
    // Null commit text is passed on as an empty string.
    m_input.insertText(text ? text : "");
}

void WindowImpl::onPreeditChanged()
{
    DispatchScope scope(*this);
    gchar* text = nullptr;
    gint cursor = 0;
    gtk_im_context_get_preedit_string(m_im, &text, nullptr, &cursor);
    // The caret counts UTF-16 units; GTK counts characters.
    int units = 0;
    int chars = 0;
    // The loop also stops at the end of the text if the cursor lies past it. For the preedit text
    // a, an emoji, b with the cursor at 2, a adds 1 and the emoji, above 0xFFFF, adds 2, giving 3
    // units.
    for (char const* p = text; p && *p && chars < cursor; p = g_utf8_next_char(p), ++chars)
        units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    m_input.setMarkedText(text ? text : "", units, 0);
    // The preedit string belongs to the caller and is released here.
    g_free(text);
}

} // namespace BV::UIA::GTK
