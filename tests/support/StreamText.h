#pragma once
// The whole content of a stream as text, for comparing with what a test
// expects to read.

#include <memory>
#include <string>

namespace BV::GP {
class Stream;
}

namespace testsupport {

// Reads until the stream gives no more bytes. A missing stream reads as
// "<null>", so that a failed comparison says the stream was not there.
std::string readAll(std::shared_ptr<BV::GP::Stream> const& stream);

} // namespace testsupport
