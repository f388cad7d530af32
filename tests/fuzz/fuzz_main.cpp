// libFuzzer entry of one target; QDQ7_FUZZ_TARGET names its function.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    return BV::UIA::fuzz::QDQ7_FUZZ_TARGET(data, size);
}
