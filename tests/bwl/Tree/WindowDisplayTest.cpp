// A widget tree in a real GTK window on an X display (only an Xvfb server,
// which the test command starts): xdotool clicks and keys reach the widgets
// under the pointer and in focus.

#include "Probe.h"

#include "BWL/Tree/Window.h"
#include "UIA/GTK/Binding.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gdk/gdkx.h>

using namespace bwltest;
using namespace std::chrono_literals;

namespace {

bool g_displayOk = false;

// Xvfb names its input devices after itself; input is injected only there,
// never into somebody's desktop.
bool isXvfb()
{
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GList* devices = seat ? gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL) : nullptr;
    bool found = false;
    for (GList* d = devices; d; d = d->next)
        found = found || g_str_has_prefix(gdk_device_get_name(GDK_DEVICE(d->data)), "Xvfb ");
    g_list_free(devices);
    return found;
}

int xdotool(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    gint status = -1;
    GError* error = nullptr;
    g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                 &status, &error);
    if (error) {
        ADD_FAILURE() << "xdotool: " << error->message;
        g_error_free(error);
        return -1;
    }
    return status;
}

// Counts the platform's paint events (the toolkit does not paint yet).
class CountingWindow : public BWL::Window<UIA::StandaloneWindow>
{
public:
    int paintEvents = 0;

protected:
    bool onPaintEvent(UIA::PaintEventData&) override
    {
        ++paintEvents;
        return false;
    }
};

class ToolkitWindowOnDisplay : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY"))
            g_displayOk = gtk_init_check(nullptr, nullptr) && isXvfb();
    }
    void SetUp() override
    {
        if (!g_displayOk)
            GTEST_SKIP() << "needs an Xvfb display (the test command starts one)";
        binding = std::make_unique<UIA::GTK::Binding>();
        ASSERT_TRUE(module.create());
    }
    void TearDown() override
    {
        if (!binding)
            return;
        window.reset();
        module.deInit(module.isInitialised());
        pump(20ms);
        binding.reset();
    }
    bool waitFor(std::string const& line)
    {
        return binding->getLoop().iterateUntil(
            [&] { return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end(); }, 5000ms);
    }
    void pump(std::chrono::milliseconds time)
    {
        binding->getLoop().iterateUntil([] { return false; }, time);
    }

    Log log;
    std::unique_ptr<UIA::GTK::Binding> binding;
    TreeModule module;
    std::unique_ptr<CountingWindow> window;
};

TEST_F(ToolkitWindowOnDisplay, ClicksAndKeysReachTheWidgetsUnderThemAndInFocus)
{
    window = std::make_unique<CountingWindow>();
    UIA::Window::CreateData data;
    data.validFields = UIA::kCreateHasSize | UIA::kCreateHasPosition;
    data.rect = GP::Rect::fromPosSize(GP::Point(60, 40), GP::Point(200, 100));
    data.style = UIA::kStyleFixedSize;
    data.setTitle("Widgets");
    ASSERT_TRUE(window->create(data));
    auto root = std::make_shared<Probe>(log);
    window->setRoot(root, "root");
    auto field = addProbe(log, *root, "field", {10, 10, 90, 90});
    field->setAcceptsFocus(true);
    auto button = addProbe(log, *root, "button", {110, 10, 190, 90});
    button->setCanOver(true);
    window->show(true);
    unsigned long const id = UIA::GTK::getX11WindowId(*window);
    ASSERT_NE(id, 0u);
    std::string const xid = std::to_string(id);
    // Focus can be given once the server shows the window: after its first paint.
    ASSERT_TRUE(binding->getLoop().iterateUntil([&] { return window->paintEvents > 0; }, 5000ms));
    ASSERT_EQ(xdotool({"windowfocus", "--sync", xid}), 0);
    pump(100ms); // the event timer lays the tree out

    xdotool({"mousemove", "--window", xid, "150", "50", "click", "1"});
    ASSERT_TRUE(waitFor("button click1 (40,40)"));
    EXPECT_TRUE(std::find(log.lines.begin(), log.lines.end(), "button press1 (40,40)") != log.lines.end());
    EXPECT_EQ(window->getFocusWidget(), nullptr); // the button does not take the focus

    xdotool({"mousemove", "--window", xid, "20", "30", "click", "1"});
    ASSERT_TRUE(waitFor("field click1 (10,20)"));
    EXPECT_TRUE(std::find(log.lines.begin(), log.lines.end(), "button leave (-90,20)") != log.lines.end());
    EXPECT_TRUE(field->isFocus());

    xdotool({"key", "a"});
    EXPECT_TRUE(waitFor("field keydown 41"));
    // A right click on the button goes to the button as button 2.
    xdotool({"mousemove", "--window", xid, "120", "80", "click", "3"});
    EXPECT_TRUE(waitFor("button click2 (10,70)"));
}

} // namespace
