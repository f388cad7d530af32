// The desktop updater end to end on the X display, driven as a user drives it:
// xdotool clicks at the window rectangles of named widgets (from the widget
// map the program writes), the window's pixels compared with golden pictures
// at scale 1 and 2, the close button and its question during a download, a
// second instance, Ctrl+Q and the About menu item. Against the simulated
// controller, in process or served over the emulated kernel USB interface
// when its state has to outlive one run of the program.
#include "Golden.h"
#include "UpdaterRun.h"
#include "XSession.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace qdq7test {
namespace {

constexpr char kAction[] = "FirmwareUpdaterButtonAction";
constexpr char kQuit[] = "FirmwareUpdaterButtonQuit";
constexpr char kAboutButton[] = "FirmwareUpdaterTitlePanelAbout";
constexpr char kOverlay[] = "FirmwareUpdaterOverlay";
constexpr char kOverlayPanel[] = "FirmwareUpdaterOverlayPanel";
constexpr char kWheel[] = "FirmwareUpdaterSpinningProgressWheel";

// A download slow enough (about 60 ms a block) to be caught while it runs.
constexpr char kSlowDownload[] = "old-firmware:pollTimeout=60";

constexpr auto kDownloadEnds = 90s; // the download, the 5 s wait and the check

bool updatingGoldens()
{
    char const* value = std::getenv("QDQ7_UPDATE_GOLDENS");
    return value && std::string(value) == "1";
}

std::filesystem::path goldenPath(std::string const& name, int scale)
{
    return std::filesystem::path(QDQ7_GOLDEN_DIR) / (name + (scale == 2 ? "@2x" : "") + ".png");
}

bool sameImage(tImage const& a, tImage const& b)
{
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The wizard's area compared with its golden picture, leaving out the named
// widgets (whose look moves on its own, like the progress wheel). The window
// may still be painting the last change: the comparison is repeated until it
// holds or a few seconds have passed. QDQ7_UPDATE_GOLDENS=1 writes the
// golden picture instead, once two captures in a row agree.
void expectLooksLikeGolden(UpdaterRun& run, tWidgetMap const& map, std::string const& name,
                           std::vector<std::string> const& leftOut = {})
{
    int const s = run.scale();
    tWidget const* root = map.find("FirmwareUpdaterMainWidget");
    ASSERT_NE(root, nullptr);
    std::vector<tRect> masks; // in the picture of the root widget
    for (auto const& widget : leftOut) {
        tWidget const* w = map.find(widget);
        ASSERT_NE(w, nullptr) << widget;
        masks.push_back({(w->rect.x - root->rect.x) * s, (w->rect.y - root->rect.y) * s, w->rect.width * s,
                         w->rect.height * s});
    }
    std::filesystem::path const golden = goldenPath(name, s);
    auto const deadline = std::chrono::steady_clock::now() + 5s;
    tImage shot, previous;
    if (updatingGoldens()) {
        while (std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(run.capture(map, shot));
            if (sameImage(shot, previous))
                break;
            previous = shot;
            std::this_thread::sleep_for(150ms);
        }
        ASSERT_TRUE(writePng(golden, shot)) << golden;
        return;
    }
    // A page without its picture yet (the look is still being made) is
    // reported as skipped; the test's other checks still run.
    if (!std::filesystem::exists(golden))
        GTEST_SKIP() << golden << " is missing: scripts/update-goldens writes it";
    tImage expected;
    ASSERT_TRUE(readPng(golden, expected)) << golden;
    tDifference d;
    do {
        ASSERT_TRUE(run.capture(map, shot));
        d = difference(shot, expected, masks);
        if (d.pixels == 0)
            return;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    std::filesystem::path const seen =
        std::filesystem::path(QDQ7_TEST_OUTPUT_DIR) / (golden.stem().string() + ".seen.png");
    paintMasks(shot, masks);
    writePng(seen, shot);
    if (d.pixels < 0)
        ADD_FAILURE() << name << " at scale " << s << ": " << shot.width << " x " << shot.height
                      << " pixels instead of " << expected.width << " x " << expected.height << " (see " << seen
                      << ")";
    else
        ADD_FAILURE() << name << " at scale " << s << ": " << d.pixels << " pixels differ from " << golden
                      << " within (" << d.bounds.x << ", " << d.bounds.y << ") " << d.bounds.width << " x "
                      << d.bounds.height << "; the window as seen: " << seen
                      << " (when the look changed on purpose, scripts/update-goldens writes the goldens anew)";
}

// The ways a user answers the quit question.
enum eAnswer
{
    eAnswerYes,         // Left moves the focus to Yes, Space presses it
    eAnswerReturn,      // Return takes the default button (No)
    eAnswerEscape,      // Escape declines: No
    eAnswerCloseButton, // the question's own close button declines: No
};

class UpdaterDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isOpen())
            GTEST_SKIP() << "no X display";
        ASSERT_FALSE(m_dir.path().empty());
    }

