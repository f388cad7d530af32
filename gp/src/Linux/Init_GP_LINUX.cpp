// The library start's view of the process on Linux.

#include "../Common/OS_GP.h"

#include <unistd.h>

namespace BV::GP::DETAIL {

bool runsAsRoot()
{
    return ::geteuid() == 0 && ::getuid() == 0;
}

} // namespace BV::GP::DETAIL
