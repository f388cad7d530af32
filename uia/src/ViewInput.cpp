/*
 * Turns native mouse, wheel, keyboard and text-input callbacks into UIA input events and sends
 * them through m_host. Key handling runs in a fixed order. keyDown first offers the converted key
 * as a key-down event. If nothing takes it, the host interprets the key, which can lead to
 * insertText, setMarkedText or doCommand, and those set m_textHandled. Finally handleKeyShortcut
 * tries application accelerators and built-in Command shortcuts. m_currentKey, m_convertedKey,
 * m_textHandled and m_shortcutHandled carry state across these calls within one keystroke, and
 * keyUp resets them.
 */
#include "UIA/ViewInput.h"

#include "UIA/Application.h"
#include "UIA/InputEvents.h"
#include "UIA/Lib.h"
#include "UIA/TextInputBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace BV::UIA::DETAIL {

namespace {

// Commands whose shortcut step is running (no re-entry); main thread only.
std::set<std::int32_t> s_commandsBeingExecuted;

// One entry per text-editing selector: the command number sent in the text command event, and
// whether the move extends the selection.
struct TextCommand
{
    char const* selector;
    std::int32_t command;
    bool extendSelection;
};

// doCommand searches this table linearly with strcmp, so any selector not listed here skips the
// text command event and goes straight to shortcut handling.
constexpr TextCommand kTextCommands[] = {
    {"moveLeft:", 0, false},
    {"moveLeftAndModifySelection:", 0, true},
    {"moveRight:", 1, false},
    {"moveRightAndModifySelection:", 1, true},
    {"moveUp:", 2, false},
    {"moveUpAndModifySelection:", 2, true},
    {"moveDown:", 3, false},
    {"moveDownAndModifySelection:", 3, true},
    {"moveToLeftEndOfLine:", 4, false},
    {"moveToLeftEndOfLineAndModifySelection:", 4, true},
    {"moveToRightEndOfLine:", 5, false},
    {"moveToRightEndOfLineAndModifySelection:", 5, true},
    {"deleteForward:", 8, false},
    {"deleteBackward:", 9, false},
};

// NaN becomes 0; other values are clamped to the int32 range and then truncated toward zero. For
// example, -2.7 gives -2 and 1e12 gives 2147483647.
std::int32_t truncateToInt32(double v)
{
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v))
        return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

} // namespace

// Fills out with at most two steps, horizontal (axis 0) before vertical (axis 1), and returns how
// many were written. An axis whose scaled delta is within 1e-10 of zero gets no step.
int computeWheelSteps(double dx, double dy, bool precise, WheelStep (&out)[2])
{
    // Precise deltas are scaled by 1/16 before the unit and sensitivity are applied; for example,
    // a precise dy of 32 enters the product as 2.
    if (precise) {
        dx *= 0.0625;
        dy *= 0.0625;
    }
    double const unit = MouseWheelEventData::getDeltaUnit();
    double const h = unit * Lib::s_fScrollSensX * dx;
    double const v = unit * Lib::s_fScrollSensY * dy;
    int n = 0;
    if (std::fabs(h) > 1e-10)
        out[n++] = WheelStep{0, truncateToInt32(h)};
    if (std::fabs(v) > 1e-10)
        out[n++] = WheelStep{1, truncateToInt32(v)};
    return n;
}

// Returns the running click count. A press continues the sequence only when it uses the same
// button, comes within maxIntervalMs of the last press, and lies within maxDistance on each axis;
// otherwise the count restarts at 1. For example, presses at 1000 ms and 1300 ms with a 500 ms
// limit give 2. The time difference is unsigned, so a 32-bit millisecond wrap still yields the
// small true gap, while a time earlier than the last one gives a huge gap and restarts the count.
int ClickCounter::press(int button, std::uint32_t timeMs, GP::Point position, std::uint32_t maxIntervalMs,
                        int maxDistance)
{
    bool const continues = m_count > 0 && button == m_button && timeMs - m_time <= maxIntervalMs &&
                           std::abs(position.x - m_position.x) <= maxDistance &&
                           std::abs(position.y - m_position.y) <= maxDistance;
    m_count = continues ? m_count + 1 : 1;
    m_button = button;
    m_time = timeMs;
    m_position = position;
    return m_count;
}

