// The GTK binding on an X display (only an Xvfb server, which the test
// command starts): real windows, input injected with xdotool, screenshots
// taken with ImageMagick.

#include "TempDir.h"
#include "TestDoubles.h"

#include "UIA/BusyCursor.h"
#include "UIA/CursorManager.h"
#include "UIA/DeviceContext.h"
#include "UIA/GTK/Binding.h"
#include "UIA/Keys.h"
#include "UIA/Menu.h"
#include "UIA/Picture.h"
#include "Window_UIA_GTK.h"

#include <gtest/gtest.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace uiatest;
using namespace std::chrono_literals;

namespace uiatest {
void pressCloseButton(unsigned long window);
bool isX11Display();
} // namespace uiatest

namespace {

// Set once in SetUpTestSuite; SetUp skips every test unless both are true.
bool g_displayOk = false;
bool g_displayIsXvfb = false;

// The tests inject keys and clicks: they run only on a virtual X server
// (the test command starts one), never on somebody's desktop. Xvfb names its
// input devices after itself.
bool isXvfb()
{
    // Looks at every device of the default seat; any name that begins with "Xvfb " marks the
    // server.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (!seat)
        return false;
    GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL);
    bool found = false;
    for (GList* d = devices; d; d = d->next)
        found = found || g_str_has_prefix(gdk_device_get_name(GDK_DEVICE(d->data)), "Xvfb ");
    // Only the list is freed; the devices stay with GDK.
    g_list_free(devices);
    return found;
}

// Runs a program to its end; its exit status.
int run(std::vector<std::string> const& argv, std::vector<std::string> const& env = {})
{
    // g_spawn_sync takes a null-terminated char* array, hence the casts over the caller's strings.
    std::vector<char*> args;
    for (auto const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Starts from the test's own environment and overrides each NAME=VALUE pair given.
    gchar** envp = g_get_environ();
    for (auto const& e : env) {
        auto const eq = e.find('=');
        envp = g_environ_setenv(envp, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
    }
    gint status = -1;
    GError* error = nullptr;
    // Blocks until the child exits; its output is not captured.
    g_spawn_sync(nullptr, args.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                 &error);
    g_strfreev(envp);
    // A spawn failure, such as a missing program, fails the test and returns -1.
    if (error) {
        ADD_FAILURE() << argv[0] << ": " << error->message;
        g_error_free(error);
        return -1;
    }
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program and answers what it printed.
std::string capture(std::vector<std::string> const& argv)
{
    std::vector<char*> args;
    for (auto const& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Only standard output is collected. Spawn errors and the exit status are ignored, so the
    // result is empty text when nothing ran.
    gchar* out = nullptr;
    gint status = -1;
    g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr, &status,
                 nullptr);
    std::string result = out ? out : "";
    g_free(out);
    return result;
}

// args is taken by value so the program name can be put in front.
int xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    return run(args);
}

// xdotool and import take the X window id as a decimal number.
std::string xid(unsigned long id)
{
    return std::to_string(id);
}

// Pixels as 0xRRGGBB, row after row, width pixels per row.
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[std::size_t(y) * width + x]; }
};

// The window's pixels as the X server shows them.
bool screenshot(unsigned long window, Screenshot& shot)
{
    // mkstemp reserves a unique name; the file is closed at once because import writes to the path
    // itself.
    char path[] = "/tmp/uia-shot-XXXXXX";
    int const fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    // The ppm: prefix makes ImageMagick write PPM even though the name has no extension.
    std::string const file = std::string("ppm:") + path;
    bool ok = run({"import", "-silent", "-window", xid(window), "-depth", "8", file}) == 0;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    // Only 8-bit samples are accepted, matching -depth 8.
    ok = ok && magic == "P6" && maxValue == 255 && shot.width > 0 && shot.height > 0;
    if (ok) {
        std::vector<unsigned char> bytes(std::size_t(shot.width) * shot.height * 3);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        // A short read from a truncated file fails the shot.
        ok = in.gcount() == std::streamsize(bytes.size());
        shot.rgb.resize(std::size_t(shot.width) * shot.height);
        for (std::size_t i = 0; ok && i < shot.rgb.size(); ++i)
            shot.rgb[i] = (std::uint32_t(bytes[3 * i]) << 16) | (std::uint32_t(bytes[3 * i + 1]) << 8) |
                          bytes[3 * i + 2];
    }
    // The temporary file is removed whether or not the shot succeeded.
    unlink(path);
    return ok;
}

