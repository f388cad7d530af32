#pragma once
// The input logic of a window's platform view, shared by every binding: it
// turns the platform's mouse, wheel, keyboard, modifier and input-method
// notifications into the numbered events and records of InputEvents.h, with
// the double-click rule, the wheel arithmetic, the key conversion and the
// shortcut step that turns keys into commands. A binding feeds it
// platform-neutral descriptions of its native events and supplies the few
// services it needs (ViewInputHost).

#include "GP/Point.h"
#include "UIA/EventTarget.h"
#include "UIA/Keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace BV::UIA {

class TextInputBase;

namespace DETAIL {

struct NativeKeyEvent
{
    // The key's characters ignoring modifiers other than Shift, in the
    // reference desktop's conventions (Backspace 127, Shift+Tab 25, keypad
    // Enter 3, function keys 0xF700-0xF8FF).
    std::u16string characters;
    unsigned virtualKey = kVKNone;
    std::uint32_t modifiers = 0;
    bool repeat = false;
    void const* native = nullptr; // the platform's event, for the host
};

class ViewInputHost
{
public:
    virtual ~ViewInputHost() = default;
    // The platform window's sendEvent (owner first, then the application
    // when forward is set).
    virtual bool sendInputEvent(unsigned id, EventData* data, bool forward) = 0;
    virtual TextInputBase* getTextInputTarget() const = 0;
    // Hands the key to the input method, which calls back insertText,
    // setMarkedText and unmarkText; true when the input method took the key.
    virtual bool interpretKeyEvent(NativeKeyEvent const& key) = 0;
    // Offers the key to the menu bar's key equivalents; true when a menu
    // item took it.
    virtual bool performKeyEquivalent(NativeKeyEvent const& key) = 0;
    virtual bool hasNativeWindow() const = 0;
    // Drops the input method's composition.
    virtual void discardComposition() = 0;
    virtual void hideApplication(bool others) = 0;
    virtual void miniaturize() = 0;
    // As if the window's close button was pressed.
    virtual void performClose() = 0;
};

struct WheelStep
{
    std::int32_t axis = 0;
    std::int32_t delta = 0;
};

// The wheel events of one native scroll: horizontal first; none for an axis
// without motion. precise: pixel deltas of a touchpad (scaled by 1/16),
// else line deltas (one wheel notch is 1). Positive dy: wheel turned away
// from the user. Answers the number of steps written.
int computeWheelSteps(double dx, double dy, bool precise, WheelStep (&out)[2]);

// Counts clicks the way the desktop does: a press of the same button within
// the double-click time and distance of the previous one counts on.
class ClickCounter
{
public:
    int press(int button, std::uint32_t timeMs, GP::Point position, std::uint32_t maxIntervalMs,
              int maxDistance);

private:
    int m_button = -1;
    std::uint32_t m_time = 0;
    GP::Point m_position;
    int m_count = 0;
};

class ViewInput
{
public:
    explicit ViewInput(ViewInputHost& host) : m_host(host) {}
    ViewInput(ViewInput const&) = delete;
    ViewInput& operator=(ViewInput const&) = delete;

    // platformButton: 0 left, 1 right, 2 middle, others are not ours (false).
    // clickCount: the platform's count of quick presses (1, 2, 3, ...).
    bool mouseButton(int platformButton, bool down, GP::Point position, std::uint32_t modifiers,
                     int clickCount);
    // dx, dy: raw motion since the previous report (relative mode).
    bool mouseMoved(GP::Point position, std::uint32_t modifiers, bool dragging, double dx = 0, double dy = 0);
    void mouseEntered(GP::Point position, std::uint32_t modifiers);
    void mouseExited(GP::Point position, std::uint32_t modifiers);
    void scrollWheel(double dx, double dy, bool precise, GP::Point position, std::uint32_t modifiers);
    void setRelativeMode(bool on) noexcept { m_relative = on; }
    bool isRelativeMode() const noexcept { return m_relative; }

    bool keyDown(NativeKeyEvent const& key);
    bool keyUp(NativeKeyEvent const& key);
    // A modifier key changed; the event always goes on to the platform.
    void flagsChanged(std::uint32_t modifiers, unsigned virtualKey);

    // Input method callbacks.
    void insertText(std::string_view utf8);
    void setMarkedText(std::string_view utf8, int selectionStart, int selectionLength);
    void unmarkText();
    // An editing command named by the reference desktop's selector
    // ("moveLeft:"); null for a key without one.
    void doCommand(char const* selector);
    bool handleKeyShortcut();

    // The editing command of a key for input methods that give none
    // (arrows, Home, End, Delete, Backspace, with Shift extending), or null.
    static char const* selectorForKey(std::uint32_t key);

    std::uint32_t getConvertedKey() const noexcept { return m_convertedKey; }
    bool isProcessingKey() const noexcept { return m_depth > 0; }

private:
    // A plain mouse record (position and modifiers) to the owner.
    bool sendMouseEvent(unsigned id, GP::Point position, std::uint32_t modifiers);

    ViewInputHost& m_host;
    std::int32_t m_lastPressedButton = 0;
    bool m_relative = false;
    std::optional<NativeKeyEvent> m_currentKey;
    std::uint32_t m_convertedKey = 0;
    bool m_shortcutHandled = false;
    bool m_textHandled = false;
    int m_depth = 0;
};

} // namespace DETAIL

} // namespace BV::UIA
