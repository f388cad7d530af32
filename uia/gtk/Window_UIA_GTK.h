/*
 * WindowImpl serves as both the window interface the toolkit calls and the input host that its
 * m_input member is built on, which calls back through sendInputEvent, interpretKeyEvent and
 * performKeyEquivalent. Its public on* handlers are entered from the GTK signal trampolines in the
 * source. The private members hold the widgets, cached geometry and state flags those handlers
 * keep current.
 */
#pragma once
// The GTK platform window: a GtkWindow holding a vertical box with the menu
// bar (main windows) above a GtkDrawingArea whose size is the window's
// content size.

#include "Menu_UIA_GTK.h"
#include "UIA/GTK/Binding.h"
#include "UIA/ViewInput.h"
#include "UIA/WindowImpl.h"
#include "gtk/PictureSurface_UIA_GTK.h"

#include <gtk/gtk.h>

#include <memory>
#include <set>

namespace BV::UIA::GTK {

class WindowImpl : public DETAIL::WindowImpl, public DETAIL::ViewInputHost
{
public:
    WindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone, Binding& binding);
    ~WindowImpl() override;

    // Null when the window's implementation is not this class.
    static WindowImpl* of(WindowBase const& window);

    bool updateOffscreenPicture(Picture const& picture) override;
    bool isVisible() const override;
    void setTitle(char const* utf8) override;
    void setMenu(HMenuBar const& bar) override;
    void setWindowIcon(AppModule* module, int resourceId) override;
    void setCursor(void* platformCursor) override;
    void resetCursor() override;
    void show(bool show) override;
    void activate() override;
    void destroy() override;
    void minimize() override;
    void normalSize() override;
    // Reflects the last window-state event.
    bool isMinimized() const override { return m_minimized; }
    void invalidate() override;
    void invalidateRect(GP::Rect const& rect) override;
    void update() override;
    void getRect(GP::Rect& rect, bool client) const override;
    void setRect(GP::Rect const& rect, bool client) override;
    float getBackingScaleFactor() const override;
    void getState(WindowState& state) override;
    void setFullScreenMode(GP::Point const& size) override;
    bool isFullScreenMode() const override { return m_fullScreen; }
    void resetFullScreenMode() override;
    void toScreen(GP::Point& point) const override;
    void toScreen(GP::Rect& rect) const override;
    void fromScreen(GP::Point& point) const override;
    void setKeyFocus() override;
    bool releaseKeyFocus() override;
    // The destructor switches tracking off again.
    void setTrackMouseGlobal(bool track) override { m_binding.setTrackMouseGlobal(this, track); }
    void startRelativeMouseMove() override;
    void stopRelativeMouseMove() override;
    void textInputResetMarkedRange() override;
    void setModified(bool modified) override;
    // The GtkWindow widget, null once the window has closed; other windows use it as their
    // transient parent.
    void* getOSHandle() const override { return m_window; }
    bool createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass) override;

    bool sendInputEvent(unsigned id, EventData* data, bool forward) override;
    TextInputBase* getTextInputTarget() const override;
    bool interpretKeyEvent(DETAIL::NativeKeyEvent const& key) override;
    bool performKeyEquivalent(DETAIL::NativeKeyEvent const& key) override;
    // False once closeNative or onDestroyed has run.
    bool hasNativeWindow() const override { return m_window != nullptr; }
    void discardComposition() override;
    void hideApplication(bool others) override;
    void miniaturize() override { minimize(); }
    void performClose() override;

    // Null once the window has closed.
    GtkWidget* getArea() const noexcept { return m_area; }
    GtkWidget* getNativeWindow() const noexcept { return m_window; }
    bool isActive() const noexcept { return m_active; }
    DETAIL::ViewInput& getInput() noexcept { return m_input; }
    // Works out the cursor again from the busy, relative and chosen cursors; call it after any of
    // them changes.
    void applyCursor();

    // GTK signal handlers.
    gboolean onDraw(cairo_t* cr);
    // Asks the owner and closes only with its consent; GTK's own delete handling is always
    // stopped.
    gboolean onDelete();
    void onDestroyed();
    gboolean onKey(GdkEventKey* event);
    gboolean onButton(GdkEventButton* event);
    gboolean onMotion(GdkEventMotion* event);
    gboolean onCrossing(GdkEventCrossing* event);
    gboolean onScroll(GdkEventScroll* event);
    void onSizeAllocate(GtkAllocation* allocation);
    gboolean onConfigure(GdkEventConfigure* event);
    gboolean onWindowState(GdkEventWindowState* event);
    void onActiveChanged();
    void onScaleChanged();
    void onRealize();
    void onCommit(char const* text);
    void onPreeditChanged();

private:
    // The steps of createWindowAndAttach.
    void createNativeWindow(eWindowClass windowClass);
    void createContent();
    void connectInputMethod();
    void connectWindowSignals();
    void connectAreaSignals();

    // Sends kEventWindowDestroyed and lets go of the widgets' signals and
    // the menu bar; false when the window is already closing.
    bool startClosing();
    // Destroys the widgets and then deletes this object through onViewDestroyed.
    void closeNative();
    void disconnect();
    // The window's display (the default one before the window exists).
    GdkDisplay* display() const;
    // Subtracted from GDK root coordinates to give the coordinates this class reports.
    GP::Point desktopOrigin() const;
    GP::Rect contentRect() const;
    GP::Rect frameRect() const;
    // Only the menu bar height, in y.
    GP::Point nonContentSize() const;
    // Asks the owner for limits and passes them to GTK; fixed-size windows are skipped.
    void applySizeLimits();
    std::uint32_t modifiersOf(guint state) const;

    Binding& m_binding;
    eWindowClass m_windowClass;
    bool m_standalone;
    DETAIL::WindowAppearance m_appearance;
    // Built with this window as its host.
    DETAIL::ViewInput m_input{*this};
    // Counts successive presses with the desktop's double-click time and distance.
    DETAIL::ClickCounter m_clicks;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_box = nullptr;
    GtkWidget* m_area = nullptr;
    GtkIMContext* m_im = nullptr;
    GtkAccelGroup* m_accelGroup = nullptr;
    // Reset before the widgets are destroyed.
    std::unique_ptr<MenuShellView> m_menuView;
    // Handed to every paint's device context.
    PictureSurface m_surface;
    void* m_cursor = nullptr;
    // Hardware keycodes held down, used to mark repeats and cleared on deactivation.
    std::set<guint16> m_pressedKeys;
    // -1 until createContent stores the content size.
    GP::Point m_lastSize{-1, -1};
    // -100000 means no frame position has been seen yet.
    GP::Point m_lastFramePosition{-100000, -100000};
    int m_lastScale = 0;
    // The last root pointer position, valid only while m_haveLastRoot is set.
    double m_lastRootX = 0, m_lastRootY = 0;
    bool m_haveLastRoot = false;
    // Keeps enter and leave reported once each.
    bool m_inside = false;
    bool m_active = false;
    bool m_minimized = false;
    bool m_fullScreen = false;
    // Set by startClosing; blocks a second close.
    bool m_closing = false;
    // Set once the initial content size request has been replaced by the minimum size.
    bool m_sizeRequestReleased = false;
    GdkCursor* m_blankCursor = nullptr;
    bool m_relative = false;
    // A maximum of 0 means there is none.
    int m_minWidth = 1, m_minHeight = 1, m_maxWidth = 0, m_maxHeight = 0;
    // Expires with this object: callbacks that call out check it before
    // touching the window again.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace BV::UIA::GTK
