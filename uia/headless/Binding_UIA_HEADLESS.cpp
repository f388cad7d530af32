/*
 * Provides a display-less platform binding. It builds key events from evdev codes through a US
 * layout table. It keeps a settable screen list, the windows and the one key window. It stores
 * cursors, opened URLs and terminate requests in counters and lists instead of reaching a desktop.
 * The constructor makes it the current platform binding and registers paintAll as the loop's idle
 * handler, so each loop pass repaints invalid windows. TimerBridge maps the event timer manager
 * onto the loop's single ticker. setKeyWindow and windowGone keep the key window and the
 * application's activation in step and report changes to the current application delegate.
 */
#include "UIA/HEADLESS/Binding.h"

#include "UIA/Application.h"
#include "UIA/ApplicationDelegate.h"
#include "UIA/CLI.h"
#include "UIA/EventTimerManager.h"

#include <algorithm>

namespace BV::UIA::HEADLESS {

namespace {

// The loop has one ticker, so each install replaces the callback of whatever bridge installed
// before.
class TimerBridge : public AbstractEventTimerManagerOsBridge
{
public:
    explicit TimerBridge(MainLoop& loop) : m_loop(loop) {}
    // The installed callback captures this, so the ticker is cleared before the bridge goes away.
    // A bridge that never installed leaves the ticker alone.
    ~TimerBridge() override
    {
        if (m_installed)
            m_loop.setTicker(0, {});
    }
    void install(int milliseconds) override
    {
        m_installed = true;
        // setTicker treats 0 or less as no ticker and drops the callback, so install(0) runs
        // nothing even though m_installed becomes true.
        m_loop.setTicker(milliseconds, [this] { notifySubscribers(); });
    }
    void deinstall() override
    {
        m_installed = false;
        m_loop.setTicker(0, {});
    }

private:
    MainLoop& m_loop;
    bool m_installed = false;
};

// Characters of the US layout by evdev key code: without and with Shift.
struct UsKey
{
    unsigned evdev;
    char normal, shifted;
};
// Lookup is a linear scan by evdev code. Codes 43 and 86 both give backslash and bar, and the
// keypad entries give the same character with or without Shift.
constexpr UsKey kUsKeys[] = {
    {2, '1', '!'},
    {3, '2', '@'},
    {4, '3', '#'},
    {5, '4', '$'},
    {6, '5', '%'},
    {7, '6', '^'},
    {8, '7', '&'},
    {9, '8', '*'},
    {10, '9', '('},
    {11, '0', ')'},
    {12, '-', '_'},
    {13, '=', '+'},
    {16, 'q', 'Q'},
    {17, 'w', 'W'},
    {18, 'e', 'E'},
    {19, 'r', 'R'},
    {20, 't', 'T'},
    {21, 'y', 'Y'},
    {22, 'u', 'U'},
    {23, 'i', 'I'},
    {24, 'o', 'O'},
    {25, 'p', 'P'},
    {26, '[', '{'},
    {27, ']', '}'},
    {30, 'a', 'A'},
    {31, 's', 'S'},
    {32, 'd', 'D'},
    {33, 'f', 'F'},
    {34, 'g', 'G'},
    {35, 'h', 'H'},
    {36, 'j', 'J'},
    {37, 'k', 'K'},
    {38, 'l', 'L'},
    {39, ';', ':'},
    {40, '\'', '"'},
    {41, '`', '~'},
    {43, '\\', '|'},
    {44, 'z', 'Z'},
    {45, 'x', 'X'},
    {46, 'c', 'C'},
    {47, 'v', 'V'},
    {48, 'b', 'B'},
    {49, 'n', 'N'},
    {50, 'm', 'M'},
    {51, ',', '<'},
    {52, '.', '>'},
    {53, '/', '?'},
    {57, ' ', ' '},
    {86, '\\', '|'},
    // keypad (Num Lock on)
    {55, '*', '*'},
    {71, '7', '7'},
    {72, '8', '8'},
    {73, '9', '9'},
    {74, '-', '-'},
    {75, '4', '4'},
    {76, '5', '5'},
    {77, '6', '6'},
    {78, '+', '+'},
    {79, '1', '1'},
    {80, '2', '2'},
    {81, '3', '3'},
    {82, '0', '0'},
    {83, '.', '.'},
    {98, '/', '/'},
    {117, '=', '='},
};

// Keys whose characters are the reference desktop's control and function
// characters.
struct NamedKey
{
    unsigned evdev;
    char16_t character;
};
// Each entry gives one character whatever the modifiers; usKeyEvent checks this table before the
// US table.
constexpr NamedKey kNamedKeys[] = {
    {1, 27},       {14, 127},     {28, 13},      {96, 3},       {103, 0xF700}, {108, 0xF701}, {105, 0xF702},
    {106, 0xF703}, {59, 0xF704},  {60, 0xF705},  {61, 0xF706},  {62, 0xF707},  {63, 0xF708},  {64, 0xF709},
    {65, 0xF70A},  {66, 0xF70B},  {67, 0xF70C},  {68, 0xF70D},  {87, 0xF70E},  {88, 0xF70F},  {110, 0xF727},
    {111, 0xF728}, {102, 0xF729}, {107, 0xF72B}, {104, 0xF72C}, {109, 0xF72D}, {69, 0xF739},
};

// Returns 0 for a code not in the table, which callers read as no character. Example: code 30 with
// shift gives 'A'.
char usCharacter(unsigned evdev, bool shift)
{
    for (UsKey const& k : kUsKeys)
        if (k.evdev == evdev)
            return shift ? k.shifted : k.normal;
    return 0;
}

} // namespace

// Code 15 is handled first, then the named keys, then the US table. A code in none of them leaves
// characters empty, while virtualKey, modifiers and repeat are still filled in. Example: code 3
// with Shift gives "@".
DETAIL::NativeKeyEvent usKeyEvent(unsigned evdev, std::uint32_t modifiers, bool repeat)
{
    DETAIL::NativeKeyEvent key;
    key.virtualKey = Keys::virtualKeyFromEvdev(evdev);
    key.modifiers = modifiers;
    key.repeat = repeat;
    bool const shift = (modifiers & kModifierShift) != 0;
    if (evdev == 15) {
        key.characters = shift ? u"\x19" : u"\t";
        return key;
    }
    for (NamedKey const& k : kNamedKeys) {
        if (k.evdev == evdev) {
            key.characters = std::u16string(1, k.character);
            return key;
        }
    }
    if (char c = usCharacter(evdev, shift))
        key.characters = std::u16string(1, char16_t(c));
    return key;
}

// --- the binding ------------------------------------------------------------

Binding::Binding(MainLoop::eClock clock) : m_loop(clock)
{
    GP::Region::init();
    // Starts with one 1280x1024 screen at scale 1.0, both rects equal; setScreens replaces the
    // list.
    m_screens.push_back(DETAIL::PlatformScreen{GP::Rect(0, 0, 1280, 1024), GP::Rect(0, 0, 1280, 1024), 1.0f});
    // runPending calls the idle handler after every pass, so windows paint after the tasks that
    // invalidated them.
    m_loop.setIdleHandler([this] { paintAll(); });
    DETAIL::setPlatformBinding(this);
}

Binding::~Binding()
{
    // The global pointer is cleared only if it still points here, so a binding that was replaced
    // does not unset its successor.
    if (DETAIL::getPlatformBinding() == this)
        DETAIL::setPlatformBinding(nullptr);
    GP::Region::deInit();
}

std::unique_ptr<AbstractEventTimerManagerOsBridge> Binding::createTimerBridge()
{
    return std::make_unique<TimerBridge>(m_loop);
}

void Binding::requestTerminate()
{
    // Every call is counted before the base class handles it.
    ++m_terminateRequests;
    DETAIL::PlatformBinding::requestTerminate();
}

DETAIL::WindowImpl* Binding::createWindowImpl(WindowBase& owner, eWindowClass windowClass, bool standalone)
{
    // The new window adds itself to m_windows in its constructor and leaves through windowGone in
    // its destructor.
    return new WindowImpl(owner, windowClass, standalone, *this);
}

void Binding::installMainMenu(HMenuBar const& bar)
{
    // The bar is stored even when no main window exists; standalone windows attached later take it
    // through getMainMenu.
    m_mainMenu = bar;
    if (Application* app = Application::getApplication(); app && app->getMainWindow()) {
        if (DETAIL::WindowImpl* impl = app->getMainWindow()->getImpl())
            impl->setMenu(bar);
    }
}

void* Binding::createStandardCursor(DETAIL::ePlatformCursor cursor)
{
    // Each cursor is a heap copy of the enum; m_liveCursors counts those not yet released.
    ++m_liveCursors;
    return new DETAIL::ePlatformCursor(cursor);
}

void Binding::releaseCursor(void* cursor)
{
    // Null is ignored and leaves the count unchanged.
    if (!cursor)
        return;
    --m_liveCursors;
    delete static_cast<DETAIL::ePlatformCursor*>(cursor);
}

char16_t Binding::translateVirtualKey(unsigned virtualKey)
{
    // The virtual key is mapped back to an evdev code and its unshifted US character. Letters are
    // upper-cased, and anything below 32 becomes 0, including the 0 of an unknown key. Example:
    // the key for code 30 gives 'A'.
    char const c = usCharacter(Keys::evdevFromVirtualKey(virtualKey), false);
    if (c >= 'a' && c <= 'z')
        return char16_t(c - 'a' + 'A');
    return c > 31 ? char16_t(c) : 0;
}

void Binding::watchPower(std::function<void()> onSleep, std::function<void()> onWake)
{
    // The callbacks are only stored; they run when simulateSleep or simulateWake is called.
    m_onSleep = std::move(onSleep);
    m_onWake = std::move(onWake);
}

void Binding::unwatchPower()
{
    m_onSleep = nullptr;
    m_onWake = nullptr;
}

void Binding::simulateSleep()
{
    if (m_onSleep)
        m_onSleep();
}

void Binding::simulateWake()
{
    if (m_onWake)
        m_onWake();
}

bool Binding::openURL(char const* url)
{
    // Null is recorded as an empty string, and the result is m_acceptURLs whatever the URL.
    m_openedURLs.emplace_back(url ? url : "");
    return m_acceptURLs;
}

void Binding::setScreens(std::vector<DETAIL::PlatformScreen> screens)
{
    m_screens = std::move(screens);
    // The callback runs after the replacement, so it sees the new list.
    if (m_screensChanged)
        m_screensChanged();
}

bool Binding::chooseMenuItem(DETAIL::MenuItemModel& item)
{
    // Only command items with a nonzero command and no submenu qualify. A failed validate also
    // returns false without clicking.
    if (item.kind != DETAIL::MenuItemModel::kKindCommand || item.subMenu || item.command == 0)
        return false;
    if (!item.validate())
        return false;
    item.onItemClicked();
    return true;
}

void Binding::paintAll()
{
    // The loop runs over a copy because painting can create or destroy windows. The find skips
    // windows deleted earlier in the same pass.
    for (WindowImpl* window : std::vector<WindowImpl*>(m_windows)) {
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
            window->paint();
    }
}

void Binding::setKeyWindow(WindowImpl* window)
{
    if (window == m_keyWindow)
        return;
    WindowImpl* previous = m_keyWindow;
    m_keyWindow = window;
    EventData none;
    // The old window gets focus lost, resign key and deactivated before the new window hears
    // anything.
    if (previous) {
        DETAIL::WindowImpl::DispatchScope scope(*previous);
        previous->sendEvent(kEventWindowKeyFocusLost, &none, false);
        previous->sendEvent(kEventWindowResignKey, &none, false);
        previous->sendEvent(kEventWindowDeactivated, &none, false);
    }
    // Rechecking m_keyWindow catches a handler of the old window's events that picked another key
    // window; the stale window then gets no activation.
    if (window && m_keyWindow == window) {
        DETAIL::WindowImpl::DispatchScope scope(*window);
        window->sendEvent(kEventWindowActivated, &none, false);
        window->sendEvent(kEventWindowBecomeKey, &none, false);
    }
    // The application counts as active exactly when some window is key, and the delegate hears
    // only of changes.
    bool const active = window != nullptr;
    if (active != m_appActive) {
        m_appActive = active;
        if (auto* delegate = DETAIL::ApplicationDelegate::getCurrent())
            delegate->activationChanged(active);
    }
}

void Binding::windowGone(WindowImpl* window)
{
    // Dropping the window from both lists keeps paintAll and the tracker dispatch away from it
    // once it is destroyed.
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    m_trackers.erase(std::remove(m_trackers.begin(), m_trackers.end(), window), m_trackers.end());
    // A destroyed key window gets no deactivation events, but the application still becomes
    // inactive.
    if (m_keyWindow == window) {
        m_keyWindow = nullptr;
        if (m_appActive) {
            m_appActive = false;
            if (auto* delegate = DETAIL::ApplicationDelegate::getCurrent())
                delegate->activationChanged(false);
        }
    }
}

// --- a run without display -----------------------------------------------------

int runApplication(int argc, char** argv)
{
    CLI::parseCommandLineArguments(argc, argv);
    Binding binding(MainLoop::kClockReal);
    DETAIL::ApplicationDelegate delegate;
    // The loop runs only if launch succeeds. terminate runs either way, and the result is always
    // 0.
    if (delegate.launch())
        binding.getLoop().run();
    delegate.terminate();
    return 0;
}

} // namespace BV::UIA::HEADLESS