// An opaque colour from the position: red is 3x, green is 5y and blue is x*y, each mod 256. For
// example, (10, 20) gives 0xFF1E64C8; the comparison below drops the alpha byte.
std::uint32_t pattern(int x, int y)
{
    return 0xFF000000u | (std::uint32_t((x * 3) & 0xFF) << 16) | (std::uint32_t((y * 5) & 0xFF) << 8) |
           std::uint32_t((x * y) & 0xFF);
}

// Paints the test pattern at the device resolution of the paint pass.
struct PatternWindow : TestWindow
{
    int paints = 0;
    float paintedScale = 0;
    explicit PatternWindow(EventLog& log) : TestWindow(log, "win")
    {
        // Handles only paint events. The picture is sized in device pixels, the content size times
        // the paint's backing scale and rounded, so at scale 2 a 160 x 100 window gets 320 x 200
        // pattern pixels.
        handler = [this](unsigned id, EventData* data) {
            if (id != kEventWindowPaint)
                return false;
            auto* dc = static_cast<PaintEventData*>(data)->deviceContext;
            paintedScale = dc->getBackingScaleFactor();
            GP::Point const size = getSize(true);
            int const w = int(std::lround(size.x * paintedScale)),
                      h = int(std::lround(size.y * paintedScale));
            UIA::Picture picture;
            picture.setSize(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture.getRow(y)[x] = pattern(x, y);
            dc->updateFromPicture(picture, false);
            ++paints;
            return true;
        };
    }
};

class GtkDisplay : public ::testing::Test
{
protected:
    // GTK is initialised once for the whole suite, and the outcome is kept in the globals; without
    // DISPLAY, initialisation is not even tried.
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY"))
            g_displayOk = gtk_init_check(nullptr, nullptr);
        g_displayIsXvfb = g_displayOk && isX11Display() && isXvfb();
    }

    // Skips without a display or on a server other than Xvfb, and fails if a named display could
    // not be opened. Each test gets a fresh binding and a created module, with the lines logged
    // during creation dropped.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (the test command starts Xvfb)";
        ASSERT_TRUE(g_displayOk) << "cannot open the display " << std::getenv("DISPLAY");
        ASSERT_TRUE(isX11Display());
        if (!g_displayIsXvfb)
            GTEST_SKIP() << "injects input: runs only on an Xvfb server (scripts/test starts one)";
        binding = std::make_unique<GTK::Binding>();
        module = std::make_unique<TestModule>(log);
        ASSERT_TRUE(module->create());
        app = module->app;
        log.lines.clear();
    }
    // The windows and the module go before the binding, and the loop is pumped for 20 ms so that
    // work queued by the teardown runs while the binding still exists.
    void TearDown() override
    {
        // A skipped SetUp leaves no module, so there is nothing to tear down.
        if (!module)
            return;
        Application::destroyAllWindows();
        module->deInit(module->isInitialised());
        module.reset();
        pump(20ms);
        binding.reset();
    }

    // Runs the real GLib loop until the predicate holds or the timeout passes; returns false on
    // timeout.
    bool waitFor(std::function<bool()> const& predicate, std::chrono::milliseconds timeout = 5000ms)
    {
        return binding->getLoop().iterateUntil(predicate, timeout);
    }
    bool waitForLine(std::string const& line, std::chrono::milliseconds timeout = 5000ms)
    {
        return waitFor([&] { return log.contains(line); }, timeout);
    }
    // Runs the loop for the whole time, because the predicate never holds.
    void pump(std::chrono::milliseconds time)
    {
        binding->getLoop().iterateUntil([] { return false; }, time);
    }
    // The window is placed at (60, 40) with the given content size, and is fixed-size unless
    // another style is passed.
    static UIA::Window::CreateData createData(int w, int h, char const* title,
                                              std::uint32_t style = kStyleFixedSize)
    {
        UIA::Window::CreateData data;
        data.validFields = kCreateHasSize | kCreateHasPosition;
        data.rect = GP::Rect::fromPosSize(GP::Point(60, 40), GP::Point(w, h));
        data.style = style;
        data.setTitle(title);
        return data;
    }
    // Shows the window and waits until it is on screen, painted and focused.
    unsigned long showAndFocus(PatternWindow& window)
    {
        window.show(true);
        // 0 would mean the window has no X window yet.
        unsigned long const id = GTK::getX11WindowId(window);
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(waitFor([&] { return window.paints > 0; }));
        EXPECT_EQ(xdotool({"windowfocus", "--sync", xid(id)}), 0);
        EXPECT_TRUE(waitForLine("win 1000008")); // became key
        // Lets the remaining focus and paint events settle before the caller clears the log.
        pump(50ms);
        return id;
    }

    EventLog log;
    std::unique_ptr<GTK::Binding> binding;
    std::unique_ptr<TestModule> module;
    TestApp* app = nullptr;
};

