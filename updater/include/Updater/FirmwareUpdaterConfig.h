#pragma once
// The one record through which a product module tells the generic updater
// everything product-specific: the texts that name the product and the
// updater, the About information, the key of the single-instance check, and
// the callbacks into the product's device logic. The product module creates
// it, owns it and keeps the device logic behind the callbacks alive for as
// long as the record is used; the updater only reads the fields.

#include "BHL2/USBDevice.h"
#include "Updater/StandaloneWindowFwd.h"

#include <boost/function.hpp>

#include <string>

namespace BV {

class FirmwareUpdaterConfig
{
public:
    using ConnectCallback = boost::function<bool()>;
    // Sets `result` to 0 and starts the download; the worker later stores the
    // final code (> 0 success, < 0 failure) in the same int, which the caller
    // keeps alive. False, with a negative code in `result`, when it cannot start.
    using PerformUpdateCallback = boost::function<bool(int& result)>;
    using GetDeviceInfoCallback = boost::function<void(BHL2::USBDeviceInfo& info, std::string& installed,
                                                       std::string& available, bool& updateAvailable)>;
    using IsUpdateRunningCallback = boost::function<bool()>;
    using CreateDebugWindowCallback = boost::function<void(BWL::Window<UIA::StandaloneWindow>*)>;
    using ApplicationCloseRequestCallback = boost::function<void()>;

    // Takes every field except windowTitle, in the order of the fields; then
    // windowTitle becomes a copy of applicationName and version is replaced by
    // the program's version text when one is known.
    FirmwareUpdaterConfig(std::string productName, std::string productShortName,
                          std::string productShortName2, std::string applicationName,
                          std::string applicationTitle, std::string copyright, std::string version,
                          std::string credits1, std::string credits2, std::string credits3,
                          std::string credits4, std::string credits5, std::string projectKey,
                          ConnectCallback connectInNormalMode, ConnectCallback resetIntoUpdateMode,
                          ConnectCallback connectInUpdateMode, PerformUpdateCallback performUpdate,
                          GetDeviceInfoCallback getDeviceInfo, IsUpdateRunningCallback isUpdateRunning,
                          CreateDebugWindowCallback createDebugWindow,
                          ApplicationCloseRequestCallback applicationCloseRequest);
    ~FirmwareUpdaterConfig();

    std::string productName;       // "%1%" of every wizard text
    std::string productShortName;  // selects the device picture of the stylesheet
    std::string productShortName2; // carried to the wizard
    std::string applicationName;   // About version line, "%3%" of the failure text
    std::string applicationTitle;  // application title, wizard headline, About title
    std::string copyright;
    std::string version; // About version line
    std::string credits1;
    std::string credits2;
    std::string credits3;
    std::string credits4;
    std::string credits5;
    std::string windowTitle; // a copy of applicationName made at construction
    std::string projectKey;  // key of the single-instance check

    ConnectCallback connectInNormalMode;
    ConnectCallback resetIntoUpdateMode;
    ConnectCallback connectInUpdateMode;
    PerformUpdateCallback performUpdate;
    GetDeviceInfoCallback getDeviceInfo;
    IsUpdateRunningCallback isUpdateRunning;
    CreateDebugWindowCallback createDebugWindow;
    ApplicationCloseRequestCallback applicationCloseRequest;
};

} // namespace BV
