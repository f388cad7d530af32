#pragma once
// A text panel that turns the pane's mouse and key events into signals:
// press, release, click, double click, right click, entering and leaving,
// an auto-repeat while the primary button is held and a hover signal after
// a delay. Slots are called synchronously from the event and timer handlers.
//
// One widget timer serves two purposes: while a hover is pending it counts
// the hover delay, otherwise a running countdown is the auto-repeat of a held
// button (first after the pane's auto-repeat delay, then at its auto-repeat
// interval).

#include "BWL/Controls/TextPanel.h"
#include "GP/Point.h"
#include "UIA/InputEvents.h"

#include <boost/signals2/signal.hpp>

#include <cstdint>

namespace BV::BWL {

struct ButtonImpl
{
    // Passed with the press and click signals.
    struct tSignalData
    {
        std::uint32_t modifiers = 0; // the modifier bits of the event
        bool first = true;           // false only for a key auto-repeat
        bool doubleClick = false;    // the press or click completes a double click
    };
};

class Button : public TextPanel<Button>
{
public:
    using tSignalData = ButtonImpl::tSignalData;

    // What the Return key emits (m_keyAction).
    enum eKeyAction : int
    {
        kKeyActionNone = 0,
        kKeyActionClick = 1,
        kKeyActionDoubleClick = 2,
    };

    // "Button".
    bv::symbol getClass() const override;
    void onMouse(unsigned id, UIA::MouseEventData* data) override;
    // Return (also from the keypad) on key down, answered as handled; every
    // other key is not handled.
    bool onKey(unsigned id, UIA::KeyEventData* data) override;
    // The hover signal when one is pending, else one auto-repeat.
    void onTimer() override;

    // Shows the "over" state, installs the button's painter (panel, then the
    // text in the inner box), repaints, takes the style class (none for null)
    // with the widget's defaults and sets the text.
    Button& style(std::string const& text, char const* styleName);

    // Options; nothing, no hover signal and clicks for double clicks by
    // default.
    void setKeyAction(int action) noexcept { m_keyAction = action; }
    int getKeyAction() const noexcept { return m_keyAction; }
    // Ticks from entering to the hover signal; 0 or less: no hover signal.
    void setHoverDelay(int ticks) noexcept { m_hoverDelay = ticks; }
    int getHoverDelay() const noexcept { return m_hoverDelay; }
    void setSeparateDoubleClick(bool separate) noexcept { m_separateDoubleClick = separate; }
    bool isSeparateDoubleClick() const noexcept { return m_separateDoubleClick; }
    bool isDoubleClicked() const noexcept { return m_doubleClicked; }
    bool isHoverPending() const noexcept { return m_hoverPending; }

    boost::signals2::signal<void(tSignalData const*, GP::Point const&)> m_sigPressed;
    boost::signals2::signal<void(tSignalData const*)> m_sigClicked;
    boost::signals2::signal<void(tSignalData const*)> m_sigDoubleClicked;
    boost::signals2::signal<void()> m_sigEntered;
    boost::signals2::signal<void(UIA::MouseEventData const*)> m_sigRightClicked;
    boost::signals2::signal<void()> m_sigRepeat;
    boost::signals2::signal<void()> m_sigHover;
    boost::signals2::signal<void()> m_sigLeft;
    boost::signals2::signal<void()> m_sigReleased;

private:
    // Emits a pending hover signal.
    void resolveHover();
    // The pane's common interval, or its default without a pane.
    int commonInterval(int interval) const;
    // A press of the primary button (the second of a double click or not):
    // starts the auto-repeat and emits the pressed signal with what it sends.
    tSignalData press(bool doubleClick, UIA::MouseEventData const* data);

    int m_keyAction = kKeyActionNone;
    int m_hoverDelay = 0;
    bool m_doubleClicked = false;
    bool m_hoverPending = false;
    bool m_separateDoubleClick = false;
};

} // namespace BV::BWL
