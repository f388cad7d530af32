#pragma once
// The product module of the Quillon Deckmate Q7 updater: starts the
// libraries, creates the device upgrade logic and the configuration record
// bound to it, and hands the record to the generic updater application. The
// program has exactly one, the static BV::theModule; tests may make their own
// and drive create() and deInit() themselves.

#include "UIA/AppModule.h"

#include <memory>

namespace BV {

class FirmwareUpdaterConfig;
class QDQ7UpdaterUpgradeLogic;

class QDQ7UpdaterAppModule : public UIA::AppModule
{
public:
    // The text the window title ends with when the USB library runs the
    // simulated controller, so that a demonstration is never taken for a
    // real update.
    static char const* const kSimulatedTitleSuffix;

    // startUSB false: the USB library is left alone (a test installs the
    // simulated controller itself).
    explicit QDQ7UpdaterAppModule(bool startUSB = true);
    ~QDQ7UpdaterAppModule() override;

    bool init() override;
    void deInit(bool initialised) override;

    FirmwareUpdaterConfig* getConfig() const noexcept { return m_config; }
    QDQ7UpdaterUpgradeLogic* getUpgradeLogic() const noexcept { return m_upgradeLogic.get(); }

private:
    std::unique_ptr<QDQ7UpdaterUpgradeLogic> m_upgradeLogic;
    FirmwareUpdaterConfig* m_config = nullptr;
    int m_skinErrorSink = -1;
    bool m_startUSB;
    bool m_usbStarted = false;
};

// The program's module (defined with the program's entry).
extern QDQ7UpdaterAppModule theModule;

} // namespace BV