// The painted pattern must reach the X server unchanged. The shot is the content size times the
// scale, and every pixel equals the pattern at its device coordinate without alpha; only the first
// five mismatches are reported.
TEST_F(GtkDisplay, PaintedPictureArrivesOnScreenPixelForPixel)
{
    GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
    if (gdk_visual_get_depth(visual) < 24)
        GTEST_SKIP() << "the display has fewer than 24 bits per pixel";
    // Set only by the re-run below; the first run expects scale 1.
    char const* expected = std::getenv("UIA_TEST_EXPECT_SCALE");
    int const scale = expected ? std::atoi(expected) : 1;

    PatternWindow window(log);
    window.create(createData(160, 100, "Pattern"));
    unsigned long const id = showAndFocus(window);
    EXPECT_EQ(window.getBackingScaleFactor(), float(scale));
    EXPECT_EQ(window.paintedScale, float(scale));
    EXPECT_EQ(window.getSize(true), GP::Point(160, 100));

    Screenshot shot;
    ASSERT_TRUE(screenshot(id, shot));
    // No window manager: the window is its content, device pixels.
    ASSERT_EQ(shot.width, 160 * scale);
    ASSERT_EQ(shot.height, 100 * scale);
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y) != (pattern(x, y) & 0xFFFFFFu) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << shot.at(x, y)
                              << ", painted " << (pattern(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0);

    // The child re-runs only this test with GDK_SCALE=2 and the expected scale set, so it does not
    // start another child; exit status 0 means the child's test passed.
    if (!expected) {
        // The same at twice the display scale, in a process of its own
        // (GDK reads its scale when the display opens).
        EXPECT_EQ(
            run({"/proc/self/exe", "--gtest_filter=GtkDisplay.PaintedPictureArrivesOnScreenPixelForPixel"},
                {"GDK_SCALE=2", "UIA_TEST_EXPECT_SCALE=2"}),
            0);
    }
}

// A window created while the display had one scale and shown at another (a
// second monitor, or the scale changed meanwhile) is told the scale it gets.
TEST_F(GtkDisplay, TheScaleAWindowGetsWhenShownIsAnnounced)
{
    GdkDisplay* display = gdk_display_get_default();
    if (std::getenv("GDK_SCALE"))
        GTEST_SKIP() << "GDK_SCALE fixes the scale";
    PatternWindow window(log);
    window.create(createData(120, 80, "Scale"));
    ASSERT_EQ(window.getBackingScaleFactor(), 1.0f);
    // Raises the X11 window scale after the window is created. The Restore guard puts 1 back at
    // scope exit, even when an assertion returns early.
    gdk_x11_display_set_window_scale(display, 2);
    struct Restore
    {
        GdkDisplay* display;
        ~Restore() { gdk_x11_display_set_window_scale(display, 1); }
    } restore{display};
    log.lines.clear();
    showAndFocus(window);
    EXPECT_EQ(window.getBackingScaleFactor(), 2.0f);
    // The window is told the new scale through its own event, then paints at 2.
    EXPECT_TRUE(log.contains("win 1000015 scale=2"));
    EXPECT_EQ(window.paintedScale, 2.0f);
}

