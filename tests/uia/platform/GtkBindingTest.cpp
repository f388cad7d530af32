// Parts of the GTK binding that need no display: key values in both
// directions, the modifier mapping, opening URLs through GIO, and the GLib
// main loop.

#include "Input_UIA_GTK.h"
#include "Menu_UIA_GTK.h"
#include "TempDir.h"
#include "UIA/EventTimerManager.h"
#include "UIA/Events.h"
#include "UIA/GTK/Binding.h"
#include "UIA/Keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace BV::UIA;

namespace {

// GIO reads the desktop's application database from XDG folders once: they
// are pointed at a private one before anything runs. It has one handler, for
// the scheme "qdq7test", that writes its one argument to a file.
struct HandlerDatabase
{
    testsupport::TempDir const directory{"uia-gio"};
    std::string root, output, marker;
    // Builds root/data/applications with the desktop entry, root/config with mimeapps.list, and
    // the handler script. Every XDG data and config variable then points into the root. The *_DIRS
    // variables name a folder that is never created, so no system-wide handler can be chosen.
    HandlerDatabase()
    {
        root = directory.path().string();
        output = root + "/argument";
        marker = root + "/shell-ran";
        std::string const apps = root + "/data/applications";
        mkdir((root + "/data").c_str(), 0700);
        mkdir(apps.c_str(), 0700);
        mkdir((root + "/config").c_str(), 0700);
        std::string const script = root + "/handler.sh";
        // The script writes under a temporary name and then renames the file, so a reader never
        // sees half of it; "$1" is quoted, so the URL stays one argument.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << output << ".tmp'\nmv '" << output
                              << ".tmp' '" << output << "'\n";
        chmod(script.c_str(), 0700);
        // %u hands the URL to Exec as a single argument.
        std::ofstream(apps + "/qdq7test-handler.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" << script
            << " %u\nMimeType=x-scheme-handler/qdq7test;\nNoDisplay=true\n";
        std::ofstream(root + "/config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/qdq7test=qdq7test-handler.desktop\n";
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root + "/none").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/none").c_str(), 1);
    }
};
// A global, so the environment is set during static initialisation, before any test touches GIO.
HandlerDatabase const g_handlers;

// The handler runs as a separate process, so this polls every 10 ms for up to 500 tries (about 5
// s); if the file never appears, it returns a marker text that matches no URL.
std::string readWhenThere(std::string const& path)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(path);
        if (in) {
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
        usleep(10000);
    }
    return "<nothing arrived>";
}

TEST(GtkOpenURL, TheSchemesHandlerGetsTheURLAsOneArgumentWithoutAShell)
{
    // The URL holds command substitutions that a shell would act on; if anything passed it through
    // a shell, touch would create the marker file.
    std::string const url = "qdq7test://kb/article?id=42&lang=en;$(touch " + g_handlers.marker + ")`id`";
    ASSERT_TRUE(GTK::openURL(url.c_str()));
    EXPECT_EQ(readWhenThere(g_handlers.output), url);
    EXPECT_NE(access(g_handlers.marker.c_str(), F_OK), 0) << "a shell interpreted the URL";

    // Null, empty, scheme-less and unhandled-scheme URLs are all refused.
    EXPECT_FALSE(GTK::openURL(nullptr));
    EXPECT_FALSE(GTK::openURL(""));
    EXPECT_FALSE(GTK::openURL("no scheme at all"));
    EXPECT_FALSE(GTK::openURL("qdq7nohandler://x"));
}

// Printable keys map to themselves, keypad digits and the decimal key to plain characters, and
// special keys to fixed control characters or private-use code points. A modifier pressed alone
// maps to nothing.
TEST(GtkKeys, GdkKeysGiveTheReferenceCharacters)
{
    struct Case
    {
        guint keyval;
        std::u16string chars;
    };
    for (Case const& c : {Case{GDK_KEY_a, u"a"},
                          {GDK_KEY_A, u"A"},
                          {GDK_KEY_BackSpace, u"\x7f"},
                          {GDK_KEY_ISO_Left_Tab, u"\x19"},
                          {GDK_KEY_Tab, u"\t"},
                          {GDK_KEY_Return, u"\r"},
                          {GDK_KEY_KP_Enter, u"\x03"},
                          {GDK_KEY_Escape, u"\x1b"},
                          {GDK_KEY_Left, u"\xF702"},
                          {GDK_KEY_KP_Up, u"\xF700"},
                          {GDK_KEY_F1, u"\xF704"},
                          {GDK_KEY_F12, u"\xF70F"},
                          {GDK_KEY_F13, u"\xF710"},
                          {GDK_KEY_Delete, u"\xF728"},
                          {GDK_KEY_Home, u"\xF729"},
                          {GDK_KEY_Page_Down, u"\xF72D"},
                          {GDK_KEY_KP_1, u"1"},
                          {GDK_KEY_KP_Decimal, u"."},
                          {GDK_KEY_odiaeresis, u"\u00f6"},
                          {GDK_KEY_EuroSign, u"\u20ac"},
                          {GDK_KEY_Shift_L, u""}})
        EXPECT_EQ(GTK::referenceCharacters(c.keyval), c.chars) << c.keyval;
}

TEST(GtkKeys, ModifierMappingCtrlIsCommandSuperIsControl)
{
    // Ctrl maps to Command and Super to Control. Caps Lock is kept, while MOD2 and mouse-button
    // state are dropped.
    EXPECT_EQ(GTK::modifiersFromGdk(nullptr, GDK_CONTROL_MASK), kModifierCommand);
    EXPECT_EQ(GTK::modifiersFromGdk(nullptr, GDK_SUPER_MASK), kModifierControl);
    EXPECT_EQ(GTK::modifiersFromGdk(nullptr, GDK_MOD1_MASK | GDK_SHIFT_MASK), kModifierAlt | kModifierShift);
    EXPECT_EQ(GTK::modifiersFromGdk(nullptr, GDK_LOCK_MASK | GDK_MOD2_MASK | GDK_BUTTON1_MASK),
              kModifierCapsLock);
    // X key codes are evdev codes plus 8, so 3 lies below every valid code and maps to a value
    // above 255.
    EXPECT_EQ(GTK::virtualKeyOf(30 + 8), 0u); // evdev A
    EXPECT_EQ(GTK::virtualKeyOf(1 + 8), 53u); // Esc
    EXPECT_GT(GTK::virtualKeyOf(3), 255u);    // no key code below 8
}

// A shortcut of modifier bits and a key becomes a GDK key value plus a mask through KeyEquivalent.
// Letters become lower-case key values with Shift kept in the mask, Command becomes Ctrl, Control
// becomes Super, and keypad keys keep their keypad key values.
TEST(GtkKeys, MenuKeyEquivalentsBecomeGtkAccelerators)
{
    struct Case
    {
        std::uint32_t shortcut;
        guint keyval;
        int modifiers;
    };
    for (Case c : {Case{kModifierCommand | 'Q', GDK_KEY_q, GDK_CONTROL_MASK},
                   {kModifierCommand | kModifierShift | 'S', GDK_KEY_s, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
                   {kModifierCommand | kKeyF5, GDK_KEY_F5, GDK_CONTROL_MASK},
                   {kModifierAlt | kKeyLeft, GDK_KEY_Left, GDK_MOD1_MASK},
                   {kModifierControl | kKeyReturn, GDK_KEY_Return, GDK_SUPER_MASK},
                   {kModifierCommand | kKeyBackspace, GDK_KEY_BackSpace, GDK_CONTROL_MASK},
                   {kModifierCommand | kKeyKeypad | '1', GDK_KEY_KP_1, GDK_CONTROL_MASK},
                   {kModifierCommand | ',', GDK_KEY_comma, GDK_CONTROL_MASK}}) {
        guint keyval = 0;
        GdkModifierType modifiers{};
        ASSERT_TRUE(GTK::keyEquivalentToGdk(DETAIL::keyEquivalentForShortcut(c.shortcut), keyval, modifiers))
            << std::hex << c.shortcut;
        EXPECT_EQ(keyval, c.keyval) << std::hex << c.shortcut;
        EXPECT_EQ(int(modifiers), c.modifiers) << std::hex << c.shortcut;
    }
    guint keyval = 0;
    GdkModifierType modifiers{};
    // An empty key equivalent yields no accelerator.
    EXPECT_FALSE(GTK::keyEquivalentToGdk(DETAIL::KeyEquivalent{}, keyval, modifiers));
}

} // namespace

// --- the GLib main loop (no display needed) ------------------------------------------

struct Thrower : EventTarget
{
    // Throws on the first timer event only, so later ticks show that the loop recovered.
    int ticks = 0;
    bool onEvent(unsigned id, EventData*) override
    {
        if (id == kEventTimer && ++ticks == 1)
            throw std::runtime_error("tick failed");
        return true;
    }
};

// An exception from a tick handler must come out of iterateUntil instead of passing through GLib's
// dispatch, leaving the default context unowned. After that, a posted task must run, and ticks
// must go on until the count reaches 3.
TEST(GtkMainLoop, AnExceptionOfATickEndsTheLoopAndTheLoopStaysUsable)
{
    GTK::Binding binding;
    // The manager takes the binding's timer bridge, so its ticks come from the GLib loop.
    EventTimerManager manager(binding.createTimerBridge());
    Thrower target;
    HEventTimer timer = target.setEventTimer(0, 0);
    // The exception does not unwind through GLib's C frames: it comes out
    // where the loop was run.
    EXPECT_THROW(binding.getLoop().iterateUntil([] { return false; }, std::chrono::milliseconds(2000)),
                 std::runtime_error);
    // GLib finished its dispatch (an exception unwinding through it would
    // have left the context acquired).
    EXPECT_FALSE(g_main_context_is_owner(g_main_context_default()));
    // The master timer and the task queue go on working.
    bool ran = false;
    binding.getLoop().post([&] { ran = true; });
    EXPECT_TRUE(binding.getLoop().iterateUntil([&] { return ran && target.ticks >= 3; },
                                               std::chrono::milliseconds(5000)));
    target.killEventTimer(timer);
}

// A loop destroyed with a queued task and a delayed one leaves neither behind: after 5 ms and a
// full drain of the default context, neither has run.
TEST(GtkMainLoop, TasksOfALoopThatIsGoneNeverRun)
{
    bool ran = false, delayedRan = false;
    {
        GTK::MainLoop loop;
        loop.post([&] { ran = true; });
        loop.postAfter(std::chrono::milliseconds(1), [&] { delayedRan = true; });
    }
    // Waits past the 1 ms delay, so the delayed task would be due.
    g_usleep(5000);
    // Drains the default context without blocking; any source that outlived the loop would run
    // here.
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(delayedRan);
}
