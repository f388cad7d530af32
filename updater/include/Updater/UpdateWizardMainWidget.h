#pragma once
// The single widget that fills the updater's window: a wizard of seven pages
// that finds the device, offers the firmware update, switches the device into
// update mode, polls the download running on the product's worker thread and
// checks the device afterwards. It knows the device only through five
// callables of the configuration record.
//
// The tree it builds (UpdateWizardView.cpp) is the contract with the skin's
// stylesheet: the names, style classes and attribute values below select the
// look. Everything here runs on the main thread.

#include "BWL/Layout/Bar.h"
#include "Updater/FirmwareUpdaterConfig.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace BV::BWL {
class Button;
class Label;
class MultilineLabel;
} // namespace BV::BWL

namespace BV {

class SpinningProgressWheel;

class UpdateWizardMainWidget : public BWL::Bar
{
public:
    // The pages (m_state).
    enum eState : std::int32_t
    {
        eStateNoDeviceConnected = 0,
        eStateNoUpdateAvailable = 1,
        eStateUpdateAvailable = 2,
        eStateUpdating = 3,
        eStateNoUpdateMode = 4,
        eStateUpdateSuccessful = 5,
        eStateUpdateFailed = 6,
    };

    // Builds the whole tree; the texts are copied.
    UpdateWizardMainWidget(std::string const& productName, std::string productShortName,
                           std::string productShortName2, std::string applicationName,
                           std::string applicationTitle, std::string copyright, std::string version,
                           std::string credits1, std::string credits2, std::string credits3,
                           std::string credits4, std::string credits5);
    ~UpdateWizardMainWidget() override;

    // Installs the callables, shows the first page and makes the first device
    // search.
    void run(FirmwareUpdaterConfig::ConnectCallback connectInNormalMode,
             FirmwareUpdaterConfig::ConnectCallback resetIntoUpdateMode,
             FirmwareUpdaterConfig::ConnectCallback connectInUpdateMode,
             FirmwareUpdaterConfig::PerformUpdateCallback performUpdate,
             FirmwareUpdaterConfig::GetDeviceInfoCallback getDeviceInfo);

    // The action button (RESCAN, UPDATE, RETRY) was clicked.
    void onAction();
    // The quit button (QUIT, FINISH) was clicked: quits in every state but
    // the download's.
    void onQuit();
    // One toolkit tick while the download runs: polls the result cell.
    void onTimer() override;
    // Return or Space activates the button marked as the page's default
    // ("hasFocus" = "true"); Escape closes the About overlay.
    bool onKey(unsigned id, UIA::KeyEventData* data) override;
    // After layout: the info text is centred vertically in the info panel.
    void onChildsAligned() override;

    // The About overlay over the whole wizard, its panel centred.
    void showAbout();
    void hideAbout();

    // Page setters; none changes m_state.
    void showPageNoDeviceConnected();
    void showPageNoUpdateAvailable();
    void showPageUpdateAvailable();
    void showPageUpdating();
    void showPageNoUpdateMode();
    void showPageUpdateSuccessful();
    void showPageUpdateFailed();

    void resetFirmwareRevisionsAndSerialNumber();
    void setInfoPanelInfo(std::string const& text);
    void setInfoPanelSuccess(std::string const& text);
    void setInfoPanelFailure(std::string const& text);
    // Marks the page's default button for the stylesheet ("hasFocus"); it
    // does not move the toolkit's key focus.
    void setFocusOnButton(BWL::Widget const* button);

    std::int32_t getState() const noexcept { return m_state; }
    std::int32_t getUpdateResult() const noexcept
    {
        return std::atomic_ref<std::int32_t const>(m_updateResult).load(std::memory_order_acquire);
    }

    // The widgets, for the application and for tests.
    BWL::Button& getActionButton() const noexcept { return *m_actionButton; }
    BWL::Button& getQuitButton() const noexcept { return *m_quitButton; }
    BWL::Button& getAboutButton() const noexcept { return *m_aboutButton; }
    BWL::Button& getOverlay() const noexcept { return *m_overlay; }
    BWL::Bar& getOverlayPanel() const noexcept { return *m_overlayPanel; }
    BWL::Bar& getInfoPanel() const noexcept { return *m_infoPanel; }
    BWL::Label& getInfoIcon() const noexcept { return *m_infoIcon; }
    BWL::MultilineLabel& getInfoText() const noexcept { return *m_infoText; }
    BWL::Label& getNewestVersionValue() const noexcept { return *m_newestVersionValue; }
    BWL::Label& getInstalledVersionValue() const noexcept { return *m_installedVersionValue; }
    BWL::Label& getSerialNumberValue() const noexcept { return *m_serialNumberValue; }
    BWL::Label& getDeviceImageOverlay() const noexcept { return *m_deviceImageOverlay; }
    BWL::Label& getAboutTitle() const noexcept { return *m_aboutTitle; }
    SpinningProgressWheel& getProgressWheel() const noexcept { return *m_progressWheel; }

private:
    // The tree (UpdateWizardView.cpp).
    void createTitle();
    void createBody();
    void createFirmwarePanel();
    void createInfoPanel();
    void createButtonPanel();
    void createAboutOverlay();
    void addContributorLine(BWL::Bar& bar, std::string const& text);

