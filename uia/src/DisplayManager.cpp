/*
 * Maintains the list of displays and the rectangle that bounds them. init registers a platform
 * screen-change callback and builds the list. Each platform change schedules a rebuild a scaled
 * second later, which then sends kEventDisplaysChanged to the application. A rebuild converts the
 * platform screens, unions their bounds, detects whether displays are stacked vertically and
 * stable-sorts by that layout. deInit unregisters the callback and cancels pending rebuild timers.
 */
#include "UIA/DisplayManager.h"

#include "UIA/Application.h"
#include "UIA/PlatformBinding.h"
#include "bv/waits.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace BV::UIA {

std::vector<Display> DisplayManager::s_collDisplays;
// This default rectangle stands when no displays are known.
GP::Rect DisplayManager::s_rectDisplayBounds{0, 0, 1, 1};
bool DisplayManager::s_bVerticalDisplays = false;

namespace {

// Makes init register and build once until deInit clears it.
bool s_bInit = false;
// Pending one-second timers after display changes.
std::set<DETAIL::MainLoop::Token> s_activeTimers;

void onPlatformDisplayChange()
{
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    if (!binding)
        return;
    // The token's value is known only after postAfter returns, so it is shared with the closure,
    // which uses it to remove itself from the pending set.
    auto token = std::make_shared<DETAIL::MainLoop::Token>(0);
    // Displays settle for a second before the list is rebuilt.
    *token = binding->getMainLoop().postAfter(bv::waits::scaled(std::chrono::seconds(1)), [token] {
        s_activeTimers.erase(*token);
        DisplayManager::onDisplayChange();
        if (Application* app = Application::getApplication()) {
            EventData none;
            app->sendEvent(kEventDisplaysChanged, &none);
        }
    });
    // Every change starts its own timer, so a burst of changes leads to one rebuild per change.
    // Each is recorded so deInit can cancel it.
    s_activeTimers.insert(*token);
}

Display makeDisplay(DETAIL::PlatformScreen const& screen)
{
    Display d;
    d.bounds = screen.bounds;
    // An empty work area falls back to the full screen bounds.
    d.workArea = screen.workArea.isEmpty() ? screen.bounds : screen.workArea;
    // A scale of 0: the platform does not know it.
    d.highResolution = screen.scale > 0 && std::fabs(screen.scale - 1.0f) > 0.001f;
    return d;
}

} // namespace

bool DisplayManager::init()
{
    if (!s_bInit) {
        s_bInit = true;
        if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
            binding->setScreensChangedCallback(onPlatformDisplayChange);
        onDisplayChange();
    }
    // Answers false whenever the platform reported no screens, on later calls as well.
    return !s_collDisplays.empty();
}

void DisplayManager::deInit()
{
    s_collDisplays.clear();
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding()) {
        binding->setScreensChangedCallback({});
        for (auto token : s_activeTimers)
            binding->getMainLoop().cancel(token);
    }
    s_activeTimers.clear();
    s_bInit = false;
}

void DisplayManager::onDisplayChange()
{
    s_collDisplays.clear();
    s_rectDisplayBounds = GP::Rect(0, 0, 1, 1);
    std::vector<DETAIL::PlatformScreen> screens;
    if (DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding())
        screens = binding->getScreens();
    for (auto const& screen : screens) {
        s_collDisplays.push_back(makeDisplay(screen));
        s_rectDisplayBounds = s_rectDisplayBounds.boundingUnion(screen.bounds);
    }
    if (s_collDisplays.empty())
        return;
    // Detection runs on the platform's order before sorting, and its result chooses the sort
    // order.
    detectVerticalLayout();
    std::stable_sort(s_collDisplays.begin(), s_collDisplays.end(), Display::tSorter{s_bVerticalDisplays});
}

void DisplayManager::detectVerticalLayout()
{
    s_bVerticalDisplays = false;
    for (std::size_t i = 0; i + 1 < s_collDisplays.size(); ++i) {
        GP::Rect const& a = s_collDisplays[i].bounds;
        GP::Rect const& b = s_collDisplays[i + 1].bounds;
        // The layout is vertical when a display's horizontal centre lies inside the next display's
        // horizontal span. For example, a at 0..1920 has centre 960, which is inside b at 0..1280.
        // Only neighbours in platform order are compared.
        int const centre = a.left + (a.right - a.left) / 2;
        if (centre >= b.left && centre < b.right) {
            s_bVerticalDisplays = true;
            return;
        }
    }
}

} // namespace BV::UIA
