// The wizard's flow: the pages, the state machine and the polling of the
// download. The tree is built in UpdateWizardView.cpp.

#include "Updater/UpdateWizardMainWidget.h"

#include "BHL2/USBDevice.h"
#include "BWL/Controls/Button.h"
#include "BWL/Controls/Label.h"
#include "BWL/Controls/MultilineLabel.h"
#include "GP/Format.h"
#include "UIA/Application.h"
#include "UIA/BusyCursor.h"
#include "UIA/Keys.h"
#include "Updater/SpinningProgressWheel.h"
#include "Updater/WizardAttributes.h"
#include "bv/waits.h"

#include <chrono>

namespace BV {

using namespace std::chrono_literals;

namespace {

// Each %1% is replaced by the product name through format; kTextUpdateFailed also takes the error
// code (%2%) and the application name (%3%) in showPageUpdateFailed.
constexpr char const* kTextNoDeviceConnected = "Please connect your %1% and click RESCAN.";
constexpr char const* kTextNoUpdateAvailable = "Currently there is no newer firmware for your %1%.";
constexpr char const* kTextUpdateAvailable =
    "A firmware update is available for your %1%. To update the firmware now, close all internet browser "
    "software and click UPDATE. To update the firmware later, click QUIT.";
constexpr char const* kTextUpdating =
    "Please stand by while your %1% is being updated and do not disconnect it from USB.";
constexpr char const* kTextNoUpdateMode =
    "Your %1% failed to boot into firmware update mode and could not be properly updated. To boot your %1% "
    "into firmware update mode, please power-cycle it and click RETRY.";
constexpr char const* kTextUpdateSuccessful = "The firmware of your %1% was successfully updated.";
constexpr char const* kTextUpdateFailed =
    "An error occurred while updating your %1% (error %2%). Please disconnect the %1%, unpower it and quit "
    "the %3%. Then reconnect the %1%, restart %3% and try performing the update again. Alternatively "
    "contact the BV Technical Support.";

// Text of the action button on pages where it has nothing to do; showIdleButtons pairs it with
// deactivating the button.
constexpr char const* kActionDisabled = "<disabled>";

// The pause before the one retry of the device search after a download: the
// device needs a moment to come back in its normal mode.
constexpr auto kRetryAfterDownloadWait = 5s;

// The number of toolkit ticks that make up a wait (at least one).
int ticksFor(std::chrono::steady_clock::duration wait)
{
    // A 40 ms fallback tick applies when there is no application or its master timer time-out is
    // not positive. Ticks round up: a wait that scales to 5000 ms gives (5000 + 39) / 40 = 125
    // ticks at 40 ms, and 5001 ms gives 126.
    unsigned period = 40;
    if (UIA::Application* app = UIA::Application::getApplication())
        period = app->getMasterTimerTimeout() > 0 ? app->getMasterTimerTimeout() : period;
    auto const scaled = std::chrono::duration_cast<std::chrono::milliseconds>(bv::waits::scaled(wait));
    long long const ticks = (scaled.count() + period - 1) / period;
    // A zero or negative scaled wait still gives one tick, so a countdown started from it runs at
    // least once.
    return ticks < 1 ? 1 : static_cast<int>(ticks);
}

// Switching the device into update mode holds the main thread while the
// device re-enumerates (seconds): the windows show the busy cursor meanwhile.
bool whileBusy(FirmwareUpdaterConfig::ConnectCallback const& callback)
{
    UIA::BusyCursor const busy;
    return callback();
}

} // namespace

UpdateWizardMainWidget::~UpdateWizardMainWidget() = default;

std::string UpdateWizardMainWidget::format(char const* text) const
{
    return GP::DETAIL::BasicFormat(text, m_productName);
}

// The callbacks are stored before enter, since the first page already calls m_getDeviceInfo for
// the newest version; onAction then runs the first device search at once, so a device already
// connected skips the RESCAN page.
void UpdateWizardMainWidget::run(FirmwareUpdaterConfig::ConnectCallback connectInNormalMode,
                                 FirmwareUpdaterConfig::ConnectCallback resetIntoUpdateMode,
                                 FirmwareUpdaterConfig::ConnectCallback connectInUpdateMode,
                                 FirmwareUpdaterConfig::PerformUpdateCallback performUpdate,
                                 FirmwareUpdaterConfig::GetDeviceInfoCallback getDeviceInfo)
{
    m_connectInNormalMode = std::move(connectInNormalMode);
    m_resetIntoUpdateMode = std::move(resetIntoUpdateMode);
    m_connectInUpdateMode = std::move(connectInUpdateMode);
    m_performUpdate = std::move(performUpdate);
    m_getDeviceInfo = std::move(getDeviceInfo);
    enter(eStateNoDeviceConnected);
    onAction();
}

UpdateWizardMainWidget::tReadOut UpdateWizardMainWidget::readOutDevice()
{
    BHL2::USBDeviceInfo info;
    tReadOut device;
    m_getDeviceInfo(info, device.installed, device.available, device.updateAvailable);
    m_serialNumberValue->setText(info.serialNumber);
    m_installedVersionValue->setText(device.installed);
    m_newestVersionValue->setText(device.available);
    return device;
}

// Shows the updating page and starts the download straight away, without waiting for a click on
// the disabled action button.
void UpdateWizardMainWidget::goToUpdating()
{
    enter(eStateUpdating);
    onAction();
}

// Runs the step tied to the action button of the current state; states whose page disables that
// button (no update, successful, failed) fall to the default and do nothing.
void UpdateWizardMainWidget::onAction()
{
    switch (m_state) {
    case eStateNoDeviceConnected: {
        // Without a device the state and page stay as they are, waiting for the next RESCAN.
        if (!m_connectInNormalMode())
            return;
        if (readOutDevice().updateAvailable) {
            enter(eStateUpdateAvailable);
        } else {
            enter(eStateNoUpdateAvailable);
        }
        return;
    }
    case eStateUpdateAvailable:
        // A failed switch into update mode leads to the RETRY page rather than back to the device
        // search.
        if (whileBusy(m_resetIntoUpdateMode)) {
            goToUpdating();
        } else {
            enter(eStateNoUpdateMode);
        }
        return;
    case eStateUpdating:
        // The result is cleared before the download starts because onTimer reads 0 as still
        // running; the store goes through atomic_ref since m_performUpdate is handed the same
        // integer.
        std::atomic_ref<std::int32_t>(m_updateResult).store(0, std::memory_order_release);
        m_retryTicks = 0;
        if (m_performUpdate(m_updateResult)) {
            // A started download is then polled once per tick by onTimer; a refused start shows
            // the failure page.
            setTimer(1);
        } else {
            enter(eStateUpdateFailed);
        }
        return;
    case eStateNoUpdateMode:
        // A device power-cycled as the page asks may already sit in update mode, so connecting
        // there is tried first; otherwise it is found in normal mode and switched again. When both
        // fail, the RETRY page stays.
        if (whileBusy(m_connectInUpdateMode)) {
            goToUpdating();
            return;
        }
        if (m_connectInNormalMode() && whileBusy(m_resetIntoUpdateMode))
            goToUpdating();
        return;
    default:
        return;
    }
}

// Quitting is ignored while the download runs; otherwise the application is asked to end through
// postQuit.
void UpdateWizardMainWidget::onQuit()
{
    if (m_state == eStateUpdating)
        return;
    if (UIA::Application* app = UIA::Application::getApplication())
        app->postQuit();
}

// Drives both waits of the updating state one tick at a time: while m_retryTicks counts down it
// only turns the wheel, otherwise it reads the download result.
void UpdateWizardMainWidget::onTimer()
{
    if (m_state != eStateUpdating)
        return;
    if (m_retryTicks > 0) {
        // The pause before the second device search: the wheel goes on
        // turning, so that the window does not look stuck.
        m_progressWheel->onTimer();
        if (--m_retryTicks > 0)
            setTimer(1);
        else
            checkDeviceAfterDownload(true);
        return;
    }
    // 0 means the download is still running and the wheel turns on; a positive result sends the
    // wizard to check the device, a negative one to the failure page.
    std::int32_t const result = getUpdateResult();
    if (result == 0) {
        m_progressWheel->onTimer();
        setTimer(1);
    } else if (result > 0) {
        checkDeviceAfterDownload(false);
    } else {
        enter(eStateUpdateFailed);
    }
}

// Confirms a finished download by finding the device in normal mode and comparing versions. The
// first miss waits kRetryAfterDownloadWait and tries once more; a miss on that retry counts as a
// failed update.
void UpdateWizardMainWidget::checkDeviceAfterDownload(bool retried)
{
    if (!m_connectInNormalMode()) {
        if (retried) {
            enter(eStateUpdateFailed);
            return;
        }
        // The device has not come back yet: one more search after the pause,
        // counted in ticks so that the window stays responsive meanwhile.
        m_retryTicks = ticksFor(kRetryAfterDownloadWait);
        setTimer(1);
        return;
    }
    tReadOut const device = readOutDevice();
    // Success is judged only by text equality: after the read-back, the installed version text
    // must match the available one exactly, and any difference shows the failure page.
    if (device.installed == device.available) {
        enter(eStateUpdateSuccessful);
    } else {
        enter(eStateUpdateFailed);
    }
}

// Escape closes the About overlay when it is open and is left unhandled otherwise; Return and
// Space press whichever of the two buttons carries hasFocus "true" and is visible and enabled.
bool UpdateWizardMainWidget::onKey(unsigned id, UIA::KeyEventData* data)
{
    if (id != UIA::kEventKeyDown || !data)
        return false;
    std::uint32_t const key = data->key & UIA::kKeyCodeMask;
    if (key == UIA::kKeyEscape) {
        if (!m_overlay->isActive())
            return false;
        hideAbout();
        return true;
    }
    if (key != UIA::kKeyReturn && key != ' ')
        return false;
    // Keys act on the page, not through the About overlay that covers it.
    if (m_overlay->isActive() || !data->first)
        return true;
    static std::string const s_true("true");
    for (BWL::Button* button : {m_actionButton.get(), m_quitButton.get()}) {
        std::string const* focus = button->getAttribute(WizardAttributes::get().hasFocus);
        if (focus && *focus == s_true && button->isVisible() && button->isEnabled()) {
            if (button == m_actionButton.get())
                onAction();
            else
                onQuit();
            return true;
        }
    }
    // Return or Space with no focused, usable button is still consumed.
    return true;
}

// --- pages ----------------------------------------------------------------------

void UpdateWizardMainWidget::enter(eState state)
{
    // The page for the new state is drawn before m_state changes, so page code runs while m_state
    // still holds the previous state.
    switch (state) {
    case eStateNoDeviceConnected:
        showPageNoDeviceConnected();
        break;
    case eStateNoUpdateAvailable:
        showPageNoUpdateAvailable();
        break;
    case eStateUpdateAvailable:
        showPageUpdateAvailable();
        break;
    case eStateUpdating:
        showPageUpdating();
        break;
    case eStateNoUpdateMode:
        showPageNoUpdateMode();
        break;
    case eStateUpdateSuccessful:
        showPageUpdateSuccessful();
        break;
    case eStateUpdateFailed:
        showPageUpdateFailed();
        break;
    }
    m_state = state;
}

// Shared button setup for pages without a running download: a null action shows the placeholder
// text with the action button deactivated and moves focus to QUIT; the wheel is stopped and
// hidden.
void UpdateWizardMainWidget::showIdleButtons(char const* action)
{
    m_actionButton->setText(action ? action : kActionDisabled);
    m_actionButton->setActive(action != nullptr);
    m_quitButton->setActive(true);
    m_infoIcon->setActive(true);
    m_progressWheel->stop();
    m_progressWheel->setActive(false);
    setFocusOnButton(action ? m_actionButton.get() : m_quitButton.get());
}

void UpdateWizardMainWidget::showPageNoDeviceConnected()
{
    resetFirmwareRevisionsAndSerialNumber();
    setInfoPanelInfo(format(kTextNoDeviceConnected));
    showIdleButtons("RESCAN");
}

void UpdateWizardMainWidget::showPageNoUpdateAvailable()
{
    setInfoPanelSuccess(format(kTextNoUpdateAvailable));
    m_installedVersionValue->setAttribute(WizardAttributes::get().state, "success");
    m_deviceImageOverlay->setActive(false);
    showIdleButtons(nullptr);
}

void UpdateWizardMainWidget::showPageUpdateAvailable()
{
    setInfoPanelInfo(format(kTextUpdateAvailable));
    m_installedVersionValue->setAttribute(WizardAttributes::get().state, "fail");
    m_deviceImageOverlay->setActive(false);
    showIdleButtons("UPDATE");
}

void UpdateWizardMainWidget::showPageUpdating()
{
    setInfoPanelInfo(format(kTextUpdating));
    m_actionButton->setText(kActionDisabled);
    m_actionButton->setActive(false);
    m_quitButton->setActive(false);
    m_installedVersionValue->setAttribute(WizardAttributes::get().state, "neutral");
    m_infoIcon->setActive(false);
    m_progressWheel->setActive(true);
    m_progressWheel->start();
}

void UpdateWizardMainWidget::showPageNoUpdateMode()
{
    setInfoPanelFailure(format(kTextNoUpdateMode));
    m_installedVersionValue->setAttribute(WizardAttributes::get().state, "neutral");
    showIdleButtons("RETRY");
}

void UpdateWizardMainWidget::showPageUpdateSuccessful()
{
    setInfoPanelSuccess(format(kTextUpdateSuccessful));
    m_quitButton->setText("FINISH");
    m_installedVersionValue->setAttribute(WizardAttributes::get().state, "success");
    showIdleButtons(nullptr);
}

void UpdateWizardMainWidget::showPageUpdateFailed()
{
    setInfoPanelFailure(
        GP::DETAIL::BasicFormat(kTextUpdateFailed, m_productName, getUpdateResult(), m_applicationName));
    showIdleButtons(nullptr);
}

// Calls the device-info callback only for the newest available version, which is shown even
// without a device; the installed version and serial number become dashes.
void UpdateWizardMainWidget::resetFirmwareRevisionsAndSerialNumber()
{
    BHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = false;
    m_getDeviceInfo(info, installed, available, updateAvailable);
    m_installedVersionValue->setText("-");
    m_serialNumberValue->setText("-");
    m_newestVersionValue->setText(available);
}

void UpdateWizardMainWidget::setInfoPanel(char const* background, char const* icon, std::string const& text)
{
    m_infoPanel->setAttribute(WizardAttributes::get().background, background);
    m_infoIcon->setAttribute(WizardAttributes::get().icon, icon);
    m_infoText->setText(text);
}

void UpdateWizardMainWidget::setInfoPanelInfo(std::string const& text)
{
    setInfoPanel("info", "error", text);
}

void UpdateWizardMainWidget::setInfoPanelSuccess(std::string const& text)
{
    setInfoPanel("ok", "ok", text);
}

void UpdateWizardMainWidget::setInfoPanelFailure(std::string const& text)
{
    setInfoPanel("error", "error", text);
}

// Marks at most one of the two buttons with hasFocus "true", which onKey uses to pick the button
// that Return and Space press; a widget that is neither button clears both marks.
void UpdateWizardMainWidget::setFocusOnButton(BWL::Widget const* button)
{
    bv::symbol const hasFocus = WizardAttributes::get().hasFocus;
    bool const action = button == m_actionButton.get();
    bool const quit = button == m_quitButton.get();
    m_actionButton->setAttribute(hasFocus, action ? "true" : "false");
    m_quitButton->setAttribute(hasFocus, quit ? "true" : "false");
}

} // namespace BV