TEST_F(GtkDisplay, MouseAndWheelArriveAsNumberedEvents)
{
    // A generous double-click time: a loaded machine must not split the
    // double click below into two single ones.
    GtkSettings* settings = gtk_settings_get_default();
    gint doubleClickTime = 0;
    g_object_get(settings, "gtk-double-click-time", &doubleClickTime, nullptr);
    g_object_set(settings, "gtk-double-click-time", 3000, nullptr);
    // Puts the previous double-click time back at scope exit, even when an assertion returns
    // early.
    struct Restore
    {
        GtkSettings* settings;
        gint time;
        ~Restore() { g_object_set(settings, "gtk-double-click-time", time, nullptr); }
    } restore{settings, doubleClickTime};

    PatternWindow window(log);
    window.create(createData(200, 120, "Mouse"));
    unsigned long const id = showAndFocus(window);
    log.lines.clear();

    // Coordinates are relative to the window; each logged line carries content coordinates and the
    // modifier mask.
    xdotool({"mousemove", "--window", xid(id), "30", "40"});
    EXPECT_TRUE(waitForLine("win 1004 (30,40) mods=0"));
    // One click logs a press and a release with different state values, both at the last pointer
    // position.
    xdotool({"click", "1"});
    EXPECT_TRUE(waitForLine("win 1000 btn=1 state=2 (30,40) mods=0"));
    EXPECT_TRUE(log.contains("win 1000 btn=1 state=1 (30,40) mods=0"));
    // The second press of a quick pair is the double click; GDK's extra
    // double-click event adds nothing.
    xdotool({"click", "--repeat", "2", "--delay", "30", "3"});
    // X button 3 is logged as btn=2, and the second press of the pair carries state 3.
    EXPECT_TRUE(waitForLine("win 1000 btn=2 state=3 (30,40) mods=0"));
    // Ctrl is the Command modifier; Super+click is the right button.
    xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(waitForLine("win 1000 btn=1 state=1 (30,40) mods=20000000"));
    xdotool(
        {"keydown", "super", "mousemove", "--window", xid(id), "31", "40", "click", "1", "keyup", "super"});
    // Super+click arrives as button 2 with no modifier left.
    EXPECT_TRUE(waitForLine("win 1000 btn=2 state=1 (31,40) mods=0"));
    // Wheel away from the user, towards the user, tilted left.
    xdotool({"click", "4", "click", "5", "click", "6"});
    // Here axis 0 carries the tilt, and axis 1 carries the vertical wheel, with opposite signs for
    // the two directions.
    EXPECT_TRUE(waitForLine("win 1003 axis=0 delta=333"));
    EXPECT_TRUE(log.contains("win 1003 axis=1 delta=800"));
    EXPECT_TRUE(log.contains("win 1003 axis=1 delta=-800"));
    // A drag, and leaving the window.
    xdotool({"mousedown", "1", "mousemove", "--window", xid(id), "50", "60", "mouseup", "1"});
    EXPECT_TRUE(waitForLine("win 1001 (50,60) mods=0"));
    // A position outside the 200 x 120 content sends the leave event with that outside position.
    xdotool({"mousemove", "--window", xid(id), "500", "500"});
    EXPECT_TRUE(waitForLine("win 1005 (500,500) mods=0"));

    // A pop-up that tracks the mouse globally sees the other window's
    // buttons at (-1, -1); that window does not.
    TestPanel popup(log, "popup");
    UIA::Window::CreateData data = createData(40, 40, "Popup");
    data.rect = GP::Rect::fromPosSize(GP::Point(400, 300), GP::Point(40, 40));
    // An overlay-class panel at (400, 300), away from the main window's content.
    popup.create(data, kWindowClassOverlay);
    popup.show(true);
    popup.setTrackMouseGlobal(true);
    // Gives the pop-up time to map before input is injected.
    pump(100ms);
    log.lines.clear();
    xdotool({"mousemove", "--window", xid(id), "20", "20", "click", "1"});
    EXPECT_TRUE(waitForLine("popup 1000 btn=1 state=2 (-1,-1) mods=0"));
    EXPECT_TRUE(log.contains("popup 1000 btn=1 state=1 (-1,-1) mods=0"));
    // While the pop-up tracks globally, the main window gets no button event of its own.
    EXPECT_FALSE(log.contains("win 1000 btn=1 state=1 (20,20) mods=0"));
    popup.setTrackMouseGlobal(false);
    // With tracking off, clicks reach the main window again at its own coordinates.
    xdotool({"click", "1"});
    EXPECT_TRUE(waitForLine("win 1000 btn=1 state=1 (20,20) mods=0"));
}