    // Starts the program and waits for its first page and its window.
    std::unique_ptr<UpdaterRun> start(tRunOptions options, int page, tWidgetMap& map)
    {
        auto run = std::make_unique<UpdaterRun>(m_x, m_dir, std::move(options));
        EXPECT_GT(run->pid(), 0);
        EXPECT_TRUE(run->waitForPage(page, map)) << "page " << map.page << "; " << run->standardError();
        EXPECT_TRUE(run->waitForMainWindow()) << run->standardError();
        EXPECT_TRUE(run->moveToCorner());
        return run;
    }

    // Clicks a widget and waits for the page it leads to.
    void clickTo(UpdaterRun& run, tWidgetMap& map, char const* widget, int page,
                 std::chrono::milliseconds timeout = 30s)
    {
        ASSERT_TRUE(run.click(map, widget)) << widget << " is not shown on page " << map.page;
        ASSERT_TRUE(run.waitForPage(page, map, timeout)) << "after " << widget << ": page " << map.page << "; "
                                                         << run.standardError();
    }

    void expectEndsWith(UpdaterRun& run, int exitStatus, std::chrono::milliseconds timeout = 10s)
    {
        int status = -1;
        ASSERT_TRUE(run.waitForExit(status, timeout)) << "the program is still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == exitStatus)
            << "status " << status << "; " << run.standardError();
    }

    void answerQuitQuestion(UpdaterRun& run, eAnswer answer)
    {
        auto const dialog = run.waitForDialog();
        ASSERT_TRUE(dialog) << "no question";
        if (answer == eAnswerCloseButton) {
            m_x.requestClose(dialog->id);
            return;
        }
        ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(dialog->id)}), 0);
        switch (answer) {
        case eAnswerYes:
            ASSERT_EQ(xdotool({"key", "--clearmodifiers", "Left", "space"}), 0);
            break;
        case eAnswerReturn:
            ASSERT_EQ(xdotool({"key", "--clearmodifiers", "Return"}), 0);
            break;
        default:
            ASSERT_EQ(xdotool({"key", "--clearmodifiers", "Escape"}), 0);
            break;
        }
    }

    XSession m_x;
    TempDir m_dir;
};

// The pages reached without a download, each at scale 1 and 2.
struct tPageCase
{
    char const* golden;
    char const* scenario;
    char const* click; // on the first page, or null
    int page;          // shown at the end
};

tPageCase const kPages[] = {
    {"no-device", "none", nullptr, ePageNoDevice},
    {"no-update", "current-firmware", nullptr, ePageNoUpdate},
    {"update-available", "old-firmware", nullptr, ePageUpdateAvailable},
    {"no-update-mode", "never-returns", kAction, ePageNoUpdateMode},
    {"update-failed", "error-at-block", kAction, ePageFailed},
};

class PageTest : public UpdaterDisplayTest, public testing::WithParamInterface<std::tuple<tPageCase, int>>
{
};

TEST_P(PageTest, LooksLikeItsGoldenPicture)
{
    auto const& [c, scale] = GetParam();
    tWidgetMap map;
    int const first = c.click ? ePageUpdateAvailable : c.page;
    auto run = start({c.scenario, scale}, first, map);
    if (c.click)
        clickTo(*run, map, c.click, c.page, kDownloadEnds);
    // The buttons a page offers (hidden ones take no clicks).
    bool const action = c.page == ePageNoDevice || c.page == ePageUpdateAvailable || c.page == ePageNoUpdateMode;
    EXPECT_EQ(map.shows(kAction), action);
    EXPECT_TRUE(map.shows(kQuit));
    EXPECT_FALSE(map.shows(kWheel));
    EXPECT_FALSE(map.shows(kOverlay));
    expectLooksLikeGolden(*run, map, c.golden);
    // Nothing went wrong on the way: no skin error line, no toolkit warning.
    EXPECT_EQ(run->standardError(), "");
    // QUIT ends the program at once on every one of these pages.
    ASSERT_TRUE(run->click(map, kQuit));
    expectEndsWith(*run, 0);
}

std::string pageCaseName(testing::TestParamInfo<std::tuple<tPageCase, int>> const& info)
{
    std::string name = std::get<0>(info.param).golden;
    std::erase(name, '-');
    return name + "AtScale" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTest, testing::Combine(testing::ValuesIn(kPages), testing::Values(1, 2)),
                         pageCaseName);

class ScaleTest : public UpdaterDisplayTest, public testing::WithParamInterface<int>
{
};

