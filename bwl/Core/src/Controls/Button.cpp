/*
 * Turns widget mouse, key and timer events into the button's signals. A left press arms the widget
 * timer with the auto-repeat delay, and each tick after that emits the repeat signal and re-arms
 * it at the auto-repeat interval, until a release or click stops it with setTimer(0). The same
 * timer also carries a delayed hover: entering with a positive hover delay sets m_hoverPending,
 * and whichever comes first (the tick, a press, a release or a click) emits the hover signal once.
 * style installs the painter that draws the panel and then the text in the inner box.
 */
#include "BWL/Controls/Button.h"

#include "BWL/Tree/Pane.h"
#include "UIA/Events.h"
#include "UIA/Keys.h"

namespace BV::BWL {

namespace {

// The widget mouse codes of the primary (left) and secondary (right) button.
constexpr int kPrimary = 1;
constexpr int kSecondary = 2;
constexpr unsigned kLeftPressed = Widget::kMousePressed + kPrimary;
constexpr unsigned kLeftReleased = Widget::kMouseReleased + kPrimary;
constexpr unsigned kLeftClicked = Widget::kMouseClicked + kPrimary;
constexpr unsigned kRightClicked = Widget::kMouseClicked + kSecondary;
constexpr unsigned kLeftDoubleClicked = Widget::kMouseDoubleClicked + kPrimary;

// The key code part of a key value (without keypad and modifier bits).
constexpr std::uint32_t kKeyCodeMask = 0x1FFFF;
// The top byte of a key value holds the modifiers; onKey reports them as the signal's modifiers.
constexpr std::uint32_t kModifierMask = 0xFF000000;

} // namespace

bv::symbol Button::getClass() const
{
    static bv::symbol const s_name("Button");
    return s_name;
}

int Button::commonInterval(int interval) const
{
    // Without a pane the fallback is 5 for the auto-repeat delay and 1 for every other interval.
    if (Pane const* pane = getPane())
        return pane->getCommonTimeInterval(eCommonTimeIntervals(interval));
    return interval == kIntervalAutoRepeatDelay ? 5 : 1;
}

void Button::resolveHover()
{
    if (!m_hoverPending)
        return;
    // Clearing the flag before emitting makes the hover signal fire at most once for each entry.
    m_hoverPending = false;
    m_sigHover();
}

Button::tSignalData Button::press(bool doubleClick, UIA::MouseEventData const* data)
{
    m_doubleClicked = doubleClick;
    resolveHover();
    // This replaces a pending hover timer, which is harmless because resolveHover has just emitted
    // the hover.
    setTimer(commonInterval(kIntervalAutoRepeatDelay));
    tSignalData const signal{data ? data->modifiers : 0, true, doubleClick};
    m_sigPressed(&signal, data ? data->position : GP::Point());
    // The signal is returned so that a double click can pass the same data on to its clicked or
    // double-clicked signal.
    return signal;
}

void Button::onMouse(unsigned id, UIA::MouseEventData* data)
{
    std::uint32_t const modifiers = data ? data->modifiers : 0;
    switch (id) {
    case kMouseEntered:
        m_sigEntered();
        if (m_hoverDelay > 0) {
            m_hoverPending = true;
            setTimer(m_hoverDelay);
        }
        break;
    case kMouseLeft:
        m_sigLeft();
        // Forgetting the double click here keeps a later click from being reported as one.
        m_doubleClicked = false;
        if (m_hoverPending) {
            m_hoverPending = false;
            // The timer is stopped only for a pending hover, so an auto-repeat started by a press
            // keeps ticking after the pointer leaves.
            setTimer(0);
        }
        break;
    case kLeftPressed:
        press(false, data);
        break;
    case kLeftReleased:
        resolveHover();
        setTimer(0);
        m_doubleClicked = false;
        m_sigReleased();
        break;
    case kLeftClicked: {
        resolveHover();
        setTimer(0);
        // The third field tells whether this click ends a double click, as set by press(true) on
        // the double-click event.
        tSignalData const signal{modifiers, true, m_doubleClicked};
        m_doubleClicked = false;
        m_sigClicked(&signal);
        break;
    }
    case kRightClicked:
        m_sigRightClicked(data);
        break;
    case kLeftDoubleClicked: {
        // A double click also counts as a press (timer and pressed signal); m_separateDoubleClick
        // chooses between the double-clicked signal and an ordinary click.
        tSignalData const signal = press(true, data);
        if (m_separateDoubleClick)
            m_sigDoubleClicked(&signal);
        else
            m_sigClicked(&signal);
        break;
    }
    default:
        break;
    }
}

bool Button::onKey(unsigned id, UIA::KeyEventData* data)
{
    // Only a key-down of Return, compared without keypad and modifier bits, is handled; any other
    // event returns false.
    if (id != UIA::kEventKeyDown || !data || (data->key & kKeyCodeMask) != UIA::kKeyReturn)
        return false;
    tSignalData const signal{data->key & kModifierMask, data->first, false};
    if (m_keyAction == kKeyActionClick)
        m_sigClicked(&signal);
    else if (m_keyAction == kKeyActionDoubleClick)
        m_sigDoubleClicked(&signal);
    // Return is consumed even when the key action is neither click nor double click.
    return true;
}

void Button::onTimer()
{
    // A pending hover takes the tick instead of an auto-repeat.
    if (m_hoverPending) {
        m_hoverPending = false;
        m_sigHover();
        return;
    }
    m_sigRepeat();
    setTimer(commonInterval(kIntervalAutoRepeat));
}

Button& Button::style(std::string const& text, char const* styleName)
{
    setCanOver(true);
    setPainter([](Button const& button, PaintContext& context) {
        PanelDrawer const& drawer = button.getDrawer();
        drawer.drawPanelItem(button, context);
        drawer.drawTextItemInRect(button, button.getText(), PanelDrawer::getInnerBox(button), context,
                                  button.getRotation());
    });
    setInvalid(0);
    styleDefault(styleName);
    setText(text);
    return *this;
}

} // namespace BV::BWL
