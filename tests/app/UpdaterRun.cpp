/*
 * Starts the updater as a child process in its own process group, with an environment built from
 * the caller's settings, and drives and inspects it on the X display. Control runs in polling
 * loops: waitForMap re-reads the widget-map file the program writes, and mainWindow,
 * waitForMainWindow and waitForDialog ask XSession for the program's windows until a condition
 * holds, a deadline passes or the child has exited. Clicks and captures turn the map's logical
 * rectangles into device pixels by multiplying by the scale. waitForExit reaps the child once and
 * keeps its status in m_status, which running() and the destructor rely on.
 */
#include "UpdaterRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qdq7test {

namespace {

// The wizard's area in logical pixels, and its name in the map.
constexpr int kContentWidth = 627;
constexpr int kContentHeight = 335;
// The map entry that capture() crops to; find() also accepts it as the last part of a longer path.
constexpr char kRoot[] = "FirmwareUpdaterMainWidget";
// Interval between polls of the map file and the window list.
constexpr auto kPoll = 20ms;

using Clock = std::chrono::steady_clock;

// Runs a program to its end; its exit status, or -1.
int runToEnd(std::vector<std::string> const& arguments)
{
    // The pointers point into `arguments`, which outlives the spawn and wait.
    std::vector<char*> argv;
    for (auto const& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the first argument, and the child inherits this process's
    // environment.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal gives -1, the same as a failed spawn or wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Exact key first; otherwise the first key, in the map's sorted order, ending in "/name":
// "OkButton" matches "Main/OkButton" but not "Main/XOkButton" or a bare "Button".
tWidget const* tWidgetMap::find(std::string const& name) const
{
    if (auto it = widgets.find(name); it != widgets.end())
        return &it->second;
    for (auto const& [path, widget] : widgets)
        if (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
            path[path.size() - name.size() - 1] == '/')
            return &widget;
    return nullptr;
}

// `map` is only replaced when the whole file parses, so a file caught mid-write leaves the
// caller's previous map untouched.
bool readWidgetMap(std::filesystem::path const& path, tWidgetMap& map)
{
    std::ifstream in(path);
    std::string word;
    tWidgetMap read;
    if (!(in >> word >> read.page) || word != "page")
        return false;
    std::string line;
    // Drops the rest of the "page N" line so that the loop starts at the first widget line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string name;
        tWidget w;
        int visible = 0;
        // Expected line: name x y width height visible hasFocus, for example "Main/OkButton 10 20
        // 80 30 1 -"; any line short of fields fails the whole read.
        if (!(fields >> name >> w.rect.x >> w.rect.y >> w.rect.width >> w.rect.height >> visible >> w.hasFocus))
            return false;
        w.visible = visible != 0;
        read.widgets[name] = w;
    }
    map = std::move(read);
    return true;
}

int xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    return runToEnd(arguments);
}

UpdaterRun::UpdaterRun(XSession& x, TempDir const& dir, tRunOptions options)
    : m_x(x), m_options(std::move(options)), m_map(dir / "map"), m_errors(dir / "stderr")
{
    // Parks the pointer at the bottom-right corner before the program draws, so that no hover look
    // shows in its first frames.
    movePointerAway();
    std::vector<std::pair<std::string, std::string>> settings = {
        {"XDG_RUNTIME_DIR", dir.path().string()},
        {"QDQ7_UPDATER_WIDGET_MAP", m_map.string()},
        {"GDK_BACKEND", "x11"},
        {"GDK_SCALE", std::to_string(m_options.scale)},
        {"NO_AT_BRIDGE", "1"}, // no accessibility bus on the test display
    };
    if (!m_options.scenario.empty()) {
        settings.emplace_back("BHL2_USB_BACKEND", "sim");
        settings.emplace_back("BHL2_SIM_SCENARIO", m_options.scenario);
    }
    // Caller entries override a built-in setting of the same key or are appended, so the Wayland
    // test's {"DISPLAY", ""} becomes "DISPLAY=".
    for (auto const& [key, value] : m_options.environment) {
        auto same = std::find_if(settings.begin(), settings.end(), [&](auto const& s) { return s.first == key; });
        if (same != settings.end())
            same->second = value;
        else
            settings.emplace_back(key, value);
    }

    std::vector<std::string> environment;
    // Inherited variables whose key is among the settings are dropped, so each key appears exactly
    // once in the child's environment.
    for (char** e = environ; *e; ++e) {
        std::string const entry = *e;
        std::string const key = entry.substr(0, entry.find('='));
        if (std::none_of(settings.begin(), settings.end(), [&](auto const& s) { return s.first == key; }))
            environment.push_back(entry);
    }
    for (auto const& [key, value] : settings)
        environment.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto const& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // A custom command replaces the whole command line, for example a wrapper that starts the
    // program itself.
    std::vector<std::string> command = m_options.command;
    if (command.empty())
        command.push_back(QDQ7_UPDATER_PROGRAM);
    std::vector<char*> argv;
    for (auto const& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A process group of its own: what the program starts ends with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 makes the child's pid its group id, which is what kill(-m_pid, ...) in the
    // destructor reaches.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Standard error goes to a fresh file each run, read back by standardError(); standard output
    // is discarded.
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure m_pid stays -1, so running() is false, waits fail at once and the destructor does
    // nothing.
    if (posix_spawnp(&m_pid, argv[0], &files, &attributes, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
}

UpdaterRun::~UpdaterRun()
{
    if (m_pid <= 0)
        return;
    // SIGTERM goes to the program alone first; only if it is still running after 3 seconds is the
    // whole group killed and reaped with a blocking wait.
    if (!m_ended) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        if (!waitForExit(status, 3s)) {
            ::kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
    ::kill(-m_pid, SIGKILL); // anything the program left behind
}

bool UpdaterRun::waitForMap(std::function<bool(tWidgetMap const&)> const& done, std::chrono::milliseconds timeout,
                            tWidgetMap& last)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        tWidgetMap map;
        // A missing or half-written file is skipped; `last` keeps the latest map that did parse,
        // even when the wait times out.
        if (readWidgetMap(m_map, map)) {
            last = map;
            if (done(map))
                return true;
        }
        // The condition is checked before the deadline, so a zero timeout still reads once; an
        // exited program ends the wait early.
        if (Clock::now() >= deadline || !running())
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

bool UpdaterRun::waitForPage(int page, tWidgetMap& map, std::chrono::milliseconds timeout)
{
    return waitForMap([page](tWidgetMap const& m) { return m.page == page; }, timeout, map);
}

// A candidate must be a managed window of the program's process tree, at least the content size
// times the scale (1254 by 670 at scale 2); among these the largest area wins.
std::optional<tTopLevel> UpdaterRun::mainWindow()
{
    std::optional<tTopLevel> main;
    for (auto const& w : m_x.windowsOf(m_pid))
        if (!w.popup && w.width >= kContentWidth * scale() && w.height >= kContentHeight * scale() &&
            (!main || w.width * w.height > main->width * main->height))
            main = w;
    return main;
}

std::optional<tTopLevel> UpdaterRun::waitForMainWindow(std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        if (auto main = mainWindow())
            return main;
        if (Clock::now() >= deadline || !running())
            return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

bool UpdaterRun::moveToCorner()
{
    auto const window = mainWindow();
    if (!window)
        return false;
    // Skips xdotool when the window already sits at the origin.
    if (window->x == 0 && window->y == 0)
        return true;
    // --sync makes xdotool wait until the move has taken effect.
    return xdotool({"windowmove", "--sync", std::to_string(window->id), "0", "0"}) == 0;
}

std::optional<tTopLevel> UpdaterRun::waitForDialog(std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        auto const main = mainWindow();
        // Only answers once a main window is found; any other managed, viewable window of the
        // process tree is taken as the dialog.
        for (auto const& w : m_x.windowsOf(m_pid))
            if (!w.popup && main && w.id != main->id)
                return w;
        if (Clock::now() >= deadline || !running())
            return std::nullopt;
        std::this_thread::sleep_for(kPoll);
    }
}

bool UpdaterRun::clickAt(int x, int y)
{
    auto const window = mainWindow();
    if (!window)
        return false;
    int const s = scale();
    // Logical to device pixels, aiming at the middle of the scaled pixel: at scale 2, x = 10 gives
    // 21; at scale 1 the coordinate is unchanged.
    int const status = xdotool({"mousemove", "--window", std::to_string(window->id), std::to_string(x * s + s / 2),
                                std::to_string(y * s + s / 2), "click", "1"});
    movePointerAway();
    return status == 0;
}

bool UpdaterRun::click(tWidgetMap const& map, std::string const& name)
{
    tWidget const* w = map.find(name);
    if (!w || !w->visible)
        return false;
    // Integer middle of the rectangle: a widget at x 10, 80 wide, is clicked at x 50.
    return clickAt(w->rect.x + w->rect.width / 2, w->rect.y + w->rect.height / 2);
}

void UpdaterRun::movePointerAway()
{
    if (!m_x.isOpen())
        return;
    // The screen's last pixel; the check above avoids using a zero screen size when no display is
    // open.
    xdotool({"mousemove", std::to_string(m_x.screenWidth() - 1), std::to_string(m_x.screenHeight() - 1)});
}

bool UpdaterRun::focusWindow()
{
    auto const window = mainWindow();
    return window && xdotool({"windowfocus", "--sync", std::to_string(window->id)}) == 0;
}

bool UpdaterRun::capture(tWidgetMap const& map, tImage& image)
{
    auto const window = mainWindow();
    tWidget const* root = map.find(kRoot);
    if (!window || !root)
        return false;
    int const s = scale();
    // The root widget's logical rectangle scaled to device pixels, cropped from the main window.
    return m_x.capture(window->id, root->rect.x * s, root->rect.y * s, root->rect.width * s, root->rect.height * s,
                       image);
}

bool UpdaterRun::waitForExit(int& status, std::chrono::milliseconds timeout)
{
    auto const deadline = Clock::now() + timeout;
    // Once reaped, the stored status is returned again without calling waitpid on a pid that no
    // longer belongs to the child.
    while (!m_ended) {
        if (m_pid <= 0)
            return false;
        // WNOHANG returns at once, so the loop polls every 5 ms until the deadline.
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_ended = true;
            break;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    status = m_status;
    return true;
}

// A zero timeout makes waitForExit one non-blocking check; a reaped or never-started child counts
// as not running.
bool UpdaterRun::running()
{
    int status = 0;
    return m_pid > 0 && !waitForExit(status, 0ms);
}

// Reads the whole standard-error file; a missing file gives an empty string.
std::string UpdaterRun::standardError() const
{
    std::ifstream in(m_errors);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace qdq7test
