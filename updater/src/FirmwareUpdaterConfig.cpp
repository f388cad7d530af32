/*
 * Collects the updater's texts, product names and device callbacks into one value, moving each
 * argument into its member. The window title starts as a copy of the application name. The version
 * text is replaced by the program's own version info when that can be read.
 */
#include "Updater/FirmwareUpdaterConfig.h"

#include "UIA/AppModule.h"

#include <utility>

namespace BV {

// windowTitle reads the member applicationName, not the moved-from argument, so it gets the name
// only if applicationName is declared before windowTitle.
FirmwareUpdaterConfig::FirmwareUpdaterConfig(
    std::string productName_, std::string productShortName_, std::string productShortName2_,
    std::string applicationName_, std::string applicationTitle_, std::string copyright_, std::string version_,
    std::string credits1_, std::string credits2_, std::string credits3_, std::string credits4_,
    std::string credits5_, std::string projectKey_, ConnectCallback connectInNormalMode_,
    ConnectCallback resetIntoUpdateMode_, ConnectCallback connectInUpdateMode_,
    PerformUpdateCallback performUpdate_, GetDeviceInfoCallback getDeviceInfo_,
    IsUpdateRunningCallback isUpdateRunning_, CreateDebugWindowCallback createDebugWindow_,
    ApplicationCloseRequestCallback applicationCloseRequest_)
    : productName(std::move(productName_)), productShortName(std::move(productShortName_)),
      productShortName2(std::move(productShortName2_)), applicationName(std::move(applicationName_)),
      applicationTitle(std::move(applicationTitle_)), copyright(std::move(copyright_)),
      version(std::move(version_)), credits1(std::move(credits1_)), credits2(std::move(credits2_)),
      credits3(std::move(credits3_)), credits4(std::move(credits4_)), credits5(std::move(credits5_)),
      windowTitle(applicationName), projectKey(std::move(projectKey_)),
      connectInNormalMode(std::move(connectInNormalMode_)),
      resetIntoUpdateMode(std::move(resetIntoUpdateMode_)),
      connectInUpdateMode(std::move(connectInUpdateMode_)), performUpdate(std::move(performUpdate_)),
      getDeviceInfo(std::move(getDeviceInfo_)), isUpdateRunning(std::move(isUpdateRunning_)),
      createDebugWindow(std::move(createDebugWindow_)),
      applicationCloseRequest(std::move(applicationCloseRequest_))
{
    // The program's own version text wins over the compiled-in one; without
    // one, the text getVersionInfo produced is dropped.
    std::string programVersion;
    if (UIA::AppModule::getVersionInfo(programVersion))
        version = std::move(programVersion);
}

FirmwareUpdaterConfig::~FirmwareUpdaterConfig() = default;

} // namespace BV
