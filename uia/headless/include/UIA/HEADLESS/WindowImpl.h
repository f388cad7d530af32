#pragma once
// The headless binding's platform window (see Binding.h).

#include "GP/Region.h"
#include "UIA/HEADLESS/Screen.h"
#include "UIA/Menu.h"
#include "UIA/MenuModel.h"
#include "UIA/ViewInput.h"
#include "UIA/WindowImpl.h"

#include <string>
#include <vector>

namespace BV::UIA::HEADLESS {

class Binding;

class WindowImpl : public DETAIL::WindowImpl, public DETAIL::ViewInputHost
{
public:
    WindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone, Binding& binding);
    ~WindowImpl() override;

    // The headless platform window of a created window, or null.
    static WindowImpl* of(WindowBase const& window);

    // --- platform window -------------------------------------------------
    bool updateOffscreenPicture(Picture const& picture) override;
    bool isVisible() const override { return m_visible; }
    void setTitle(char const* utf8) override { m_title = utf8 ? utf8 : ""; }
    void setMenu(HMenuBar const& bar) override { m_menuBar = bar; }
    void setWindowIcon(AppModule*, int resourceId) override { m_iconResource = resourceId; }
    void setCursor(void* platformCursor) override { m_cursor = platformCursor; }
    void resetCursor() override { m_cursor = nullptr; }
    void show(bool show) override;
    void activate() override;
    void destroy() override;
    void maximize() override {}
    void minimize() override;
    void normalSize() override;
    bool isMinimized() const override { return m_minimized; }
    void invalidate() override;
    void invalidateRect(GP::Rect const& rect) override;
    void update() override { paint(); }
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
    void setTrackMouseGlobal(bool track) override;
    void startRelativeMouseMove() override { m_input.setRelativeMode(true); }
    void stopRelativeMouseMove() override { m_input.setRelativeMode(false); }
    void textInputResetMarkedRange() override { ++m_compositionsDiscarded; }
    void setModified(bool modified) override { m_modified = modified; }
    void* getOSHandle() const override { return const_cast<WindowImpl*>(this); }
    bool createWindowAndAttach(WindowBase::CreateData const& data, eWindowClass windowClass) override;

    // --- view input host -------------------------------------------------
    bool sendInputEvent(unsigned id, EventData* data, bool forward) override;
    TextInputBase* getTextInputTarget() const override;
    bool interpretKeyEvent(DETAIL::NativeKeyEvent const& key) override;
    bool performKeyEquivalent(DETAIL::NativeKeyEvent const& key) override;
    bool hasNativeWindow() const override { return true; }
    void discardComposition() override { ++m_compositionsDiscarded; }
    void hideApplication(bool others) override;
    void miniaturize() override { minimize(); }
    void performClose() override { clickCloseButton(); }

    // --- what the test reads ---------------------------------------------
    Screen const& getScreen() const noexcept { return m_screen; }
    GP::Region const& getInvalidRegion() const noexcept { return m_invalid; }
    DETAIL::WindowAppearance const& getAppearance() const noexcept { return m_appearance; }
    std::string const& getTitle() const noexcept { return m_title; }
    HMenuBar const& getMenuBar() const noexcept { return m_menuBar; }
    void* getCursor() const noexcept { return m_cursor; }
    // The cursor the window shows: the busy cursor while one is set, else its
    // own, else the system cursor (null: the arrow).
    void* getShownCursor() const noexcept;
    bool isModified() const noexcept { return m_modified; }
    bool hasKeyFocus() const noexcept;
    int getPaintCount() const noexcept { return m_paints; }
    DETAIL::ViewInput& getInput() noexcept { return m_input; }

    // --- what the test does ----------------------------------------------
    // Sends the paint event for the invalid area of a visible window; false
    // when there was nothing to paint.
    bool paint();
    // The display's scale changes (1 or 2 on today's desktops).
    void setBackingScale(float scale);
    // The user presses the close button.
    bool clickCloseButton();
    // The window becomes (or stops being) the active one.
    void setActive(bool active);
    // The user resizes the window (content size).
    void resize(GP::Point size);
    // Mouse, in view coordinates; button 0 left, 1 right, 2 middle.
    bool mouseDown(int button, GP::Point position, std::uint32_t modifiers = 0, int clickCount = 1);
    bool mouseUp(int button, GP::Point position, std::uint32_t modifiers = 0);
    bool mouseMove(GP::Point position, std::uint32_t modifiers = 0, bool dragging = false);
    void mouseEnter(GP::Point position);
    void mouseLeave(GP::Point position);
    // Line deltas (positive dy: away from the user), or touchpad pixels.
    void wheel(double dx, double dy, GP::Point position, bool precise = false, std::uint32_t modifiers = 0);
    // A key of the US layout by its evdev code, with UIA modifier bits.
    bool keyDown(unsigned evdev, std::uint32_t modifiers = 0, bool repeat = false);
    bool keyUp(unsigned evdev, std::uint32_t modifiers = 0);
    // Text committed by an input method.
    void commitText(std::string const& utf8);

private:
    friend class Binding;
    // Another window tracks the mouse globally: a button or wheel event of
    // this window goes to it (buttons at (-1, -1)) instead of here.
    bool divertToTrackers(int button, bool down, std::uint32_t modifiers, bool wheel);
    void resizeScreen();
    void sendDestroyedAndClose();

    Binding& m_binding;
    eWindowClass m_windowClass;
    bool m_standalone;
    DETAIL::WindowAppearance m_appearance;
    DETAIL::ViewInput m_input{*this};
    GP::Point m_position{100, 100};
    GP::Point m_size{400, 300};
    GP::Rect m_normalRect;
    float m_scale = 1.0f;
    bool m_visible = false;
    bool m_minimized = false;
    bool m_fullScreen = false;
    bool m_modified = false;
    bool m_closing = false;
    std::string m_title;
    HMenuBar m_menuBar;
    void* m_cursor = nullptr;
    int m_iconResource = 0;
    int m_compositionsDiscarded = 0;
    int m_paints = 0;
    GP::Region m_invalid;
    Screen m_screen;
};

} // namespace BV::UIA::HEADLESS