TEST_F(GtkDisplay, KeysArriveWithKeyCodesTextAndModifiers)
{
    PatternWindow window(log);
    window.create(createData(200, 120, "Keys"));
    showAndFocus(window);
    log.lines.clear();

    // The test waits only for the line of the last key (Ctrl+R) and then checks each earlier line,
    // so one wait covers the whole sequence in order.
    xdotool({"key", "a", "shift+Tab", "Left", "F5", "KP_Enter", "1", "ctrl+r"});
    EXPECT_TRUE(waitForLine("win 1100 key=20000052 scan=52 first=1"));
    for (char const* line :
         {"win 1100 key=41 scan=41 first=1", "win 1102 text=a", "win 1101 key=41 scan=41",
          "win 1100 key=10000003 scan=3 first=1", "win 1100 key=10 scan=10 first=1",
          "win 1100 key=10005 scan=10005 first=1", "win 1100 key=800005 scan=800005 first=1",
          "win 1100 key=31 scan=31 first=1", "win 1102 text=1", "win 1103 mods=10000000 vk=56"})
        EXPECT_TRUE(log.contains(line)) << line;
    // Unhandled keys go on to the application.
    EXPECT_TRUE(log.contains("app 1100 key=41 scan=41 first=1"));
}

// The drawing area that holds a window's content (the last child of its box).
GtkWidget* contentArea(UIA::WindowBase const& window)
{
    // The top-level holds one box, and the drawing area is its last child, after any menu bar;
    // returns null if the box is empty.
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(window.getOSHandle()));
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    GtkWidget* area = children ? GTK_WIDGET(g_list_last(children)->data) : nullptr;
    // Frees only the list; the widgets stay with the box.
    g_list_free(children);
    return area;
}

TEST_F(GtkDisplay, KeyFocusMovesOnlyInsideTheWindow)
{
    // Before the window is shown: key focus neither shows it nor takes away
    // its will-show event.
    TestWindow later(log, "later");
    UIA::Window::CreateData data = createData(120, 80, "Later");
    data.rect = GP::Rect::fromPosSize(GP::Point(400, 300), GP::Point(120, 80));
    later.create(data);
    auto* laterNative = static_cast<GtkWidget*>(later.getOSHandle());
    // On a hidden window, key focus only records the focused widget inside it, as the checks below
    // confirm.
    later.setKeyFocus();
    pump(200ms);
    EXPECT_FALSE(later.isVisible());
    EXPECT_FALSE(gtk_widget_get_mapped(laterNative));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(laterNative)), contentArea(later));

    // Another window in front keeps the keyboard when the one behind moves
    // its key focus.
    PatternWindow front(log);
    front.create(createData(200, 120, "Front"));
    log.lines.clear();
    later.show(true);
    EXPECT_TRUE(log.contains("later 1000013")) << "the first show(true) sends will-show";
    // Waits until the window is mapped, so the next window opens in front of it.
    ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(laterNative); }));
    showAndFocus(front);
    log.lines.clear();
    // The window behind moves its focus while front holds the keyboard. Neither window may log a
    // focus change, and a key still goes to front.
    later.setKeyFocus();
    pump(300ms);
    EXPECT_FALSE(log.contains("later 1000008"));
    EXPECT_FALSE(log.contains("win 1000007"));
    xdotool({"key", "a"});
    EXPECT_TRUE(waitForLine("win 1100 key=41 scan=41 first=1"));
    EXPECT_FALSE(log.contains("later 1100 key=41 scan=41 first=1"));
}