// A whole update clicked through: UPDATE, the spinning wheel while the
// download runs (both buttons hidden), the success page, FINISH.
TEST_P(ScaleTest, WholeUpdateClickedThrough)
{
    tWidgetMap map;
    auto run = start({"old-firmware", GetParam()}, ePageUpdateAvailable, map);
    EXPECT_EQ(map.find(kAction)->hasFocus, "true");
    EXPECT_EQ(map.find(kQuit)->hasFocus, "false");
    clickTo(*run, map, kAction, ePageUpdating);
    EXPECT_FALSE(map.shows(kAction));
    EXPECT_FALSE(map.shows(kQuit));
    EXPECT_TRUE(map.shows(kWheel));
    expectLooksLikeGolden(*run, map, "updating", {kWheel});
    ASSERT_TRUE(run->waitForPage(ePageSuccess, map, kDownloadEnds)) << "page " << map.page;
    EXPECT_FALSE(map.shows(kAction));
    EXPECT_FALSE(map.shows(kWheel));
    EXPECT_EQ(map.find(kQuit)->hasFocus, "true");
    expectLooksLikeGolden(*run, map, "update-successful");
    ASSERT_TRUE(run->click(map, kQuit)); // FINISH
    expectEndsWith(*run, 0);
}

// The About overlay from the title bar's button; a click in its margin
// closes it.
TEST_P(ScaleTest, AboutButtonOpensTheOverlayAndItsMarginClosesIt)
{
    tWidgetMap map;
    auto run = start({"old-firmware", GetParam()}, ePageUpdateAvailable, map);
    ASSERT_TRUE(run->click(map, kAboutButton));
    ASSERT_TRUE(run->waitForMap([](tWidgetMap const& m) { return m.shows(kOverlay); }, 10s, map));
    tWidget const* panel = map.find(kOverlayPanel);
    tWidget const* root = map.find("FirmwareUpdaterMainWidget");
    ASSERT_TRUE(panel && root);
    // Centred: 450 x 274 in the wizard's 627 x 335.
    EXPECT_EQ(panel->rect.x - root->rect.x, 88);
    EXPECT_EQ(panel->rect.y - root->rect.y, 30);
    EXPECT_EQ(panel->rect.width, 450);
    EXPECT_EQ(panel->rect.height, 274);
    expectLooksLikeGolden(*run, map, "about");
    ASSERT_TRUE(run->clickAt((root->rect.x + panel->rect.x) / 2, panel->rect.y + panel->rect.height / 2));
    ASSERT_TRUE(run->waitForMap([](tWidgetMap const& m) { return !m.shows(kOverlay); }, 10s, map));
    EXPECT_EQ(map.page, ePageUpdateAvailable);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, testing::Values(1, 2),
                         [](testing::TestParamInfo<int> const& info) { return "Scale" + std::to_string(info.param); });

// The close button during the download, answered No (by Return, by Escape or
// by closing the question): the window, the page and the download go on, up
// to the success page.
class DeclinedQuitTest : public UpdaterDisplayTest, public testing::WithParamInterface<eAnswer>
{};

TEST_P(DeclinedQuitTest, CloseDuringDownloadAnsweredNoKeepsUpdating)
{
    tWidgetMap map;
    auto run = start({kSlowDownload}, ePageUpdateAvailable, map);
    clickTo(*run, map, kAction, ePageUpdating);
    auto const window = run->mainWindow();
    ASSERT_TRUE(window);
    m_x.requestClose(window->id);
    answerQuitQuestion(*run, GetParam());
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    while (run->waitForDialog(0ms) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(run->waitForDialog(0ms)) << "the question is still open";
    ASSERT_TRUE(run->running());
    auto const after = run->mainWindow();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->id, window->id);
    ASSERT_TRUE(readWidgetMap(run->mapPath(), map));
    EXPECT_EQ(map.page, ePageUpdating);
    EXPECT_TRUE(map.shows(kWheel));
    EXPECT_TRUE(run->waitForPage(ePageSuccess, map, kDownloadEnds)) << "page " << map.page;
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedQuitTest,
                         testing::Values(eAnswerReturn, eAnswerEscape, eAnswerCloseButton),
                         [](testing::TestParamInfo<eAnswer> const& info) {
                             switch (info.param) {
                             case eAnswerReturn:
                                 return std::string("Return");
                             case eAnswerEscape:
                                 return std::string("Escape");
                             default:
                                 return std::string("CloseButton");
                             }
                         });

