#pragma once
// The updater's application object: loads the skin's stylesheet, installs the
// menu bar with the Help menu, creates the wizard, lets it make its first
// device search and opens the one window. It answers the Help commands and
// About, and guards quitting while a firmware download runs. It knows the
// product only through the configuration record.

#include "UIA/Application.h"
#include "Updater/FirmwareUpdaterConfig.h"

#include <boost/function.hpp>

#include <memory>

namespace BV {

class UpdateWizardMainWidget;

class FirmwareUpdaterApp : public UIA::Application
{
public:
    // The Help menu's commands.
    enum : std::int32_t
    {
        kCommandKnowledgeBase = 40000,
        kCommandHomePage = 40001,
    };

    explicit FirmwareUpdaterApp(FirmwareUpdaterConfig const& config);
    ~FirmwareUpdaterApp() override;

    bool onEvent(unsigned id, UIA::EventData* data) override;
    // False when another instance runs: the program then ends silently.
    bool init() override;
    void deInit(bool initialised) override;

    // The wizard once init created it (tests).
    std::shared_ptr<UpdateWizardMainWidget> getWizard() const noexcept { return m_wizard.lock(); }

private:
    // The configuration's isUpdateRunning under the busy cursor.
    bool isUpdateRunning() const;
    bool onQuitRequest(UIA::EventData* data);
    void createWindow(std::shared_ptr<UpdateWizardMainWidget> const& wizard);

    boost::function<void()> m_showAbout;
    FirmwareUpdaterConfig const& m_config;
    std::weak_ptr<UpdateWizardMainWidget> m_wizard;
};

} // namespace BV
