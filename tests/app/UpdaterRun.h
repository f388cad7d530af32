#pragma once
// One run of the desktop updater on the test display, watched through the
// widget map it writes (QDQ7_UPDATER_WIDGET_MAP: "page <N>", then one line per
// named widget with its window rectangle in logical pixels, whether it is
// shown and its "hasFocus" attribute) and driven with xdotool at those
// rectangles, as a user would click.

#include "Golden.h"
#include "TempDir.h"
#include "XSession.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qdq7test {

using namespace std::chrono_literals;

// The wizard's pages, numbered as its states.
enum ePage
{
    ePageNoDevice = 0,
    ePageNoUpdate = 1,
    ePageUpdateAvailable = 2,
    ePageUpdating = 3,
    ePageNoUpdateMode = 4,
    ePageSuccess = 5,
    ePageFailed = 6
};

struct tWidget
{
    tRect rect;
    bool visible = false;
    std::string hasFocus; // "-" when the widget has no such attribute
};

struct tWidgetMap
{
    int page = -1;
    std::map<std::string, tWidget> widgets;

    // The widget of that name, or of a path ending in "/name".
    tWidget const* find(std::string const& name) const;
    bool shows(std::string const& name) const
    {
        tWidget const* w = find(name);
        return w && w->visible;
    }
};

// Reads a widget map; false while the file is missing or incomplete.
bool readWidgetMap(std::filesystem::path const& path, tWidgetMap& map);

// Runs a command to its end with xdotool's exit status.
int xdotool(std::vector<std::string> arguments);

struct tRunOptions
{
    tRunOptions(std::string scenarioText = {}, int scaleFactor = 1)
        : scenario(std::move(scenarioText)), scale(scaleFactor)
    {
    }
    std::string scenario; // of the simulated controller; empty: no simulated backend set
    int scale = 1;        // GDK_SCALE
    std::vector<std::string> command; // empty: the updater alone; else the whole command line
    std::vector<std::pair<std::string, std::string>> environment;
};

// Each test runs the program in a directory of its own (TempDir): the
// single-instance lock (as XDG_RUNTIME_DIR), the widget maps and the
// program's standard error.
using testsupport::TempDir;

class UpdaterRun
{
public:
    UpdaterRun(XSession& x, TempDir const& dir, tRunOptions options);
    ~UpdaterRun(); // kills what still runs
    UpdaterRun(UpdaterRun const&) = delete;
    UpdaterRun& operator=(UpdaterRun const&) = delete;

    pid_t pid() const { return m_pid; }
    int scale() const { return m_options.scale; }

    // The widget map watched from now on (a run under a wrapper may start the
    // program more than once, each time with a map of its own).
    void watchMap(std::filesystem::path path) { m_map = std::move(path); }
    std::filesystem::path const& mapPath() const { return m_map; }

    // Waits, polling the widget map, until `done` holds for it; the last map
    // read is kept in `last`.
    bool waitForMap(std::function<bool(tWidgetMap const&)> const& done, std::chrono::milliseconds timeout,
                    tWidgetMap& last);
    bool waitForPage(int page, tWidgetMap& map, std::chrono::milliseconds timeout = 30s);

    // The program's main window (its largest mapped top-level window).
    std::optional<tTopLevel> mainWindow();
    std::optional<tTopLevel> waitForMainWindow(std::chrono::milliseconds timeout = 15s);
    // Moves the main window to the screen's top left corner, so that all of
    // it is on screen (the server shows nothing of what lies outside, and a
    // window at scale 2 is large).
    bool moveToCorner();
    // Another mapped, managed window of the program (the quit question).
    std::optional<tTopLevel> waitForDialog(std::chrono::milliseconds timeout = 10s);

    // Clicks the middle of a named widget of the map, then moves the pointer
    // off the window so that no hover look stays in the pictures.
    bool click(tWidgetMap const& map, std::string const& name);
    bool clickAt(int x, int y); // window coordinates (the map's), logical pixels
    void movePointerAway();
    bool focusWindow();

    // The wizard's area (the map's root widget, below the menu bar) in
    // device pixels.
    bool capture(tWidgetMap const& map, tImage& image);

    bool waitForExit(int& status, std::chrono::milliseconds timeout);
    bool running();
    std::string standardError() const;

private:
    XSession& m_x;
    tRunOptions m_options;
    std::filesystem::path m_map;
    std::filesystem::path m_errors;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = 0;
};

} // namespace qdq7test
