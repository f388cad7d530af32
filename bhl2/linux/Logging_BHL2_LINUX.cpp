// The system log of the USB library's trace on Linux: syslog(3), level 2 as an
// error, level 3 as a critical entry.

#include "BHL2/Logging.h"

#include <syslog.h>

namespace BV::BHL2::Logging::detail {

void writeToSystemLog(Level level, char const* message)
{
    syslog(level == eLevelCritical ? LOG_CRIT : LOG_ERR, "%s", message);
}

} // namespace BV::BHL2::Logging::detail