TEST_F(GtkDisplay, MenuShortcutAndMenuClickArriveAsCommands)
{
    app->setApplicationTitle("Menu Test");
    HMenuBar bar;
    bar.create();
    HPopupMenu help;
    help.create();
    // Two Help items with commands 40000 and 40001; the second has Command+K as its shortcut.
    help.insertCommandAt(-1, "Visit the Knowledge Base", 40000, 0, 0);
    help.insertCommandAt(-1, "Visit the web site", 40001, 0, kModifierCommand | 'K');
    bar.insertSubMenuAt(-1, "&Help", help);
    app->setMenu(bar);
    app->handledCommands = {40000, 40001};

    PatternWindow window(log);
    window.create(createData(300, 100, "Menus"));
    unsigned long const id = showAndFocus(window);
    // The menu bar sits above the content; the content keeps its size.
    EXPECT_EQ(window.getSize(true), GP::Point(300, 100));
    GP::Rect frame, content;
    window.getRect(frame, false);
    window.getRect(content, true);
    // The content's top lies below the frame's top, and the menu bar fills the difference.
    EXPECT_GT(content.top, frame.top);
    log.lines.clear();

    // Command is Ctrl under GTK, so Ctrl+K fires the shortcut of item 40001.
    xdotool({"key", "ctrl+k"});
    EXPECT_TRUE(waitForLine("app 1200 cmd=40001"));

    // Click "Help" in the bar, then the first item of the menu that opens.
    auto* toplevel = static_cast<GtkWidget*>(window.getOSHandle());
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(toplevel));
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    // The box's first child must be the menu bar, and Help is the second of its two items.
    ASSERT_TRUE(children && GTK_IS_MENU_BAR(children->data));
    GList* barItems = gtk_container_get_children(GTK_CONTAINER(children->data));
    ASSERT_EQ(g_list_length(barItems), 2u);
    GtkWidget* helpItem = GTK_WIDGET(g_list_nth_data(barItems, 1));
    // The & mnemonic marker becomes GTK's underscore.
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(helpItem)), "_Help");
    GtkWidget* helpMenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(helpItem));
    g_list_free(barItems);
    g_list_free(children);
    int x = 0, y = 0;
    // A point 10, 5 inside the item, in window coordinates for xdotool.
    gtk_widget_translate_coordinates(helpItem, toplevel, 10, 5, &x, &y);
    xdotool({"mousemove", "--window", xid(id), std::to_string(x), std::to_string(y), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return gtk_widget_get_mapped(helpMenu); }));
    EXPECT_TRUE(log.contains("app 1202 cmd=-1")); // the menu is about to open
    pump(100ms);
    GList* items = gtk_container_get_children(GTK_CONTAINER(helpMenu));
    GtkWidget* first = GTK_WIDGET(items->data);
    g_list_free(items);
    int rx = 0, ry = 0;
    // The open menu is a top-level of its own, so its screen origin plus the item's offset gives
    // absolute coordinates.
    GtkWidget* popup = gtk_widget_get_toplevel(first);
    gdk_window_get_origin(gtk_widget_get_window(popup), &rx, &ry);
    int ix = 0, iy = 0;
    gtk_widget_translate_coordinates(first, popup, 10, 5, &ix, &iy);
    // Moves to the item first and clicks after a pause, so the menu has highlighted the item
    // before the press.
    xdotool({"mousemove", std::to_string(rx + ix), std::to_string(ry + iy)});
    pump(100ms);
    xdotool({"click", "1"});
    EXPECT_TRUE(waitForLine("app 1200 cmd=40000"));

    // Ctrl+Q: the application menu's Quit item runs the quit protocol.
    pump(100ms);
    xdotool({"key", "ctrl+q"});
    EXPECT_TRUE(waitForLine("app 10002 allow=1"));
    EXPECT_TRUE(app->isQuitRequested());
}

// The handler answers the limits query with a minimum of 150 x 100 and a maximum of 400 x 300.
// Content-size requests outside those limits are clamped asynchronously, so the test waits: 50 x
// 40 becomes 150 x 100, and 1000 x 900 becomes 400 x 300.
TEST_F(GtkDisplay, SizeLimitsAreAskedAfterCreationAndHoldTheContentSize)
{
    PatternWindow window(log);
    // Keeps the pattern painter for every other event.
    auto const base = window.handler;
    window.handler = [&](unsigned id, EventData* data) {
        if (id != kEventWindowSizeLimits)
            return base(id, data);
        auto* limits = static_cast<SizeLimitsEventData*>(data);
        limits->flags = SizeLimitsEventData::kMinimumValid | SizeLimitsEventData::kMaximumValid;
        limits->minWidth = 150;
        limits->minHeight = 100;
        limits->maxWidth = 400;
        limits->maxHeight = 300;
        return true;
    };
    // Style 0 instead of fixed size, so setSize can resize the window.
    window.create(createData(200, 120, "Limits", 0));
    // Nothing is asked of the window before it exists.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "win 1000000");
    EXPECT_TRUE(log.contains("win 1000010"));
    showAndFocus(window);
    EXPECT_EQ(window.getSize(true), GP::Point(200, 120));

    window.setSize(GP::Point(50, 40), true);
    EXPECT_TRUE(waitFor([&] { return window.getSize(true) == GP::Point(150, 100); }))
        << window.getSize(true).x << " x " << window.getSize(true).y;
    window.setSize(GP::Point(1000, 900), true);
    EXPECT_TRUE(waitFor([&] { return window.getSize(true) == GP::Point(400, 300); }))
        << window.getSize(true).x << " x " << window.getSize(true).y;
}