    // The device record and versions as getDeviceInfo describes them; the
    // labels are set from them.
    struct tReadOut
    {
        std::string installed;
        std::string available;
        bool updateAvailable = false;
    };
    tReadOut readOutDevice();
    void goToUpdating();
    // Shows the page of the state and records the state, so that the page
    // shown and m_state always agree.
    void enter(eState state);
    // After the worker reported success: find the device again (a second
    // time after a pause when it is not back yet) and compare its version
    // with the one on offer.
    void checkDeviceAfterDownload(bool retried);
    // The buttons and info icon of every page but the download's: the action
    // button shows the text, or is hidden and shows "<disabled>" when it is
    // null; QUIT is shown; the wheel stops; the shown action button, else
    // QUIT, is marked as the default one.
    void showIdleButtons(char const* action);
    // The info panel's background, the info icon and the info text.
    void setInfoPanel(char const* background, char const* icon, std::string const& text);
    std::string format(char const* text) const;

    std::string m_productName;
    std::string m_productShortName;
    std::string m_productShortName2;
    std::string m_applicationName;
    std::string m_applicationTitle;
    std::string m_copyright;
    std::string m_version;
    std::string m_credits1;
    std::string m_credits2;
    std::string m_credits3;
    std::string m_credits4;
    std::string m_credits5;

    std::shared_ptr<BWL::Bar> m_titlePanel;
    std::shared_ptr<BWL::Button> m_aboutButton;
    std::shared_ptr<BWL::Bar> m_bodyPanel;
    std::shared_ptr<BWL::Bar> m_firmwarePanel;
    std::shared_ptr<BWL::Bar> m_deviceImage;
    std::shared_ptr<BWL::Label> m_deviceImageOverlay;
    std::shared_ptr<BWL::Label> m_newestVersionValue;
    std::shared_ptr<BWL::Label> m_installedVersionValue;
    std::shared_ptr<BWL::Label> m_serialNumberValue;
    std::shared_ptr<BWL::Bar> m_infoPanel;
    std::shared_ptr<BWL::Label> m_infoIcon;
    std::shared_ptr<BWL::MultilineLabel> m_infoText;
    std::shared_ptr<BWL::Bar> m_buttonPanel;
    std::shared_ptr<BWL::Button> m_actionButton;
    std::shared_ptr<BWL::Button> m_quitButton;
    std::shared_ptr<BWL::Button> m_overlay;
    std::shared_ptr<BWL::Bar> m_overlayPanel;
    std::shared_ptr<BWL::Bar> m_aboutInfos;
    std::shared_ptr<BWL::Label> m_aboutTitle;
    std::shared_ptr<BWL::Label> m_aboutVersion;
    std::shared_ptr<BWL::Label> m_aboutCopyright;
    std::shared_ptr<BWL::Label> m_aboutFirmwareRevision;
    std::shared_ptr<SpinningProgressWheel> m_progressWheel;

    FirmwareUpdaterConfig::ConnectCallback m_connectInNormalMode;
    FirmwareUpdaterConfig::ConnectCallback m_resetIntoUpdateMode;
    FirmwareUpdaterConfig::ConnectCallback m_connectInUpdateMode;
    FirmwareUpdaterConfig::PerformUpdateCallback m_performUpdate;
    FirmwareUpdaterConfig::GetDeviceInfoCallback m_getDeviceInfo;

    std::int32_t m_state = eStateNoDeviceConnected;
    // Written once by the download's worker thread, read at every tick.
    alignas(std::atomic_ref<std::int32_t>::required_alignment) std::int32_t m_updateResult = 0;
    // The wait before the one retry of the device search after a download
    // runs on the toolkit's ticks instead of blocking the main thread: the
    // ticks still to wait, 0 when no retry is pending.
    int m_retryTicks = 0;
};

} // namespace BV