// --- mouse --------------------------------------------------------------------

bool ViewInput::mouseButton(int platformButton, bool down, GP::Point position, std::uint32_t modifiers,
                            int clickCount)
{
    MouseButtonEventData data;
    data.position = position;
    data.modifiers = modifiers;
    // Only platform buttons 0, 1 and 2 are mapped. Any other button returns false without sending
    // an event.
    switch (platformButton) {
    case 0:
        data.button = kMouseButtonLeft;
        if (modifiers & kModifierControl) {
            // Control-click is the one-button mouse's right click.
            data.button = kMouseButtonRight;
            // The Control flag is removed so that receivers see a plain right click rather than
            // Control plus right.
            data.modifiers &= ~std::uint32_t(kModifierControl);
        }
        break;
    case 1:
        data.button = kMouseButtonRight;
        break;
    case 2:
        data.button = kMouseButtonMiddle;
        break;
    default:
        return false;
    }
    if (down) {
        // Even click counts on the same button as the previous press count as double clicks. With
        // clickCount 2 or 4 the state is DoubleClicked, and with 1 or 3 it is Pressed.
        bool const doubleClick = data.button == m_lastPressedButton && clickCount > 0 && clickCount % 2 == 0;
        data.state = doubleClick ? kMouseButtonDoubleClicked : kMouseButtonPressed;
        m_lastPressedButton = data.button;
    } else {
        data.state = kMouseButtonReleased;
    }
    return m_host.sendInputEvent(kEventMouseButton, &data, false);
}

bool ViewInput::mouseMoved(GP::Point position, std::uint32_t modifiers, bool dragging, double dx, double dy)
{
    // In relative mode the relative-move event goes out first and its result is ignored; the
    // return value comes from the ordinary move or drag event alone.
    if (m_relative) {
        MouseRelativeEventData relative;
        relative.position = position;
        relative.modifiers = modifiers;
        relative.deltaX = dx;
        relative.deltaY = dy;
        m_host.sendInputEvent(kEventMouseRelativeMove, &relative, false);
    }
    return sendMouseEvent(dragging ? kEventMouseDrag : kEventMouseMove, position, modifiers);
}

void ViewInput::mouseEntered(GP::Point position, std::uint32_t modifiers)
{
    sendMouseEvent(kEventMouseEnter, position, modifiers);
}

void ViewInput::mouseExited(GP::Point position, std::uint32_t modifiers)
{
    sendMouseEvent(kEventMouseLeave, position, modifiers);
}

bool ViewInput::sendMouseEvent(unsigned id, GP::Point position, std::uint32_t modifiers)
{
    MouseEventData data;
    data.position = position;
    data.modifiers = modifiers;
    return m_host.sendInputEvent(id, &data, false);
}

void ViewInput::scrollWheel(double dx, double dy, bool precise, GP::Point position, std::uint32_t modifiers)
{
    // Each non-zero axis becomes its own wheel event at the same position and modifiers.
    WheelStep steps[2];
    int const n = computeWheelSteps(dx, dy, precise, steps);
    for (int i = 0; i < n; ++i) {
        MouseWheelEventData data;
        data.position = position;
        data.modifiers = modifiers;
        data.axis = steps[i].axis;
        data.delta = steps[i].delta;
        m_host.sendInputEvent(kEventMouseWheel, &data, false);
    }
}

// --- keyboard -----------------------------------------------------------------

