// Start and stop of the widget toolkit.

#include "BWL/Skin/Lib.h"
#include "BWL/Skin/ManagerContainer.h"
#include "GP/Assertion.h"
#include "GP/Region.h"

namespace BV::BWL {

// The four flags are plain statics, so the last values set hold for the whole process; only
// s_bInitialized is changed by init and deInit here.
bool Lib::s_bInitialized = false;
bool Lib::s_bSearchSkinDirectory = false;
bool Lib::s_bUseLegacyAlphaCompositing = false;
bool Lib::s_bFontHinting = false;

namespace {

// The container lives in a function-local static, so it exists before any call, and init and
// deInit swap or drop its contents through this reference.
std::unique_ptr<ManagerContainer>& container()
{
    static std::unique_ptr<ManagerContainer> s_container;
    return s_container;
}

} // namespace

bool Lib::init()
{
    GP_ASSERT_MSG(!s_bInitialized, "BWL::Lib::init called twice");
    GP::Region::init();
    container().reset();
    container() = std::make_unique<ManagerContainer>();
    s_bInitialized = true;
    return true;
}

void Lib::deInit()
{
    // Calling deInit before init, or a second time, does nothing.
    if (!s_bInitialized)
        return;
    // Teardown runs opposite to init: the managers go before the region module they were created
    // after.
    container().reset();
    GP::Region::deInit();
    s_bInitialized = false;
}

ManagerContainer* Lib::getManagerContainer() noexcept
{
    return container().get();
}

} // namespace BV::BWL
