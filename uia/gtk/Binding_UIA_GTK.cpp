/*
 * Connects the UIA platform layer to GTK and GDK. Binding registers itself as the platform binding
 * while it exists. It creates window implementations and a GLib-driven master timer, and maps
 * platform cursors to theme names with X cursor-font fallbacks. It reports monitors with the
 * primary first, and follows screen changes and logind's sleep signal on the system bus, whose
 * connection is obtained asynchronously. While any window tracks the mouse globally, every GDK
 * event passes through dispatchEvent instead of going straight to GTK. GLib callbacks run their
 * work through callGuarded, and callbackFailed hands their exceptions to the loop.
 */
#include "UIA/GTK/Binding.h"

#include "Callback_UIA_GTK.h"
#include "Input_UIA_GTK.h"
#include "UIA/Application.h"
#include "UIA/ApplicationDelegate.h"
#include "UIA/EventTimerManager.h"
#include "Window_UIA_GTK.h"

#include <algorithm>
#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace BV::UIA::GTK {

namespace {

// The master timer: a one-shot GLib timeout, re-armed before each tick runs,
// so that a slow tick causes no burst of catch-up ticks.
class TimerBridge : public AbstractEventTimerManagerOsBridge
{
public:
    // Removes a pending source so that fire never runs with a dangling this.
    ~TimerBridge() override { deinstall(); }

    // A second install while a source is pending is ignored. Intervals below 1 ms, 0 included,
    // become 1 ms.
    void install(int milliseconds) override
    {
        if (m_source)
            return;
        m_interval = guint(std::max(milliseconds, 1));
        m_source = g_timeout_add(m_interval, &TimerBridge::fire, this);
    }
    void deinstall() override
    {
        if (m_source)
            g_source_remove(m_source);
        m_source = 0;
    }

private:
    static gboolean fire(gpointer data)
    {
        auto* self = static_cast<TimerBridge*>(data);
        // The next source is armed before the subscribers run. A deinstall from inside a tick
        // therefore removes this new source, and returning G_SOURCE_REMOVE ends the current one.
        self->m_source = g_timeout_add(self->m_interval, &TimerBridge::fire, self);
        callGuarded([self] { self->notifySubscribers(); });
        return G_SOURCE_REMOVE;
    }

    guint m_source = 0;
    guint m_interval = 40;
};

// Names for gdk_cursor_new_from_name. Any value not listed falls back to "default".
char const* cursorName(DETAIL::ePlatformCursor cursor)
{
    switch (cursor) {
    case DETAIL::kCursorArrow:
        return "default";
    case DETAIL::kCursorCrosshair:
        return "crosshair";
    case DETAIL::kCursorOpenHand:
        return "grab";
    case DETAIL::kCursorIBeam:
        return "text";
    case DETAIL::kCursorNotAllowed:
        return "not-allowed";
    case DETAIL::kCursorResizeUpDown:
        return "ns-resize";
    case DETAIL::kCursorResizeLeftRight:
        return "ew-resize";
    case DETAIL::kCursorResizeUp:
        return "n-resize";
    case DETAIL::kCursorInvisible:
        return "none";
    case DETAIL::kCursorPointingHand:
        return "pointer";
    case DETAIL::kCursorClosedHand:
        return "grabbing";
    case DETAIL::kCursorDragCopy:
        return "copy";
    case DETAIL::kCursorDragLink:
        return "alias";
    case DETAIL::kCursorBusy:
        return "wait";
    }
    return "default";
}

// The classic X cursor font's shape where a theme lacks the named cursor.
GdkCursorType fallbackCursor(DETAIL::ePlatformCursor cursor)
{
    switch (cursor) {
    case DETAIL::kCursorCrosshair:
        return GDK_CROSSHAIR;
    case DETAIL::kCursorOpenHand:
    case DETAIL::kCursorClosedHand:
        return GDK_FLEUR;
    case DETAIL::kCursorIBeam:
        return GDK_XTERM;
    case DETAIL::kCursorNotAllowed:
        return GDK_X_CURSOR;
    case DETAIL::kCursorResizeUpDown:
        return GDK_SB_V_DOUBLE_ARROW;
    case DETAIL::kCursorResizeLeftRight:
        return GDK_SB_H_DOUBLE_ARROW;
    case DETAIL::kCursorResizeUp:
        return GDK_TOP_SIDE;
    case DETAIL::kCursorInvisible:
        return GDK_BLANK_CURSOR;
    case DETAIL::kCursorPointingHand:
        return GDK_HAND2;
    case DETAIL::kCursorBusy:
        return GDK_WATCH;
    default:
        return GDK_LEFT_PTR;
    }
}

void onScreensChanged(GdkScreen*, gpointer data)
{
    callGuarded([data] { static_cast<Binding*>(data)->screensChanged(); });
}

void onPrepareForSleep(GDBusConnection*, char const*, char const*, char const*, char const*,
                       GVariant* parameters, gpointer data)
{
    // PrepareForSleep carries one boolean: true before sleep and false after waking. Payloads of
    // any other type are ignored.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean goingToSleep = FALSE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    callGuarded([data, goingToSleep] { static_cast<Binding*>(data)->powerSignal(goingToSleep); });
}

void onSystemBus(GObject*, GAsyncResult* result, gpointer data)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    // On error the connection is null. A cancellation, which unwatchPower causes, returns without
    // touching the Binding, which may be gone. Other errors still reach powerBusReady with null,
    // which ignores it.
    if (error) {
        // No system bus (containers, test sessions), or we were cancelled.
        bool const cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_error_free(error);
        if (cancelled)
            return;
    }
    static_cast<Binding*>(data)->powerBusReady(connection);
}

