// The configuration record: what construction does with the texts and the
// version, and the product's record bound to its upgrade logic.

#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"
#include "Updater/FirmwareUpdaterConfig.h"

#include <boost/function/function_base.hpp>
#include <gtest/gtest.h>

using namespace BV;

namespace {

// Only the application name, the version and the connect callable vary. The positional arguments
// fill fields such as credits2 with "c, d" and projectKey with "Key", and every other callable is
// left empty, which the empty-callable test relies on.
FirmwareUpdaterConfig makeConfig(std::string applicationName, std::string version,
                                 FirmwareUpdaterConfig::ConnectCallback connect = {})
{
    return FirmwareUpdaterConfig("Product", "P", "P2", std::move(applicationName), "TITLE", "\u00A9 2024",
                                 std::move(version), "a, b", "c, d", "e", "f", "", "Key", std::move(connect),
                                 {}, {}, {}, {}, {}, {}, {});
}

} // namespace

TEST(FirmwareUpdaterConfig, WindowTitleIsACopyOfTheApplicationNameMadeAtConstruction)
{
    // The window title is copied from the application name at construction time.
    FirmwareUpdaterConfig config = makeConfig("My Updater", "9.9.9 (R1)");
    EXPECT_EQ(config.windowTitle, "My Updater");
    // Changing applicationName later leaves the earlier copy untouched.
    config.applicationName = "Renamed";
    EXPECT_EQ(config.windowTitle, "My Updater");
    EXPECT_EQ(config.credits2, "c, d");
    EXPECT_EQ(config.projectKey, "Key");
}

TEST(FirmwareUpdaterConfig, TheProgramsVersionReplacesTheCompiledInOne)
{
    // The program's version text comes from the project version.
    FirmwareUpdaterConfig const config = makeConfig("U", "1.2.0 (R286)");
    // The version argument is discarded and QDQ7_PROJECT_VERSION is stored instead.
    EXPECT_EQ(config.version, QDQ7_PROJECT_VERSION);
    EXPECT_NE(config.version, "1.2.0 (R286)");
}

TEST(FirmwareUpdaterConfig, CallingAnEmptyCallableThrows)
{
    int calls = 0;
    // The lambda returns true and counts its calls, so one call is proven by calls == 1.
    FirmwareUpdaterConfig const config = makeConfig("U", "v", [&calls] { return ++calls > 0; });
    EXPECT_TRUE(config.connectInNormalMode());
    EXPECT_EQ(calls, 1);
    // Invoking an empty boost::function throws boost::bad_function_call, so the record does not
    // guard its callables.
    EXPECT_THROW(config.resetIntoUpdateMode(), boost::bad_function_call);
    int result = 0;
    EXPECT_THROW(config.performUpdate(result), boost::bad_function_call);
}

TEST(QDQ7UpdaterConfig, TheProductsRecordIsBoundToItsLogic)
{
    QDQ7UpdaterUpgradeLogic logic;
    // The record's callables are bound to this logic object.
    auto const config = createQDQ7UpdaterConfig(logic);
    EXPECT_EQ(config->productName, "Quillon Deckmate Q7");
    EXPECT_EQ(config->productShortName, "QDQ7");
    EXPECT_EQ(config->productShortName2, "QDQ7");
    EXPECT_EQ(config->applicationName, "QDQ7 Updater");
    EXPECT_EQ(config->windowTitle, "QDQ7 Updater");
    EXPECT_EQ(config->applicationTitle, "QUILLON DECKMATE Q7 UPDATER");
    EXPECT_EQ(config->projectKey, "QDQ7Updater-PROJECT_GUID");
    EXPECT_EQ(config->copyright.substr(0, 3), "\u00A9 ") << "the copyright sign, a space and the year";
    EXPECT_EQ(config->credits5, "");

    // Every callable is filled; without a controller they answer as the logic does.
    EXPECT_FALSE(config->connectInNormalMode());
    // With no controller connected, each query answers false.
    EXPECT_FALSE(config->resetIntoUpdateMode());
    EXPECT_FALSE(config->isUpdateRunning());
    int result = 0;
    // A refused start still writes -1 into the result cell.
    EXPECT_FALSE(config->performUpdate(result));
    EXPECT_EQ(result, -1);
    BHL2::USBDeviceInfo info;
    std::string installed, available;
    // updateAvailable starts as true, so the false that follows proves getDeviceInfo wrote it.
    bool updateAvailable = true;
    config->getDeviceInfo(info, installed, available, updateAvailable);
    EXPECT_EQ(available, "0.2.0");
    EXPECT_FALSE(updateAvailable);
    // Neither call needs a window or a running worker; each must simply return.
    config->createDebugWindow(nullptr);
    config->applicationCloseRequest();
}
