// The updater's window on the headless binding against the simulated
// controller: what the user sees on each page (texts, the info panel's and
// the installed version's attributes, the buttons and which one is the
// page's default) after a scenario and a sequence of clicks, the result codes
// that reach the failure text, the polling of the download, the About
// overlay, the keys and the quit question.

#include "UpdaterTestSupport.h"
#include "WizardFixture.h"

namespace BV::Testing {
namespace {

// The product name handed to the wizard in the AboutTitle cases; the expected texts below spell it
// out themselves, so changing this constant does not change them.
std::string const kProduct = "Quillon Deckmate Q7";

// Builds the failed page's text with the result code in brackets; e.g. failureText(-2) contains
// "(error -2)". failed() uses it, so a change in the wizard's wording must be copied here word for
// word.
std::string failureText(int error)
{
    return "An error occurred while updating your Quillon Deckmate Q7 (error " + std::to_string(error) +
           "). Please disconnect the Quillon Deckmate Q7, unpower it and quit the QDQ7 Updater. Then reconnect "
           "the Quillon Deckmate Q7, restart QDQ7 Updater and try performing the update again. Alternatively "
           "contact the BV Technical Support.";
}

// The page texts that expectPage compares verbatim with what the wizard shows.
std::string const kNoDevice = "Please connect your Quillon Deckmate Q7 and click RESCAN.";
std::string const kNoUpdate = "Currently there is no newer firmware for your Quillon Deckmate Q7.";
std::string const kUpdateAvailable =
    "A firmware update is available for your Quillon Deckmate Q7. To update the firmware now, close all "
    "internet browser software and click UPDATE. To update the firmware later, click QUIT.";
std::string const kUpdating =
    "Please stand by while your Quillon Deckmate Q7 is being updated and do not disconnect it from USB.";
std::string const kNoUpdateMode =
    "Your Quillon Deckmate Q7 failed to boot into firmware update mode and could not be properly updated. To "
    "boot your Quillon Deckmate Q7 into firmware update mode, please power-cycle it and click RETRY.";
std::string const kSuccess = "The firmware of your Quillon Deckmate Q7 was successfully updated.";

// Asked before quitting during a download: Yes and No, No the default, the
// informational style and the application's name as the title.
tQuestion const kQuitQuestion{"An update is currently in progress. Interrupting the update process may damage the "
                              "device.\nDo you really want to quit ?",
                              GP::Message::eTypeYesNo, GP::Message::eButtonNo, GP::Message::eIconInformation,
                              std::nullopt};

// What a page shows.
tPage noDevice()
{
    // Page 0: RESCAN is enabled and is the default; the installed version and serial show "-", and
    // only the updater's own 0.2.0 is known.
    return {0, kNoDevice, "info", "error", "", "RESCAN", true, "QUIT", true, "action", "-", "-", "0.2.0"};
}
tPage updateAvailable()
{
    // Page 2: UPDATE is the default, and the installed 0.1.0 is shown against the offered 0.2.0.
    return {2, kUpdateAvailable, "info", "error", "fail", "UPDATE", true, "QUIT", true,
            "action", "0.1.0", "Q7A1000042", "0.2.0"};
}
tPage noUpdateAvailable(std::string installed = "0.2.0")
{
    // Page 1: installed defaults to 0.2.0, the offered version itself. The action button is
    // disabled (its text given as "<disabled>"), so QUIT is the default.
    return {1, kNoUpdate, "ok", "ok", "success", "<disabled>", false, "QUIT", true, "quit", installed,
            "Q7A1000042", "0.2.0"};
}
tPage noUpdateMode()
{
    // Page 4: RETRY is enabled and is the default, and the info panel takes the error style.
    return {4, kNoUpdateMode, "error", "error", "neutral", "RETRY", true, "QUIT", true,
            "action", "0.1.0", "Q7A1000042", "0.2.0"};
}
tPage successful()
{
    // Page 5: the quit button reads FINISH and is the default, and the installed version is the
    // new 0.2.0.
    return {5, kSuccess, "ok", "ok", "success", "<disabled>", false, "FINISH", true,
            "quit", "0.2.0", "Q7A1000042", "0.2.0"};
}
// Page 6: error goes into the text. installed defaults to 0.1.0 because a failed download leaves
// the old firmware. state defaults to "neutral", the value the updating page shows, which a failed
// download keeps.
tPage failed(int error, std::string installed = "0.1.0", std::string state = "neutral")
{
    return {6, failureText(error), "error", "error", state, "<disabled>", false, "QUIT", true,
            "quit", installed, "Q7A1000042", "0.2.0"};
}

// One row of the flow table: a scenario, the steps played on it, and the page and result cell they
// must end on.
struct tFlowCase
{
    // Turned into the gtest name by testName, so it must stay unique after that conversion.
    char const* name;
    char const* scenario; // nullptr: no controller at start
    // Applied in order by play(); start() also receives the whole list before any step is applied.
    std::vector<Step> steps;
    tPage page;
    // Three outcomes share the value 1: a success, a controller back with its old version, and one
    // that never comes back. In the last two the failed page shows error 1.
    int result; // the result cell after the steps
};

// Click{kAction} presses whatever the action button reads on the current page (RESCAN, UPDATE or
// RETRY). Expect{n} pins the state reached mid-sequence, e.g. 3 (the download) right after a
// RETRY.
std::vector<tFlowCase> const kFlows = {
    {"no controller at start", "none", {}, noDevice(), 0},
    {"an old controller at start is offered the update", "old-firmware", {}, updateAvailable(), 0},
    {"a current controller at start", "current-firmware", {}, noUpdateAvailable(), 0},
    {"RESCAN finds a controller plugged in later",
     "none",
     {Plug{"old-firmware"}, Click{kAction}},
     updateAvailable(),
     0},
    {"RESCAN without a controller keeps the page", "none", {Click{kAction}}, noDevice(), 0},
    {"a whole update", "old-firmware", {Click{kAction}, UntilDone{}}, successful(), 1},
    {"an update over the XMOS reset requests", "xmos", {Click{kAction}, UntilDone{}}, successful(), 1},
    {"a controller left in update mode is found and updated", "dfu-mode",
     {Click{kAction}, UntilDone{}}, successful(), 1},
    {"a controller that cannot be detached", "never-returns", {Click{kAction}}, noUpdateMode(), 0},
    {"RETRY without the controller keeps the page",
     "never-returns",
     {Click{kAction}, Click{kAction}},
     noUpdateMode(),
     0},
    {"RETRY after power-cycling into update mode goes straight to the download",
     "never-returns",
     {Click{kAction}, PowerCycle{"dfu-mode"}, Click{kAction}, Expect{3}, UntilDone{}},
     successful(),
     1},
    {"a failed download shows -2 and keeps the previous state",
     "stall-at-block",
     {Click{kAction}, UntilDone{}},
     failed(-2),
     -2},
    {"a download refused at its start shows -1",
     "old-firmware",
     {RefuseStart{}, Click{kAction}},
     failed(-1),
     -1},
    {"a controller with its old version after the download shows 1",
     "old-version-after",
     {Click{kAction}, UntilDone{}},
     failed(1, "0.1.0"),
     1},
    {"a controller that does not come back after the download shows 1",
     "old-firmware",
     {Click{kAction}, UnplugAfterDownload{}, UntilDone{}},
     failed(1, "0.1.0"),
     1},
    {"a controller unplugged on the update page cannot be switched into update mode",
     "old-firmware",
     {PowerCycle{"none"}, Click{kAction}},
     noUpdateMode(),
     0},
    {"RETRY with the controller back in its normal mode switches it and updates it",
     "never-returns",
     {Click{kAction}, PowerCycle{"none"}, Click{kAction}, Expect{4}, Plug{"old-firmware"}, Click{kAction},
      Expect{3}, UntilDone{}},
     successful(),
     1},
    {"a controller that comes back from the switch with another serial number", "other-serial",
     {Click{kAction}}, noUpdateMode(), 0},
    {"a controller unplugged during the download shows -2", "disappear-at-block", {Click{kAction}, UntilDone{}},
     failed(-2), -2},
    {"a write error during the download shows -2", "error-at-block", {Click{kAction}, UntilDone{}}, failed(-2),
     -2},
    {"a malformed status during the download shows -2", "wrong-length", {Click{kAction}, UntilDone{}},
     failed(-2), -2},
    {"a controller that fails to program the image", "manifestation-fails", {Click{kAction}, UntilDone{}},
     failed(-2), -2},
    {"a controller that reboots after programming", "non-tolerant", {Click{kAction}, UntilDone{}}, successful(),
     1},
    {"a double click on UPDATE starts one update", "old-firmware", {DoubleClick{kAction}, UntilDone{}},
     successful(), 1},
    {"a double click on RESCAN", "none", {Plug{"current-firmware"}, DoubleClick{kAction}}, noUpdateAvailable(),
     0},
    {"Return activates the page's default button", "old-firmware", {Key{kKeyReturnEvdev}, UntilDone{}},
     successful(), 1},
    {"Space activates the page's default button", "none", {Plug{"old-firmware"}, Key{kKeySpaceEvdev}},
     updateAvailable(), 0},
};

// Runs each tFlowCase as its own test on a fresh WizardFixture.
class WizardFlowTable : public WizardFixture, public ::testing::WithParamInterface<tFlowCase>
{
protected:
    // Starts the case's scenario, applies its steps and checks the page and
    // the result cell they lead to.
    void play()
    {
        tFlowCase const& flow = GetParam();
        // Starts the scenario before any step, so that Plug and PowerCycle act on a running
        // wizard.
        start(flow.scenario, flow.steps);
        for (Step const& step : flow.steps)
            apply(step);
        expectPage(flow.page);
        // Checked apart from the page because successful() and failed(1) both end with 1 in the
        // cell.
        EXPECT_EQ(wizard().getUpdateResult(), flow.result);
    }
};

TEST_P(WizardFlowTable, PagesAndResults)
{
    // The flow's own expectations come first, then the close check that every row shares.
    play();

    // No page but the download's asks before the window closes.
    EXPECT_TRUE(window().clickCloseButton());
    EXPECT_EQ(questionsAsked(), 0);
    EXPECT_TRUE(app().isQuitRequested());
}

// gtest rejects duplicate or invalid parameter names, so every case name must still be distinct
// after testName.
INSTANTIATE_TEST_SUITE_P(Flows, WizardFlowTable, ::testing::ValuesIn(kFlows),
                         [](auto const& info) { return testName(info.param.name); });

// The download is polled at every tick; the wheel advances every second one.
TEST_F(WizardFixture, TheDownloadIsPolledAtEveryTickAndTheWheelStepsEverySecondTick)
{
    // startHeldDownload yields the worker's result cell, which stays 0 (no result) until the test
    // stores one, so the wizard stays on page 3; nullptr means no download was started.
    int* const cell = startHeldDownload();
    ASSERT_NE(cell, nullptr);
    // During the download both buttons are disabled, so the window's close button is the only way
    // out.
    expectPage({3, kUpdating, "info", "error", "neutral", "<disabled>", false, "QUIT", false, "action", "0.1.0",
                "Q7A1000042", "0.2.0"});
    // The wheel takes the info icon's place for as long as the download runs.
    EXPECT_FALSE(wizard().getInfoIcon().isActive());
    EXPECT_TRUE(wizard().getProgressWheel().isActive());
    std::vector<std::string> steps;
    // These are ticks 2 to 27; the click's tick was tick 1.
    for (int i = 0; i < 26; ++i) {
        tick();
        std::string const* step = wizard().getProgressWheel().getAttribute(bv::symbol("step"));
        steps.push_back(step ? *step : "");
    }
    // The click's own tick was the first poll.
    std::vector<std::string> expected;
    // Step t shows S((t/2)%12): ticks 2 and 3 give S1, 24 and 25 give S0 and 26 and 27 give S1
    // again, so the wheel wraps after twelve steps.
    for (int t = 2; t <= 27; ++t)
        expected.push_back("S" + std::to_string((t / 2) % 12));
    EXPECT_EQ(steps, expected);
    // The cell still holds 0, so the polls change nothing but the wheel.
    EXPECT_EQ(wizard().getState(), 3);

    // Stores the way the worker would, with release; the next tick's acquire read sees -2 and
    // switches to the failed page.
    std::atomic_ref<int>(*cell).store(-2, std::memory_order_release);
    tick();
    expectPage(failed(-2));
    // Leaving the download swaps the wheel back for the icon.
    EXPECT_FALSE(wizard().getProgressWheel().isActive());
    EXPECT_TRUE(wizard().getInfoIcon().isActive());
}

// A controller not yet back after a successful download is searched for once
// more after 5 s of ticks; the wheel goes on turning meanwhile.
TEST_F(WizardFixture, ThePauseBeforeTheSecondSearchAfterADownloadKeepsTheWheelTurning)
{
    int searchesAfterDownload = 0;
    // Wraps the configured search. m_heldCell is unset before the download, so those searches
    // reach the simulated bus; once it is set, each search is counted and fails, and the
    // controller never comes back.
    int* const cell = startHeldDownload([&](FirmwareUpdaterConfig& config) {
        auto const connect = config.connectInNormalMode;
        // connect is captured by value because config.connectInNormalMode is replaced by this very
        // lambda.
        config.connectInNormalMode = [&, connect] {
            if (!m_heldCell)
                return connect();
            ++searchesAfterDownload;
            return false;
        };
    });
    ASSERT_NE(cell, nullptr);
    // Waits run at their real length in this test, so the pause before the second search is
    // counted in ticks.
    bv::waits::scoped_scale const realTime(1.0);
    // A stored 1 is a successful download, and the next tick searches for the controller at once.
    std::atomic_ref<int>(*cell).store(1, std::memory_order_release);
    tick();
    EXPECT_EQ(searchesAfterDownload, 1);

    int ticks = 0;
    int wheelSteps = 0;
    std::string step = attribute(wizard().getProgressWheel(), "step");
    // The bound of 200 ticks ends the loop if the wizard never leaves page 3.
    while (wizard().getState() == UpdateWizardMainWidget::eStateUpdating && ticks < 200) {
        tick();
        ++ticks;
        std::string const now = attribute(wizard().getProgressWheel(), "step");
        wheelSteps += now != step;
        step = now;
        // No second search may happen while the page is still the download.
        if (wizard().getState() == UpdateWizardMainWidget::eStateUpdating) {
            EXPECT_EQ(searchesAfterDownload, 1) << "after " << ticks << " ticks";
        }
    }
    // 125 ticks of 40 ms make the 5000 ms pause.
    EXPECT_EQ(ticks, 125) << "5 s of 40 ms ticks";
    EXPECT_EQ(searchesAfterDownload, 2);
    // 125 ticks with a step every second tick give about 62 changes; 60 leaves slack at the ends.
    EXPECT_GE(wheelSteps, 60) << "one step every second tick";
    // The second search fails too, so the page is failed(1) with the old 0.1.0 still installed.
    expectPage(failed(1));
}

// The About overlay covers the wizard with its panel centred; only a click
// beside the panel closes it.
TEST_F(WizardFixture, AboutOpensTwiceCentredAndClosesOnlyByAClickInItsMargin)
{
    start("old-firmware", {});
    auto& overlay = wizard().getOverlay();
    EXPECT_FALSE(overlay.isActive());
    // The title bar's button, then the application menu's About over it.
    for (int i = 0; i < 2; ++i) {
        if (i == 0)
            click(kAbout);
        else
            sendCommand(UIA::kCommandAbout);
        EXPECT_TRUE(overlay.isVisible());
        // In a 627×335 window these margins put the panel at 88..538 by 30..304, because 627-89 =
        // 538 and 335-31 = 304.
        EXPECT_EQ(overlay.getMargin(), BWL::Margin(88, 30, 89, 31));
        EXPECT_EQ(overlay.getWindowRect(), GP::Rect(0, 0, 627, 335));
        EXPECT_EQ(wizard().getOverlayPanel().getWindowRect(), GP::Rect(88, 30, 538, 304));
    }
    // The panel's centre and two corners 2 px inside its edges.
    std::vector<GP::Point> inside = {GP::Point(300, 150), GP::Point(90, 32), GP::Point(536, 302)};
    // The middle of every widget of the panel: its labels are disabled.
    std::function<void(BWL::Widget const&)> const middles = [&](BWL::Widget const& w) {
        GP::Rect const r = w.getWindowRect();
        inside.emplace_back(r.left + r.width() / 2, r.top + r.height() / 2);
        for (auto const& child : w.getChildren())
            middles(*child);
    };
    middles(wizard().getOverlayPanel());
    for (GP::Point const at : inside) {
        clickAt(at);
        EXPECT_TRUE(overlay.isVisible()) << "a click inside the panel at " << at;
    }
    // x = 40 lies left of the panel, which starts at 88.
    clickAt({40, 150}); // in the margin
    EXPECT_FALSE(overlay.isVisible());
    // Closing the overlay leaves the update page as it was.
    expectPage(updateAvailable());

    sendCommand(UIA::kCommandAbout);
    EXPECT_TRUE(overlay.isVisible());
    // On page 2 Return would press UPDATE if it reached the wizard; the state stays 2.
    key(kKeyReturnEvdev);
    EXPECT_EQ(wizard().getState(), 2) << "keys do not act through the overlay";
    // Escape closes the overlay.
    key(kKeyEscapeEvdev);
    EXPECT_FALSE(overlay.isVisible());
}

// The quit button ends the program on the pages where it reads QUIT and
// where it reads FINISH.
class QuitButton : public WizardFlowTable
{
};

// Reuses play() with only the two cases below.
TEST_P(QuitButton, EndsTheProgramWithoutAQuestion)
{
    play();
    // Reaching the page alone must not request a quit.
    EXPECT_FALSE(app().isQuitRequested());
    // kQuit is the same button whether it reads QUIT or FINISH.
    click(kQuit);
    EXPECT_TRUE(app().isQuitRequested());
    EXPECT_EQ(questionsAsked(), 0);
}

INSTANTIATE_TEST_SUITE_P(QuitAndFinish, QuitButton,
                         ::testing::Values(tFlowCase{"QUIT on the no-device page", "none", {}, noDevice(), 0},
                                           tFlowCase{"FINISH on the success page",
                                                     "old-firmware",
                                                     {Click{kAction}, UntilDone{}},
                                                     successful(),
                                                     1}),
                         [](auto const& info) { return testName(info.param.name); });

// isUpdateRunning reads running, and applicationCloseRequest clears it, so after a Yes the
// download counts as stopped.
TEST_F(WizardFixture, ClosingDuringTheDownloadAsksAndNoKeepsEverything)
{
    bool running = true;
    int closeRequests = 0;
    startHeldDownload([&](FirmwareUpdaterConfig& config) {
        config.isUpdateRunning = [&running] { return running; };
        config.applicationCloseRequest = [&] {
            ++closeRequests;
            running = false;
        };
    });
    // The reply prepared for the next question.
    answer(GP::Message::eButtonNo);
    // No refuses the close: nothing is requested, the page stays 3 and the window stays shown.
    EXPECT_FALSE(window().clickCloseButton());
    EXPECT_EQ(questionsAsked(), 1);
    EXPECT_EQ(lastQuestion(), kQuitQuestion);
    EXPECT_EQ(closeRequests, 0);
    EXPECT_EQ(wizard().getState(), 3);
    EXPECT_TRUE(window().isVisible());

    // Yes lets the window close and calls applicationCloseRequest once; questionsAsked counts both
    // questions.
    answer(GP::Message::eButtonYes);
    EXPECT_TRUE(window().clickCloseButton());
    EXPECT_EQ(questionsAsked(), 2);
    EXPECT_EQ(closeRequests, 1);
}

// The worker has ended (the wizard has not polled the result yet): nothing
// runs any more, so closing does not ask.
TEST_F(WizardFixture, ClosingAfterTheDownloadEndedBeforeTheNextPollAsksNothing)
{
    // The cell is still 0 and the page still 3, yet the question follows isUpdateRunning alone,
    // not the page.
    startHeldDownload([](FirmwareUpdaterConfig& config) { config.isUpdateRunning = [] { return false; }; });
    EXPECT_EQ(wizard().getState(), 3);
    EXPECT_TRUE(window().clickCloseButton());
    EXPECT_EQ(questionsAsked(), 0);
    EXPECT_TRUE(app().isQuitRequested());
}

// large tells whether the About title must carry titleLength=large.
struct tTitleCase
{
    std::string title;
    bool large;
};

class AboutTitle : public ::testing::TestWithParam<tTitleCase>
{
};

TEST_P(AboutTitle, ALongTitleIsMarkedLarge)
{
    std::string const title = GetParam().title;
    // Only the title varies; the other strings are placeholders.
    UpdateWizardMainWidget wizard(kProduct, "QDQ7", "QDQ7", "QDQ7 Updater", title, "(c)", "1.0", "", "", "", "",
                                  "");
    // The attribute is absent for short titles and "large" for long ones.
    std::string const* length = wizard.getAboutTitle().getAttribute(bv::symbol("titleLength"));
    EXPECT_EQ(length != nullptr, GetParam().large) << title.size() << " bytes";
    if (length) {
        EXPECT_EQ(*length, "large");
    }
    EXPECT_EQ(wizard.getAboutTitle().getText(), title);
}

// 36 and 37 bytes bracket the threshold; the real 27-byte title falls below it.
INSTANTIATE_TEST_SUITE_P(Lengths, AboutTitle,
                         ::testing::Values(tTitleCase{std::string(36, 'A'), false},
                                           tTitleCase{std::string(37, 'A'), true},
                                           tTitleCase{"QUILLON DECKMATE Q7 UPDATER", false}));

} // namespace
} // namespace BV::Testing