bool ViewInput::keyDown(NativeKeyEvent const& key)
{
    // Rejects re-entry. The Depth object undoes the increment on every return path, including the
    // early returns below.
    if (m_depth > 0)
        return false;
    struct Depth
    {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);

    m_currentKey = key;
    std::uint32_t scan = 0;
    bool nonText = true;
    m_convertedKey = Keys::convertKeyEvent(key.characters, key.virtualKey, key.modifiers, scan, nonText);

    // The key takes the conversion path when it produced a key code, a scan code, or was flagged
    // non-text. Otherwise it falls through to the raw virtual-key table below.
    if ((m_convertedKey & kKeyCodeMask) || scan || nonText) {
        TextInputBase* target = m_host.getTextInputTarget();
        // While the text target holds marked (composing) text, the key-down event is skipped so
        // the input method receives the key first.
        bool const composing = target && !target->getMarkedRange().isEmpty();
        if (!composing) {
            KeyEventData data;
            data.key = m_convertedKey;
            data.scan = scan;
            data.first = !key.repeat;
            if (m_host.sendInputEvent(kEventKeyDown, &data, true))
                return true;
        }
        // Cleared so that only text handling triggered by this keystroke (insertText,
        // setMarkedText or doCommand) can make it count as handled.
        m_textHandled = false;
        if (!m_host.interpretKeyEvent(key))
            doCommand(selectorForKey(m_convertedKey));
        if (m_textHandled || handleKeyShortcut()) {
            // Reset after a handled key so that the cached result in handleKeyShortcut does not
            // carry over to the next keystroke.
            m_shortcutHandled = false;
            return true;
        }
        return false;
    }
    // Fallback for keys the converter did not map: virtual keys up to 255 go through the table
    // lookup.
    if (key.virtualKey <= 255) {
        std::uint32_t tableScan = 0;
        std::uint32_t const code = Keys::macOSToUIA(key.virtualKey, tableScan);
        if (code || tableScan) {
            KeyEventData data;
            data.key = code;
            data.scan = tableScan;
            data.first = !key.repeat;
            return m_host.sendInputEvent(kEventKeyDown, &data, true);
        }
    }
    return false;
}

bool ViewInput::keyUp(NativeKeyEvent const& key)
{
    // Ends the keystroke: clears all per-key state that keyDown and handleKeyShortcut rely on.
    m_currentKey.reset();
    m_convertedKey = 0;
    m_shortcutHandled = false;
    m_textHandled = false;
    std::uint32_t scan = 0;
    bool nonText = true;
    std::uint32_t code = Keys::convertKeyEvent(key.characters, key.virtualKey, key.modifiers, scan, nonText);
    // Uses the same conversion order as keyDown, so a key released here maps to the same code its
    // press used.
    if ((code & kKeyCodeMask) == 0 && scan == 0 && key.virtualKey <= 255)
        code = Keys::macOSToUIA(key.virtualKey, scan);
    if ((code & kKeyCodeMask) == 0 && scan == 0)
        return false;
    KeyEventData data;
    data.key = code;
    data.scan = scan;
    return m_host.sendInputEvent(kEventKeyUp, &data, true);
}

void ViewInput::flagsChanged(std::uint32_t modifiers, unsigned virtualKey)
{
    ModifierKeysEventData data;
    data.modifiers = modifiers;
    data.keyCode = virtualKey;
    m_host.sendInputEvent(kEventModifierKeys, &data, true);
}

void ViewInput::insertText(std::string_view utf8)
{
    // Empty text sends nothing and leaves m_textHandled as it was.
    if (utf8.empty())
        return;
    TextEventData data;
    data.text = std::string(utf8);
    m_textHandled = m_host.sendInputEvent(kEventTextInsert, &data, true);
}

void ViewInput::setMarkedText(std::string_view utf8, int selectionStart, int selectionLength)
{
    MarkedTextEventData data;
    data.text = std::string(utf8);
    // The caret goes at the end of the selection; for example, start 2 with length 3 gives caret
    // 5. Empty text is still sent here, unlike in insertText.
    data.caret = selectionStart + selectionLength;
    m_textHandled = m_host.sendInputEvent(kEventMarkedText, &data, true);
}

void ViewInput::unmarkText()
{
    if (TextInputBase* target = m_host.getTextInputTarget())
        target->setMarkedRange(TextInputBase::tRange{});
}

void ViewInput::doCommand(char const* selector)
{
    // Text commands are tried only when a text input target exists. If a table match goes
    // unhandled, the search stops and shortcut handling decides m_textHandled.
    if (selector && m_host.getTextInputTarget()) {
        for (TextCommand const& c : kTextCommands) {
            if (std::strcmp(c.selector, selector) == 0) {
                KeyCommandEventData data;
                data.command = c.command;
                data.extendSelection = c.extendSelection;
                if (m_host.sendInputEvent(kEventTextCommand, &data, true)) {
                    m_textHandled = true;
                    return;
                }
                break;
            }
        }
    }
    m_textHandled = handleKeyShortcut();
}