// Two handlers for gdk_event_handler_set: GTK's plain dispatch, and the Binding's filter used
// while windows track the mouse.
void dispatchToGtk(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

void dispatchThroughBinding(GdkEvent* event, gpointer data)
{
    callGuarded([event, data] { static_cast<Binding*>(data)->dispatchEvent(event); });
}

} // namespace

// The handler ids are kept so the destructor can disconnect them. Both screen signals lead to
// screensChanged.
Binding::Binding()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (screen) {
        m_screenHandlers[0] =
            g_signal_connect(screen, "monitors-changed", G_CALLBACK(onScreensChanged), this);
        m_screenHandlers[1] = g_signal_connect(screen, "size-changed", G_CALLBACK(onScreensChanged), this);
    }
    DETAIL::setPlatformBinding(this);
}

Binding::~Binding()
{
    // Restores plain GTK dispatch because the tracking handler's data is this Binding.
    if (!m_trackers.empty())
        gdk_event_handler_set(dispatchToGtk, nullptr, nullptr);
    unwatchPower();
    if (GdkScreen* screen = gdk_screen_get_default()) {
        for (unsigned long handler : m_screenHandlers)
            if (handler)
                g_signal_handler_disconnect(screen, handler);
    }
    // Cleared only if no other binding has replaced this one.
    if (DETAIL::getPlatformBinding() == this)
        DETAIL::setPlatformBinding(nullptr);
}

std::unique_ptr<AbstractEventTimerManagerOsBridge> Binding::createTimerBridge()
{
    return std::make_unique<TimerBridge>();
}

DETAIL::WindowImpl* Binding::createWindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone)
{
    return new WindowImpl(owner, windowClass, standalone, *this);
}

// With no main window yet, or one without an implementation, the menu is not shown anywhere.
void Binding::installMainMenu(HMenuBar const& bar)
{
    // No global menu bar on Linux desktops: the main window shows it.
    if (Application* app = Application::getApplication(); app && app->getMainWindow()) {
        if (DETAIL::WindowImpl* impl = app->getMainWindow()->getImpl())
            impl->setMenu(bar);
    }
}

// Bounds and work areas are given relative to primaryScreenOrigin, and the primary monitor is
// placed first. If that origin is (1920, 0), a monitor at (0, 0) gets bounds starting at (-1920,
// 0).
std::vector<DETAIL::PlatformScreen> Binding::getScreens()
{
    std::vector<DETAIL::PlatformScreen> screens;
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return screens;
    GP::Point const origin = primaryScreenOrigin(display);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    int const n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry, workarea;
        gdk_monitor_get_geometry(monitor, &geometry);
        gdk_monitor_get_workarea(monitor, &workarea);
        DETAIL::PlatformScreen screen;
        screen.bounds = GP::Rect::fromPosSize(GP::Point(geometry.x, geometry.y) - origin,
                                              GP::Point(geometry.width, geometry.height));
        screen.workArea = GP::Rect::fromPosSize(GP::Point(workarea.x, workarea.y) - origin,
                                                GP::Point(workarea.width, workarea.height));
        // GDK reports an integer factor, so the scale is always a whole number here.
        screen.scale = float(gdk_monitor_get_scale_factor(monitor));
        if (monitor == primary)
            screens.insert(screens.begin(), screen);
        else
            screens.push_back(screen);
    }
    return screens;
}

