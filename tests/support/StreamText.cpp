/*
 * Drains a stream in 4096-byte chunks into one string; a read of zero bytes ends the loop.
 */
#include "StreamText.h"

#include "GP/Stream.h"

namespace testsupport {

std::string readAll(std::shared_ptr<BV::GP::Stream> const& stream)
{
    if (!stream)
        return "<null>";
    std::string text;
    char buffer[4096];
    while (std::size_t const count = stream->read(buffer, sizeof buffer))
        text.append(buffer, count);
    return text;
}

} // namespace testsupport
