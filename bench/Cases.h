#pragma once
// The benchmark cases, registered by area, and the one way they are registered.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace drovane::bench {

// How long a case runs: at least `minSeconds` of the job's own time, or exactly `iterations` runs when that is
// given. A single run of a slow case says little on a busy machine, so slow cases ask for several.
struct Runs {
    double minSeconds = 0.5;
    int64_t iterations = 0;
};

// Registers `body` as case `name`, run once per item count in `sizes` with the job's own (manual) time.
inline void addCase(const std::string& name, std::function<void(benchmark::State&)> body,
                    const std::vector<int64_t>& sizes, Runs runs = {}) {
    auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); });
    for (int64_t size : sizes) benchmark->Arg(size);
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
    if (runs.iterations > 0)
        benchmark->Iterations(runs.iterations);
    else
        benchmark->MinTime(runs.minSeconds);
}

// `largeSizes`: the cases also measured at those sizes (the save).
void registerVaultCases(const std::vector<int64_t>& sizes, const std::vector<int64_t>& largeSizes);
void registerKeePassCases(const std::vector<int64_t>& sizes);
void registerSyncCases(const std::vector<int64_t>& sizes);
void registerPushCases(const std::vector<int64_t>& sizes);
void registerHostCases();
// What holding every place on the browser bridge costs a program of the user's, per browser process it holds.
void registerBridgeCases();
// A QR code read from a 4K and an 8K screenshot and a 48-megapixel photo; a burst of pastes of a large photo; a
// large read of each format cancelled.
void registerQRCases();
void registerItemListCases(const std::vector<int64_t>& sizes);
// The program's main window: unlock, save and a typed letter to the list's paint, and the idle window's CPU.
void registerAppCases(const std::vector<int64_t>& sizes);
// Closes the program's window the app cases kept, before the program's statics go.
void closeAppCases();

}  // namespace drovane::bench