void Binding::setScreensChangedCallback(std::function<void()> callback)
{
    m_screensChanged = std::move(callback);
}

void Binding::screensChanged()
{
    if (m_screensChanged)
        m_screensChanged();
}

void* Binding::createStandardCursor(DETAIL::ePlatformCursor cursor)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    // An invisible cursor skips the theme and goes straight to GDK_BLANK_CURSOR. Otherwise the
    // themed name is tried first and the X cursor font second. The caller owns the result and
    // frees it with releaseCursor.
    GdkCursor* c =
        cursor == DETAIL::kCursorInvisible ? nullptr : gdk_cursor_new_from_name(display, cursorName(cursor));
    if (!c)
        c = gdk_cursor_new_for_display(display, fallbackCursor(cursor));
    return c;
}

void Binding::releaseCursor(void* cursor)
{
    if (cursor)
        g_object_unref(G_OBJECT(cursor));
}

void Binding::setSystemCursor(void* cursor)
{
    // Stored, then re-applied to every window so the change shows at once.
    m_systemCursor = cursor;
    for (WindowImpl* window : m_windows)
        window->applyCursor();
}

void Binding::setBusyCursor(void* cursor)
{
    m_busyCursor = cursor;
    for (WindowImpl* window : m_windows)
        window->applyCursor();
    // The caller is about to hold the main loop: send the change to the
    // display server now instead of at the loop's next iteration.
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_flush(display);
}

void Binding::setCursorPos(GP::Point const& position)
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    // The position is in the layer's coordinates, so the origin is added back to reach display
    // coordinates.
    GP::Point const origin = primaryScreenOrigin(display);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer)
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), position.x + origin.x,
                        position.y + origin.y);
}

char16_t Binding::translateVirtualKey(unsigned virtualKey)
{
    // The virtual key is mapped to an evdev code and then to the character the current keyboard
    // layout gives it.
    return layoutCharacter(gdk_display_get_default(), Keys::evdevFromVirtualKey(virtualKey));
}

std::uint32_t Binding::getSyncModifierKeys()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return 0;
    return modifiersFromGdk(display, gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display)));
}

// Sleep and wake come from logind's PrepareForSleep signal when a system bus
// is there; without one they never come.
void Binding::watchPower(std::function<void()> onSleep, std::function<void()> onWake)
{
    // Cancels any earlier watch first, so a second call replaces the first.
    unwatchPower();
    m_onSleep = std::move(onSleep);
    m_onWake = std::move(onWake);
    m_powerCancel = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SYSTEM, m_powerCancel, onSystemBus, this);
}

void Binding::powerBusReady(GDBusConnection* connection)
{
    // With no bus the callbacks stay stored but never fire.
    if (!connection)
        return;
    m_powerBus = connection;
    m_powerSubscription = g_dbus_connection_signal_subscribe(
        connection, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onPrepareForSleep, this, nullptr);
}

void Binding::unwatchPower()
{
    if (m_powerCancel) {
        // Cancelling the pending g_bus_get makes onSystemBus return without using this Binding.
        g_cancellable_cancel(m_powerCancel);
        g_object_unref(m_powerCancel);
        m_powerCancel = nullptr;
    }
    if (m_powerBus) {
        if (m_powerSubscription)
            g_dbus_connection_signal_unsubscribe(m_powerBus, m_powerSubscription);
        g_object_unref(m_powerBus);
        m_powerBus = nullptr;
        m_powerSubscription = 0;
    }
    m_onSleep = nullptr;
    m_onWake = nullptr;
}

void Binding::powerSignal(bool goingToSleep)
{
    if (goingToSleep && m_onSleep)
        m_onSleep();
    else if (!goingToSleep && m_onWake)
        m_onWake();
}

bool Binding::openURL(char const* url)
{
    return GTK::openURL(url);
}

void Binding::hideApplication()
{
    // Iterates over a copy because minimizing may change m_windows.
    for (WindowImpl* window : std::vector<WindowImpl*>(m_windows))
        window->minimize();
}

void Binding::windowActivationChanged()
{
    // Focus moving between our own windows passes through a moment where
    // none is active: decide once the focus has settled.
    if (m_activationCheckPending)
        return;
    m_activationCheckPending = true;
    // Only one check is queued at a time. The delegate is told only when the application-wide
    // active state actually changes.
    m_loop.post([this] {
        m_activationCheckPending = false;
        bool active = false;
        for (WindowImpl* window : m_windows)
            active = active || window->isActive();
        if (active == m_appActive)
            return;
        m_appActive = active;
        if (auto* delegate = DETAIL::ApplicationDelegate::getCurrent())
            delegate->activationChanged(active);
    });
}

