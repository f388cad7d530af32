#include "QDQ7/QDQ7UpdaterAppModule.h"

#include "BHL2/Lib.h"
#include "BWL/Skin/Lib.h"
#include "BWL/Style/StyleSheetErrorsLogSource.h"
#include "GP/Lib.h"
#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"
#include "UIA/Lib.h"
#include "Updater/FirmwareUpdaterApp.h"

namespace BV {

char const* const QDQ7UpdaterAppModule::kSimulatedTitleSuffix = " (simulated controller)";

QDQ7UpdaterAppModule::QDQ7UpdaterAppModule(bool startUSB) : m_startUSB(startUSB) {}

QDQ7UpdaterAppModule::~QDQ7UpdaterAppModule()
{
    delete m_config;
    m_config = nullptr;
    m_upgradeLogic.reset();
}

bool QDQ7UpdaterAppModule::init()
{
    GP::Lib::init(GP::makeFourCharCode("BDQ7"), "QUILLON DECKMATE Q7 UPDATER");
    UIA::Lib::init();
    BWL::Lib::init();
    BWL::Lib::setSearchSkinDirectory(true);
    // A skin author sees what is wrong with a stylesheet or a picture; the
    // window opens regardless.
    m_skinErrorSink =
        BWL::StyleSheetErrorsLogSource::addSink(BWL::StyleSheetErrorsLogSource::makeStandardErrorSink("qdq7-updater"));
    // The USB stack: libusb, or the simulated controller (BHL2_USB_BACKEND=sim).
    // Without USB the wizard simply finds no controller.
    if (m_startUSB) {
        BHL2::Lib::init();
        m_usbStarted = true;
    }

    m_upgradeLogic = std::make_unique<QDQ7UpdaterUpgradeLogic>();
    delete m_config;
    m_config = createQDQ7UpdaterConfig(*m_upgradeLogic).release();
    if (BHL2::Lib::backendName() == "sim")
        m_config->windowTitle += kSimulatedTitleSuffix;
    return attachApplication(new FirmwareUpdaterApp(*m_config));
}

void QDQ7UpdaterAppModule::deInit(bool)
{
    destroyApplication();
    delete m_config;
    m_config = nullptr;
    m_upgradeLogic.reset();
    if (m_usbStarted)
        BHL2::Lib::deInit();
    m_usbStarted = false;
    if (m_skinErrorSink >= 0)
        BWL::StyleSheetErrorsLogSource::removeSink(m_skinErrorSink);
    m_skinErrorSink = -1;
    BWL::Lib::deInit();
    UIA::Lib::deInit();
    GP::Lib::deInit();
}

} // namespace BV
