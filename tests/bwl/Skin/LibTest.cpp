// Start and stop of the toolkit.

#include "BWL/Skin/Lib.h"

#include "BWL/Skin/ManagerContainer.h"
#include "GP/Assertion.h"

#include <gtest/gtest.h>

namespace BV::BWL {
namespace {

// Each init creates the manager container that getManagerContainer hands out and each deInit
// destroys it, so a second cycle after a stop must work again.
TEST(Lib, InitMakesTheContainerAndDeInitDestroysIt)
{
    // The container must not exist yet, so this holds only while no earlier test in the process
    // left the toolkit started.
    EXPECT_EQ(ManagerContainer::get(), nullptr);
    ASSERT_TRUE(Lib::init());
    EXPECT_TRUE(Lib::s_bInitialized);
    ASSERT_NE(ManagerContainer::get(), nullptr);
    EXPECT_EQ(Lib::getManagerContainer(), ManagerContainer::get());

    // A second start without a stop is a programming error.
    GP::Assertion::s_bThrowException = true;
    // With s_bThrowException set, the failed assertion becomes an exception that EXPECT_THROW can
    // catch; the flag is cleared at once so later assertions do not throw.
    EXPECT_THROW(Lib::init(), GP::Assertion::exception);
    GP::Assertion::s_bThrowException = false;

    Lib::deInit();
    EXPECT_FALSE(Lib::s_bInitialized);
    EXPECT_EQ(ManagerContainer::get(), nullptr);

    ASSERT_TRUE(Lib::init());
    EXPECT_NE(ManagerContainer::get(), nullptr);
    Lib::deInit();
    Lib::deInit(); // harmless
}

// All three settings are read without starting the toolkit and must still be false.
TEST(Lib, SettingsStartFalse)
{
    EXPECT_FALSE(Lib::getSearchSkinDirectory());
    EXPECT_FALSE(Lib::isSetUseLegacyAlphaCompositing());
    EXPECT_FALSE(Lib::isFontHintingEnabled());
}

} // namespace
} // namespace BV::BWL
