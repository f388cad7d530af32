// The waits that hold the updater's main thread show the busy cursor in the
// window for exactly their duration: the pause while the controller
// re-enumerates in its update mode, and the joins of the download's worker
// when the user quits. Observed from inside the waits (the protocol's wait
// hook, the record's callables), never by timing.

#include "UIA/CursorManager.h"
#include "UpdaterTestSupport.h"
#include "WizardFixture.h"

#include <thread>

namespace BV::Testing {
namespace {

using BusyCursorWaits = WizardFixture;

void* busyCursor()
{
    return UIA::CursorManager::getStdCursor(UIA::CursorManager::kStdCursorBusy);
}

TEST_F(BusyCursorWaits, TheWaitForTheUpdateModeShowsTheBusyCursorAndTheOwnComesBack)
{
    std::thread::id const mainThread = std::this_thread::get_id();
    std::vector<void*> shownDuringPause;
    onWait([&](std::chrono::milliseconds wait) {
        // The download's own waits run on the worker.
        if (std::this_thread::get_id() == mainThread && wait == 2500ms)
            shownDuringPause.push_back(window().getShownCursor());
    });
    start("old-firmware", {});
    ASSERT_EQ(wizard().getState(), UpdateWizardMainWidget::eStateUpdateAvailable);
    ASSERT_NE(busyCursor(), nullptr);

    GP::Rect const r = wizard().getActionButton().getWindowRect();
    GP::Point const at{r.left + r.width() / 2, r.top + r.height() / 2};
    window().mouseMove(at);
    void* const before = window().getShownCursor();
    ASSERT_NE(before, busyCursor());
    window().mouseDown(0, at);
    window().mouseUp(0, at);
    tick();

    EXPECT_EQ(wizard().getState(), UpdateWizardMainWidget::eStateUpdating);
    EXPECT_EQ(shownDuringPause, std::vector<void*>{busyCursor()});
    EXPECT_EQ(m_binding.getBusyCursor(), nullptr);
    EXPECT_EQ(window().getShownCursor(), before);
    onWait({});
    untilDone();
}

TEST_F(BusyCursorWaits, QuittingJoinsTheWorkerUnderTheBusyCursorButAsksWithoutIt)
{
    bool running = true;
    std::vector<void*> shownWhileJoining;
    std::vector<void*> shownWhileStopping;
    startHeldDownload([&](FirmwareUpdaterConfig& config) {
        config.isUpdateRunning = [&] {
            shownWhileJoining.push_back(window().getShownCursor());
            return running;
        };
        config.applicationCloseRequest = [&] {
            shownWhileStopping.push_back(window().getShownCursor());
            running = false;
        };
    });
    ASSERT_EQ(wizard().getState(), UpdateWizardMainWidget::eStateUpdating);
    void* const before = window().getShownCursor();

    // The question is a modal loop that handles events: the arrow or the
    // window's own cursor, not the busy one.
    auto const ask = GP::Message::s_showMessageFunctor;
    std::vector<void*> shownWhileAsking;
    GP::Message::s_showMessageFunctor = [&](GP::CharSequence<char> const& text, GP::Message::eType type,
                                            GP::Message::eButton button, GP::Message::eIcon icon,
                                            char const* title) {
        shownWhileAsking.push_back(window().getShownCursor());
        return ask(text, type, button, icon, title);
    };

    answer(GP::Message::eButtonNo);
    EXPECT_FALSE(window().clickCloseButton());
    EXPECT_EQ(shownWhileJoining, std::vector<void*>{busyCursor()});
    EXPECT_EQ(shownWhileAsking, std::vector<void*>{before});
    EXPECT_EQ(window().getShownCursor(), before);

    answer(GP::Message::eButtonYes);
    EXPECT_TRUE(window().clickCloseButton());
    // The first join, then the wait for the stopped worker after Yes.
    EXPECT_EQ(shownWhileJoining, std::vector<void*>(3, busyCursor()));
    EXPECT_EQ(shownWhileStopping, std::vector<void*>{busyCursor()});
    EXPECT_EQ(shownWhileAsking, std::vector<void*>(2, before));
    EXPECT_EQ(m_binding.getBusyCursor(), nullptr);
}

} // namespace
} // namespace BV::Testing
