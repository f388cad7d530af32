// Start and stop of the widget toolkit.

#include "BWL/Skin/Lib.h"

namespace BV::BWL {

bool Lib::s_bInitialized = false;

bool Lib::init()
{
    if (s_bInitialized)
        return true;
    s_bInitialized = true;
    return true;
}

void Lib::deInit()
{
    s_bInitialized = false;
}

} // namespace BV::BWL
