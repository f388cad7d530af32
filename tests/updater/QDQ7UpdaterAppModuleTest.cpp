// The product module: it starts the libraries, builds the logic and the
// record, attaches the updater application (whose window opens on the first
// page found) and tears everything down again; against the simulated
// controller the window title says so.

#include "WizardFixture.h"

#include "BWL/Skin/Lib.h"
#include "QDQ7/QDQ7UpdaterAppModule.h"
#include "UIA/Lib.h"

namespace BV::Testing {
namespace {

// Members are built in order and destroyed in reverse, so the runtime directory exists before the
// headless binding and outlives it.
class ProductModule : public SimControllerTest
{
protected:
    PrivateRuntimeDirectory m_runtimeDirectory{"qdq7-module"};
    UIA::HEADLESS::Binding m_binding;
};

TEST_F(ProductModule, OpensTheWizardOnTheSimulatedControllerAndTearsEverythingDown)
{
    // The simulated controller is plugged in before the module is created, so the first device
    // search can find it.
    plug();
    {
        QDQ7UpdaterAppModule module(false);
        ASSERT_TRUE(module.create());
        EXPECT_TRUE(module.isInitialised());
        ASSERT_NE(module.getConfig(), nullptr);
        EXPECT_EQ(module.getConfig()->windowTitle, "QDQ7 Updater (simulated controller)");
        // The "(simulated controller)" suffix appears in the window title only; applicationName
        // keeps the plain product name.
        EXPECT_EQ(module.getConfig()->applicationName, "QDQ7 Updater") << "only the window says it";

        auto* app = dynamic_cast<FirmwareUpdaterApp*>(module.getApplication());
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->getApplicationTitle(), "QUILLON DECKMATE Q7 UPDATER");
        ASSERT_NE(app->getMainWindow(), nullptr);
        auto* window = UIA::HEADLESS::WindowImpl::of(*app->getMainWindow());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getTitle(), "QDQ7 Updater (simulated controller)");
        GP::Rect content;
        // The true argument asks for the content rectangle, and its size is checked as 627 by 335.
        window->getRect(content, true);
        EXPECT_EQ(content.size(), GP::Point(627, 335));
        EXPECT_EQ(app->getWizard()->getState(), UpdateWizardMainWidget::eStateUpdateAvailable)
            << "the first device search ran before the window opened";

        // All windows are destroyed before deInit, which then releases the application, the record
        // and the logic.
        UIA::Application::destroyAllWindows();
        module.deInit(module.isInitialised());
        EXPECT_EQ(module.getApplication(), nullptr);
        EXPECT_EQ(module.getConfig(), nullptr);
        EXPECT_EQ(module.getUpgradeLogic(), nullptr);
        // Both library flags must be cleared after deInit.
        EXPECT_FALSE(BWL::Lib::s_bInitialized);
        EXPECT_FALSE(UIA::Lib::s_bInitialized);
    }
    // This runs after the module's destructor; the key is the record's projectKey.
    UIA::ApplicationInstanceSingleton::release("QDQ7Updater-PROJECT_GUID");
}

TEST_F(ProductModule, TheAboutTextsNameTheBuildYearAndTheLibrariesNotPeople)
{
    QDQ7UpdaterUpgradeLogic logic;
    auto const config = createQDQ7UpdaterConfig(logic);
    // String-literal concatenation with QDQ7_EXPECTED_BUILD_YEAR, so the build year is fixed at
    // compile time.
    EXPECT_EQ(config->copyright, "\u00A9 " QDQ7_EXPECTED_BUILD_YEAR);
    // The four credit lines are joined so that each library name may appear in any one of them;
    // find then searches the joined text for each name.
    std::string const credits = config->credits1 + ", " + config->credits2 + ", " + config->credits3 + ", " +
                                config->credits4;
    for (char const* library : {"Boost", "FreeType", "libpng", "libusb", "GTK", "Anti-Grain Geometry"})
        EXPECT_NE(credits.find(library), std::string::npos) << library;
    // The fifth credit line stays empty.
    EXPECT_EQ(config->credits5, "");
}

} // namespace
} // namespace BV::Testing
