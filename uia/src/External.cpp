/*
 * Opens a URL through the platform binding, answering false for a null or empty URL or when no
 * binding exists.
 */
#include "UIA/External.h"

#include "UIA/PlatformBinding.h"

namespace BV::UIA {

bool External::openURL(char const* url)
{
    if (!url || !*url)
        return false;
    DETAIL::PlatformBinding* binding = DETAIL::getPlatformBinding();
    return binding && binding->openURL(url);
}

} // namespace BV::UIA
