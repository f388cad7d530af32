// The toolkit started around the benchmarks.

#include "BWL/Skin/Lib.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    BV::BWL::Lib::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BV::BWL::Lib::deInit();
    return 0;
}