TEST_F(GtkDisplay, CloseButtonRunsTheCloseRequest)
{
    // Heap-allocated and auto-deleted, because an allowed close destroys and deletes the window.
    auto* window = new PatternWindow(log);
    window->setAutoDelete(true);
    window->create(createData(120, 80, "Close"));
    unsigned long const id = showAndFocus(*window);
    auto closeButton = [&] { pressCloseButton(id); };
    app->refuseQuit = true;
    log.lines.clear();
    closeButton();
    EXPECT_TRUE(waitForLine("app 10002 allow=1"));
    EXPECT_TRUE(log.contains("win 1000012 allow=1"));
    // Gives a refused close time to show any late destruction.
    pump(50ms);
    EXPECT_FALSE(log.contains("win 1000001"));
    EXPECT_TRUE(window->isVisible());

    app->refuseQuit = false;
    closeButton();
    EXPECT_TRUE(waitForLine("win deleted"));
    EXPECT_TRUE(log.contains("win 1000001"));
    EXPECT_TRUE(app->isQuitRequested());
}

// A task queued from a worker runs on the main thread once the loop runs. The master timer must
// then tick about every 40 ms: the mean spacing of at least 12 monotonic timestamps must be 39 ms
// or more and below 200 ms.
TEST_F(GtkDisplay, WorkerThreadsAndTheMasterTimerRunOnTheMainLoop)
{
    std::thread::id const mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    std::thread([&] {
        app->executeOnMainThread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
    }).join();
    ASSERT_TRUE(waitFor([&] { return ran; }));
    EXPECT_EQ(ranOn, mainThread);

    struct Ticker : EventTarget
    {
        std::vector<gint64> times;
        bool onEvent(unsigned id, EventData*) override
        {
            if (id == kEventTimer)
                times.push_back(g_get_monotonic_time());
            return true;
        }
    } ticker;
    HEventTimer timer = ticker.setEventTimer(0, 0);
    waitFor([&] { return ticker.times.size() >= 12; }, 3000ms);
    ticker.killEventTimer(timer);
    ASSERT_GE(ticker.times.size(), 12u);
    // Loosely: never faster than the 40 ms period, and not far slower.
    double const mean =
        double(ticker.times.back() - ticker.times.front()) / double(ticker.times.size() - 1) / 1000.0;
    EXPECT_GE(mean, 39.0);
    EXPECT_LT(mean, 200.0);
}