// Answered Yes: the program ends within a couple of seconds and leaves the
// controller in DFU mode, where the next start finds it and offers the
// update. The controller is served over the emulated kernel USB interface by
// a runner that outlives both starts of the program.
TEST_F(UpdaterDisplayTest, CloseDuringDownloadAnsweredYesEndsAndTheNextStartOffersTheUpdate)
{
    std::string const dir = m_dir.path().string();
    tRunOptions options;
    options.command = {QDQ7_USB_MOCK_RUN, "--report", "--scenario", kSlowDownload, "--", "/bin/sh", "-c",
                       "QDQ7_UPDATER_WIDGET_MAP=\"$2/first\" \"$1\"; echo $? > \"$2/first-exit\"; "
                       "QDQ7_UPDATER_WIDGET_MAP=\"$2/second\" exec \"$1\"",
                       "sh", QDQ7_UPDATER_PROGRAM, dir};
    options.environment = {{"BHL2_USB_BACKEND", "libusb"}};
    UpdaterRun run(m_x, m_dir, options);
    run.watchMap(m_dir / "first");
    tWidgetMap map;
    ASSERT_TRUE(run.waitForPage(ePageUpdateAvailable, map)) << "page " << map.page << "; " << run.standardError();
    ASSERT_TRUE(run.waitForMainWindow());
    clickTo(run, map, kAction, ePageUpdating);
    m_x.requestClose(run.mainWindow()->id);
    answerQuitQuestion(run, eAnswerYes);
    std::filesystem::path const firstExit = m_dir / "first-exit";
    auto const deadline = std::chrono::steady_clock::now() + 5s;
    while (!std::filesystem::exists(firstExit) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(firstExit)) << "the program did not end after Yes";
    std::this_thread::sleep_for(50ms); // the shell's line is written by now
    std::ifstream exitStatus(firstExit);
    int status = -1;
    exitStatus >> status;
    EXPECT_EQ(status, 0) << run.standardError();

    run.watchMap(m_dir / "second");
    ASSERT_TRUE(run.waitForPage(ePageUpdateAvailable, map)) << "page " << map.page << "; " << run.standardError();
    EXPECT_TRUE(map.shows(kAction));
    auto const window = run.waitForMainWindow();
    ASSERT_TRUE(window);
    m_x.requestClose(window->id); // nothing runs: no question
    expectEndsWith(run, 0, 20s);
    EXPECT_NE(run.standardError().find("in DFU mode"), std::string::npos) << run.standardError();
}

// A second start while the first runs ends silently, without a window.
TEST_F(UpdaterDisplayTest, SecondInstanceEndsSilentlyWithoutAWindow)
{
    tWidgetMap map;
    auto first = start({"old-firmware"}, ePageUpdateAvailable, map);
    TempDir secondDir;
    m_x.watchMaps();
    {
        tRunOptions options{"old-firmware"};
        // The same lock folder; a map and an error file of its own.
        options.environment = {{"XDG_RUNTIME_DIR", m_dir.path().string()}};
        UpdaterRun second(m_x, secondDir, options);
        int status = -1;
        ASSERT_TRUE(second.waitForExit(status, 20s)) << "the second instance keeps running";
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(second.standardError(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(secondDir / "map"));
    for (auto const& w : m_x.mappedSinceWatch())
        EXPECT_TRUE(w.pid == first->pid()) << "window " << w.id << " of process " << w.pid << " was shown";
    EXPECT_TRUE(first->running());
    ASSERT_TRUE(readWidgetMap(first->mapPath(), map));
    EXPECT_EQ(map.page, ePageUpdateAvailable);
}

TEST_F(UpdaterDisplayTest, CtrlQQuits)
{
    tWidgetMap map;
    auto run = start({"old-firmware"}, ePageUpdateAvailable, map);
    ASSERT_TRUE(run->focusWindow());
    ASSERT_EQ(xdotool({"key", "--clearmodifiers", "ctrl+q"}), 0);
    expectEndsWith(*run, 0);
}

// The About item of the application menu (the menu bar's first menu, opened
// with F10) shows the same overlay as the title bar's button; Escape closes it.
TEST_F(UpdaterDisplayTest, AboutMenuItemOpensTheOverlay)
{
    tWidgetMap map;
    auto run = start({"old-firmware"}, ePageUpdateAvailable, map);
    ASSERT_TRUE(run->focusWindow());
    ASSERT_EQ(xdotool({"key", "F10"}), 0);
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    auto menuOpen = [&] {
        for (auto const& w : m_x.windowsOf(run->pid()))
            if (w.popup)
                return true;
        return false;
    };
    while (!menuOpen() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(menuOpen()) << "F10 opened no menu";
    ASSERT_EQ(xdotool({"key", "Down", "Return"}), 0);
    ASSERT_TRUE(run->waitForMap([](tWidgetMap const& m) { return m.shows(kOverlay); }, 10s, map));
    ASSERT_TRUE(run->focusWindow());
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    ASSERT_TRUE(run->waitForMap([](tWidgetMap const& m) { return !m.shows(kOverlay); }, 10s, map));
}

} // namespace
} // namespace qdq7test
