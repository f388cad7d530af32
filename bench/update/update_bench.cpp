// A complete update of the simulated Quillon Deckmate Q7 through the upgrade
// logic's callbacks, as the wizard runs it: connect, reset into DFU mode, the
// download on the worker thread with manifestation, return to application
// mode, the result, and the device found again with the new version. The
// controller has no delays of its own and the fixed protocol waits are shrunk
// to nothing, so what is left is the host's own cost.
//
// Reported per block of the download (the image is 0x60000 bytes; the block
// size is the controller's transfer size, the argument):
//   wall_us_per_block  elapsed time of the whole update / blocks
//   cpu_us_per_block   CPU time of the process (all threads) / blocks
//   dl_wall_us_per_block, dl_cpu_us_per_block
//                      the same from the first to the last block only, without
//                      the fixed costs of finding and switching the controller
// busy_polls: status polls per block that answer "busy" before "idle".
#include "BHL2/Sim/Bus.h"
#include "BHL2/Sim/Q7Device.h"
#include "BHL2/USBBackend.h"
#include "FWL/QuillonDeckmateQ7.h"
#include "QDQ7/QDQ7UpdaterConfig.h"
#include "QDQ7/QDQ7UpdaterUpgradeLogic.h"
#include "bv/waits.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

using namespace BV;

double processCPUSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One update; false if it did not end with the new version installed.
bool updateOnce(FirmwareUpdaterConfig const& config)
{
    if (!config.connectInNormalMode() || !config.resetIntoUpdateMode())
        return false;
    int cell = 0;
    if (!config.performUpdate(cell))
        return false;
    // The wizard polls the cell; the bench sleeps between looks so that the
    // main thread adds next to nothing to the CPU time.
    while (std::atomic_ref<int>(cell).load(std::memory_order_acquire) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    while (config.isUpdateRunning()) {
    }
    if (cell != 1 || !config.connectInNormalMode())
        return false;
    BHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = true;
    config.getDeviceInfo(info, installed, available, updateAvailable);
    return installed == available;
}

// Time stamps of the first and the last block, taken on the worker thread.
struct tDownloadClock
{
    std::chrono::steady_clock::time_point wallFirst, wallLast;
    double cpuFirst = 0, cpuLast = 0;
};

void BM_CompleteUpdate(benchmark::State& state)
{
    bv::waits::scoped_scale noWaits(0.0);
    auto bus = BHL2::Sim::Bus::create();
    BHL2::ScopedUSBBackend install(bus);

    BHL2::Sim::Q7Config config;
    config.transferSize = static_cast<std::uint16_t>(state.range(0));
    config.busyPolls = static_cast<std::uint32_t>(state.range(1));
    config.pollTimeout = 0;
    config.manifestPollTimeout = 0;
    config.reenumerationDelay = std::chrono::milliseconds(0);
    config.manifestationTime = std::chrono::milliseconds(0);
    std::uint32_t const blocks =
        (FWL::kQuillonDeckmateQ7Size + config.transferSize - 1) / config.transferSize;

    double wall = 0, cpu = 0, downloadWall = 0, downloadCPU = 0;
    tDownloadClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = BHL2::Sim::Q7Device::create(config);
        bus->plug(controller);
        auto logic = std::make_unique<QDQ7UpdaterUpgradeLogic>();
        auto record = createQDQ7UpdaterConfig(*logic);
        logic->setProgressObserver([&clock](std::uint32_t sent, std::uint32_t total) {
            bool const first = clock.cpuFirst == 0;
            if (first || sent == total) {
                (first ? clock.wallFirst : clock.wallLast) = std::chrono::steady_clock::now();
                (first ? clock.cpuFirst : clock.cpuLast) = processCPUSeconds();
            }
        });
        clock = {};
        state.ResumeTiming();

        auto const start = std::chrono::steady_clock::now();
        double const cpuStart = processCPUSeconds();
        bool const ok = updateOnce(*record);
        cpu += processCPUSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The worker has been joined: its time stamps are complete.
        downloadWall += std::chrono::duration<double>(clock.wallLast - clock.wallFirst).count();
        downloadCPU += clock.cpuLast - clock.cpuFirst;

        state.PauseTiming();
        record.reset();
        logic.reset();
        bus->unplug(controller);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the update did not succeed");
            break;
        }
    }
    double const perBlock = 1e6 / (double(state.iterations()) * blocks);
    state.counters["blocks"] = blocks;
    state.counters["wall_us_per_block"] = wall * perBlock;
    state.counters["cpu_us_per_block"] = cpu * perBlock;
    double const perLaterBlock = 1e6 / (double(state.iterations()) * (blocks - 1));
    state.counters["dl_wall_us_per_block"] = downloadWall * perLaterBlock;
    state.counters["dl_cpu_us_per_block"] = downloadCPU * perLaterBlock;
}

BENCHMARK(BM_CompleteUpdate)
    ->ArgNames({"transfer_size", "busy_polls"})
    ->Args({4096, 1})
    ->Args({4096, 0})
    ->Args({1024, 1})
    ->Args({8191, 1})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