// The serial number of the cursor the X server shows now, read through a
// connection of the test's own: nothing but the program itself sends the
// program's buffered requests to the server.
class ServerCursor
{
public:
    // A separate Xlib connection from GDK's, closed on destruction; copying is disabled so it is
    // closed only once.
    ServerCursor() : m_display(XOpenDisplay(nullptr)) {}
    ~ServerCursor()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ServerCursor(ServerCursor const&) = delete;
    ServerCursor& operator=(ServerCursor const&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    unsigned long serial() const
    {
        // XFixes reports the cursor now shown, with a serial that changes when the cursor changes;
        // the result is 0 when no image is returned.
        XFixesCursorImage* image = XFixesGetCursorImage(m_display);
        unsigned long const serial = image ? image->cursor_serial : 0;
        if (image)
            XFree(image);
        return serial;
    }
    // Asks again until the serial is `wanted` (or, with `equal` false, until
    // it differs from it), without running the program's main loop: the
    // program's thread stays held as it is during a blocking wait.
    bool waitFor(unsigned long wanted, bool equal) const
    {
        auto const deadline = std::chrono::steady_clock::now() + 5s;
        // Polls every 5 ms for up to 5 s.
        while ((serial() == wanted) != equal) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

private:
    ::Display* m_display;
};

// A BusyCursor guard swaps the window's cursor for the busy one, and the change must reach the X
// server without any main-loop iteration. When the guard ends, the window's own cursor returns
// both in GDK and on the server.
TEST_F(GtkDisplay, TheBusyCursorShowsWhileTheMainThreadIsHeldAndTheOwnComesBack)
{
    PatternWindow window(log);
    ASSERT_TRUE(window.create(createData(200, 120, "Busy")));
    unsigned long const id = showAndFocus(window);
    GdkWindow* area = gtk_widget_get_window(static_cast<GTK::WindowImpl*>(window.getImpl())->getArea());
    ASSERT_NE(area, nullptr);
    void* const hand = CursorManager::getStdCursor(13);
    void* const busy = CursorManager::getStdCursor(CursorManager::kStdCursorBusy);
    ASSERT_NE(busy, nullptr);
    ASSERT_NE(busy, hand);
    window.setCursor(hand);
    // Puts the pointer over the content, so the server shows the window's cursor.
    ASSERT_EQ(xdotool({"mousemove", "--sync", "--window", xid(id), "100", "60"}), 0);
    pump(50ms);
    ServerCursor server;
    ASSERT_TRUE(server.isOpen());
    // The serial of the hand cursor as shown, the reference for both waits below.
    unsigned long const handSerial = server.serial();
    ASSERT_EQ(gdk_window_get_cursor(area), GDK_CURSOR(hand));

    {
        BusyCursor const guard;
        EXPECT_EQ(gdk_window_get_cursor(area), GDK_CURSOR(busy));
        // No main loop iteration from here on, as in a blocking wait.
        EXPECT_TRUE(server.waitFor(handSerial, false)) << "the busy cursor never reached the X server";
    }
    EXPECT_EQ(gdk_window_get_cursor(area), GDK_CURSOR(hand));
    EXPECT_TRUE(server.waitFor(handSerial, true)) << "the window's own cursor did not come back";
}

// The demonstration program end to end: a window with the painted test
// picture and the menu bar, Ctrl+Q ends it, and so does SIGTERM.
TEST_F(GtkDisplay, DemoProgramShowsItsWindowAndQuitsOnCtrlQ)
{
    // Gives the demo its own XDG_RUNTIME_DIR.
    testsupport::TempDir const runtimeDir("uia-demo-rt");
    // Runs the demo twice: first ended with Ctrl+Q, then with SIGTERM.
    for (bool bySignal : {false, true}) {
        gchar** envp = g_environ_setenv(g_get_environ(), "XDG_RUNTIME_DIR", runtimeDir.path().c_str(), TRUE);
        char* argv[] = {const_cast<char*>(UIA_DEMO_PATH), nullptr};
        GPid pid = 0;
        gint out = -1;
        GError* error = nullptr;
        // The child is not reaped automatically, so waitpid below collects its exit status; its
        // standard output comes back through a pipe.
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                             &pid, nullptr, &out, nullptr, &error))
            << (error ? error->message : "");
        g_strfreev(envp);
        // xdotool --sync waits until a visible window named exactly "UIA Demo" appears, then
        // prints its id.
        unsigned long const demoWindow = std::strtoul(
            capture({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^UIA Demo$"}).c_str(),
            nullptr, 10);
        EXPECT_NE(demoWindow, 0u);
        EXPECT_EQ(xdotool({"windowfocus", "--sync", xid(demoWindow)}), 0);
        pump(300ms);
        if (!bySignal) {
            // The test picture: its colour bars are on screen.
            Screenshot shot;
            ASSERT_TRUE(screenshot(demoWindow, shot));
            bool red = false, green = false, blue = false;
            // Checks only that pure red, green and blue pixels occur somewhere in the shot.
            for (std::uint32_t p : shot.rgb) {
                red = red || p == 0xFF0000u;
                green = green || p == 0x00FF00u;
                blue = blue || p == 0x0000FFu;
            }
            EXPECT_TRUE(red && green && blue);
        }
        if (bySignal)
            kill(pid, SIGTERM);
        else
            xdotool({"key", "ctrl+q"});
        int status = -1;
        bool ended = false;
        // Polls up to 500 times at 10 ms, about 5 s. A demo still running after that is killed and
        // reaped, so no child is left behind.
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                g_usleep(10000);
        }
        if (!ended) {
            ADD_FAILURE() << "the demo did not end";
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::string output;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(out, buffer, sizeof buffer)) > 0)
            output.append(buffer, std::size_t(n));
        close(out);
        g_spawn_close_pid(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // Both ways of ending must go through the program's quit and terminate steps, which print
        // these words.
        EXPECT_NE(output.find("quit requested"), std::string::npos) << output;
        EXPECT_NE(output.find("terminated"), std::string::npos) << output;
    }
}

} // namespace