void Binding::setTrackMouseGlobal(WindowImpl* window, bool track)
{
    bool const wasTracking = !m_trackers.empty();
    // The window is removed first, so it appears at most once. The GDK handler is switched only
    // when the list goes from empty to non-empty or back.
    m_trackers.erase(std::remove(m_trackers.begin(), m_trackers.end(), window), m_trackers.end());
    if (track)
        m_trackers.push_back(window);
    if (m_trackers.empty() && wasTracking)
        gdk_event_handler_set(dispatchToGtk, nullptr, nullptr);
    else if (!m_trackers.empty() && !wasTracking)
        gdk_event_handler_set(dispatchThroughBinding, this, nullptr);
}

void Binding::dispatchEvent(void* gdkEvent)
{
    auto* event = static_cast<GdkEvent*>(gdkEvent);
    GdkEventType const type = event->type;
    bool const button = type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE;
    if ((button || type == GDK_SCROLL) && event->any.window) {
        // Buttons and wheels of our other windows go to the tracking windows
        // (buttons as presses and releases at (-1, -1)) and no further;
        // those of the tracking window itself and of GTK's own pop-ups (menus)
        // pass unchanged.
        GdkWindow* toplevel = gdk_window_get_toplevel(event->any.window);
        WindowImpl* target = nullptr;
        for (WindowImpl* window : m_windows)
            if (window->getNativeWindow() && gtk_widget_get_window(window->getNativeWindow()) == toplevel)
                target = window;
        std::vector<WindowImpl*> others;
        for (WindowImpl* tracker : m_trackers)
            if (tracker != target)
                others.push_back(tracker);
        if (target && !others.empty()) {
            // Only buttons 1 and 3 are forwarded, as platform buttons 0 and 1, with a click count
            // of 1 on press and 0 on release. Other buttons and scrolls toward trackers are
            // dropped.
            if (button && (event->button.button == 1 || event->button.button == 3)) {
                int const platformButton = event->button.button == 1 ? 0 : 1;
                std::uint32_t const modifiers =
                    modifiersFromGdk(gdk_window_get_display(event->any.window), event->button.state);
                for (WindowImpl* tracker : others) {
                    // An earlier tracker's handler may have changed m_trackers, so membership is
                    // checked again.
                    if (std::find(m_trackers.begin(), m_trackers.end(), tracker) == m_trackers.end())
                        continue; // stopped tracking (or went away) meanwhile
                    DETAIL::WindowImpl::DispatchScope scope(*tracker);
                    tracker->getInput().mouseButton(platformButton, type == GDK_BUTTON_PRESS,
                                                    GP::Point(-1, -1), modifiers,
                                                    type == GDK_BUTTON_PRESS ? 1 : 0);
                }
            }
            return;
        }
    }
    gtk_main_do_event(event);
}

void callbackFailed(std::exception_ptr error) noexcept
{
    // With no Binding there is no loop to take the exception, so the process terminates.
    if (auto* binding = dynamic_cast<Binding*>(DETAIL::getPlatformBinding()))
        binding->getLoop().taskFailed(std::move(error));
    else
        std::terminate();
}

bool openURL(char const* url)
{
    if (!url || !*url)
        return false;
    // Only a URI with a scheme goes out; GIO then picks the handler of the
    // scheme (or of the file's type) and starts it with the URI as one
    // argument, without a shell.
    char* scheme = g_uri_parse_scheme(url);
    // Strings without a scheme, such as bare paths, return false.
    if (!scheme)
        return false;
    g_free(scheme);
    GError* error = nullptr;
    gboolean const ok = g_app_info_launch_default_for_uri(url, nullptr, &error);
    if (error)
        g_error_free(error);
    return ok;
}

// Returns the X window id only for an X11 GDK window; otherwise, or with no native widget, it
// returns 0.
unsigned long getX11WindowId(WindowBase const& window)
{
#ifdef GDK_WINDOWING_X11
    auto* native = static_cast<GtkWidget*>(window.getOSHandle());
    if (!native)
        return 0;
    GdkWindow* gdkWindow = gtk_widget_get_window(native);
    if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow))
        return gdk_x11_window_get_xid(gdkWindow);
#else
    (void)window;
#endif
    return 0;
}

} // namespace BV::UIA::GTK
