#pragma once
// The benchmark cases, registered by area, and the one way they are registered.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace drovane::bench {

// Registers `body` as case `name`, run once per item count in `sizes` with the job's own (manual) time, for at least
// half a second, or for exactly `iterations` runs when that is given.
inline void addCase(const std::string& name, std::function<void(benchmark::State&)> body,
                    const std::vector<int64_t>& sizes, int64_t iterations = 0) {
    auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); });
    for (int64_t size : sizes) benchmark->Arg(size);
    benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
    if (iterations > 0)
        benchmark->Iterations(iterations);
    else
        benchmark->MinTime(0.5);
}

void registerVaultCases(const std::vector<int64_t>& sizes);
void registerKeePassCases(const std::vector<int64_t>& sizes);
void registerSyncCases(const std::vector<int64_t>& sizes);
void registerPushCases(const std::vector<int64_t>& sizes);
void registerHostCases();

}  // namespace drovane::bench