bool ViewInput::handleKeyShortcut()
{
    // A cached true lets keyDown and doCommand both call this during one keystroke without running
    // the shortcut twice.
    if (m_shortcutHandled)
        return true;
    Application* app = Application::getApplication();
    // Accelerators apply only under the "Standalone" host, only while a key is current, and never
    // to auto-repeat; otherwise the cached flag is returned unchanged.
    if (!app || app->getHostName() != "Standalone" || !m_currentKey || m_currentKey->repeat)
        return m_shortcutHandled;

    std::int32_t const command = app->getAccelerators().getCommand(m_convertedKey);
    // The quit command is left out, so it is never run from this step.
    if (command > 0 && command != kCommandQuit) {
        // A command that is already running is reported as handled without starting it again.
        if (s_commandsBeingExecuted.count(command)) {
            m_shortcutHandled = true;
            return true;
        }
        s_commandsBeingExecuted.insert(command);
        // The native key equivalent gets the first chance. The command event is sent only if the
        // native equivalent does not handle the key.
        if (m_host.performKeyEquivalent(*m_currentKey)) {
            m_shortcutHandled = true;
        } else {
            CommandEventData data(command);
            if (m_host.sendInputEvent(kEventCommand, &data, true))
                m_shortcutHandled = true;
        }
        s_commandsBeingExecuted.erase(command);
        if (m_shortcutHandled)
            return true;
    }

    // Built-in Command shortcuts act only when a native window exists. Shift+Command+H passes true
    // to hideApplication.
    if ((m_convertedKey & kModifierCommand) && m_host.hasNativeWindow()) {
        switch (m_convertedKey & kKeyCodeMask) {
        case 'A':
            m_host.discardComposition();
            if (TextInputBase* target = m_host.getTextInputTarget())
                target->selectAll();
            m_shortcutHandled = true;
            break;
        case 'H':
            m_host.hideApplication((m_convertedKey & kModifierShift) != 0);
            m_shortcutHandled = true;
            break;
        case 'M':
            m_host.miniaturize();
            m_shortcutHandled = true;
            break;
        case 'W':
            m_host.performClose();
            m_shortcutHandled = true;
            break;
        default:
            break;
        }
    }
    return m_shortcutHandled;
}

char const* ViewInput::selectorForKey(std::uint32_t key)
{
    // Any Command, Control or Alt modifier yields no selector, so those combinations reach
    // shortcut handling instead of text commands.
    if (key & (kModifierCommand | kModifierControl | kModifierAlt))
        return nullptr; // word and document moves are shortcuts of their own
    bool const shift = (key & kModifierShift) != 0;
    // The keypad flag is kept in the switch value, so keypad Return matches its own case while
    // other keypad keys match no case. For example, Shift+Left gives
    // "moveLeftAndModifySelection:".
    switch (key & (kKeyCodeMask | kKeyKeypad)) {
    case kKeyLeft:
        return shift ? "moveLeftAndModifySelection:" : "moveLeft:";
    case kKeyRight:
        return shift ? "moveRightAndModifySelection:" : "moveRight:";
    case kKeyUp:
        return shift ? "moveUpAndModifySelection:" : "moveUp:";
    case kKeyDown:
        return shift ? "moveDownAndModifySelection:" : "moveDown:";
    case kKeyHome:
        return shift ? "moveToLeftEndOfLineAndModifySelection:" : "moveToLeftEndOfLine:";
    case kKeyEnd:
        return shift ? "moveToRightEndOfLineAndModifySelection:" : "moveToRightEndOfLine:";
    case kKeyDelete:
        return "deleteForward:";
    case kKeyBackspace:
        return "deleteBackward:";
    case kKeyReturn:
    case kKeyKeypad | kKeyReturn:
        return "insertNewline:";
    case kKeyTab:
        return shift ? "insertBacktab:" : "insertTab:";
    case kKeyEscape:
        return "cancelOperation:";
    default:
        return nullptr;
    }
}

} // namespace BV::UIA::DETAIL
