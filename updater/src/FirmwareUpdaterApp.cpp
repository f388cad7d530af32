#include "Updater/FirmwareUpdaterApp.h"

#include "BWL/Style/StyleSheetManager.h"
#include "GP/Message.h"
#include "UIA/AppModule.h"
#include "UIA/ApplicationInstanceSingleton.h"
#include "UIA/BusyCursor.h"
#include "UIA/External.h"
#include "UIA/Menu.h"
#include "Updater/UpdateWizardMainWidget.h"
#include "Updater/UpdaterWindow.h"
#include "bv/waits.h"

#include <boost/bind/bind.hpp>

#include <chrono>
#include <cstdlib>

#ifndef QDQ7_KNOWLEDGE_BASE_URL
#define QDQ7_KNOWLEDGE_BASE_URL "https://example.com/knowledge-base/"
#endif
#ifndef QDQ7_HOMEPAGE_URL
#define QDQ7_HOMEPAGE_URL "https://example.com/"
#endif

namespace BV {

using namespace std::chrono_literals;

namespace {

// Asked before quitting while a download runs.
constexpr char const* kQuitQuestion =
    "An update is currently in progress. Interrupting the update process may damage the device.\n"
    "Do you really want to quit ?";

constexpr char const* kStyleSheetName = "FirmwareUpdaterStyles.txt";
constexpr int kWindowWidth = 627;
constexpr int kWindowHeight = 335;
// How long a download given up on quit may take to stop: the worker ends at
// the download's next wait (at most one status poll period after its current
// transfer), each transfer being bounded by the USB stack's time-out.
constexpr auto kGiveUpBound = 20s;

} // namespace

FirmwareUpdaterApp::FirmwareUpdaterApp(FirmwareUpdaterConfig const& config) : m_config(config) {}

FirmwareUpdaterApp::~FirmwareUpdaterApp()
{
    m_showAbout.clear();
}

bool FirmwareUpdaterApp::init()
{
    setApplicationTitle(m_config.applicationTitle.c_str());
    if (!UIA::Application::init())
        return false;
    if (UIA::ApplicationInstanceSingleton::hasConflictingInstance(m_config.projectKey,
                                                                  UIA::ApplicationInstanceSingleton::kModeDefault))
        return false;

    if (BWL::StyleSheetManager* styles = BWL::StyleSheetManager::get())
        styles->loadDefault(kStyleSheetName);

    UIA::HMenuBar bar;
    bar.create();
    UIA::HPopupMenu help;
    help.create(0);
    help.insertCommandAt(-1, "Visit the Knowledge Base", kCommandKnowledgeBase, 0, 0);
    help.insertCommandAt(-1, "Visit Brevadyne on the web", kCommandHomePage, 0, 0);
    bar.insertSubMenuAt(-1, "&Help", help);
    setMenu(bar);

    auto wizard = std::make_shared<UpdateWizardMainWidget>(
        m_config.productName, m_config.productShortName, m_config.productShortName2, m_config.applicationName,
        m_config.applicationTitle, m_config.copyright, m_config.version, m_config.credits1, m_config.credits2,
        m_config.credits3, m_config.credits4, m_config.credits5);
    m_wizard = wizard;
    m_showAbout = boost::bind(&UpdateWizardMainWidget::showAbout, wizard);
    wizard->run(m_config.connectInNormalMode, m_config.resetIntoUpdateMode, m_config.connectInUpdateMode,
                m_config.performUpdate, m_config.getDeviceInfo);
    createWindow(wizard);
    return true;
}

void FirmwareUpdaterApp::createWindow(std::shared_ptr<UpdateWizardMainWidget> const& wizard)
{
    std::weak_ptr<UpdateWizardMainWidget> const page = wizard;
    auto* window = new UpdaterWindow(WidgetMapWriter::fromEnvironment([page] {
        auto const shown = page.lock();
        return shown ? int(shown->getState()) : -1;
    }));
    window->setAutoDelete(true);
    window->setRoot(wizard, "FirmwareUpdaterMainWidget");

    UIA::Window::CreateData data;
    data.setTitle(m_config.windowTitle.c_str());
    data.rect = GP::Rect(0, 0, kWindowWidth, kWindowHeight);
    data.validFields |= UIA::kCreateHasSize | 0x04;
    data.style = UIA::kStyleFixedSize;
    window->create(data);
    window->setWindowIcon(getModuleOwner(), 1);
    window->show(true);
    // Keys reach the wizard (Return, Space and Escape) through the key focus.
    wizard->setAcceptsFocus(true);
    wizard->setFocus();
}

void FirmwareUpdaterApp::deInit(bool initialised)
{
    UIA::Application::deInit(initialised);
}

bool FirmwareUpdaterApp::isUpdateRunning() const
{
    // Joining a worker that is about to end holds the main thread (up to
    // 500 ms): the busy cursor shows meanwhile.
    UIA::BusyCursor const busy;
    return m_config.isUpdateRunning();
}

bool FirmwareUpdaterApp::onQuitRequest(UIA::EventData* data)
{
    if (!isUpdateRunning())
        return UIA::Application::onEvent(UIA::kEventQuitRequest, data);
    auto* request = static_cast<UIA::QuitRequestEventData*>(data);
    GP::Message::eButton const answer = GP::Message::show(kQuitQuestion, GP::Message::eTypeYesNo,
                                                          GP::Message::eButtonNo, GP::Message::eIconInformation);
    if (answer == GP::Message::eButtonNo) {
        if (request)
            request->allow = false;
        return true;
    }
    UIA::BusyCursor const busy;
    m_config.applicationCloseRequest();
    // The worker stops at the download's next wait and tells the device to
    // drop the download, leaving it idle in its update mode: waited for here,
    // while the window is still up (under the busy cursor), so that the
    // program ends at once after the window closes. Only a worker stuck in a
    // transfer that never returns is abandoned, by ending the process.
    auto const deadline = std::chrono::steady_clock::now() + kGiveUpBound;
    while (m_config.isUpdateRunning()) {
        if (std::chrono::steady_clock::now() >= deadline)
            std::_Exit(0);
    }
    return true;
}

bool FirmwareUpdaterApp::onEvent(unsigned id, UIA::EventData* data)
{
    if (id == UIA::kEventQuitRequest)
        return onQuitRequest(data);
    if (id == UIA::kEventCommand && data) {
        switch (static_cast<UIA::CommandEventData*>(data)->command) {
        case kCommandKnowledgeBase:
            UIA::External::openURL(QDQ7_KNOWLEDGE_BASE_URL);
            return true;
        case kCommandHomePage:
            UIA::External::openURL(QDQ7_HOMEPAGE_URL);
            return true;
        case UIA::kCommandAbout:
            m_showAbout();
            return true;
        default:
            break;
        }
    }
    return UIA::Application::onEvent(id, data);
}

} // namespace BV
