// drovane-bench: times the vault, search, sync, drovane-host and the item list, each case beside its floor, the least
// work the same job needs on this machine, so that the ratio says more than the absolute time. Accepts Google
// Benchmark's options (for example --benchmark_filter=search) and prints a summary table at the end.

#include <benchmark/benchmark.h>

#include "Cases.h"
#include "Crypto/Sodium.h"
#include "SummaryReporter.h"

int main(int argc, char** argv) {
    drovane::Sodium::ensureInitialized();
    const std::vector<int64_t> sizes{1000, 10000};
    const std::vector<int64_t> largeSizes{50000};
    drovane::bench::registerVaultCases(sizes, largeSizes);
    drovane::bench::registerKeePassCases(sizes);
    drovane::bench::registerSyncCases(sizes);
    drovane::bench::registerPushCases(sizes);
    drovane::bench::registerHostCases();
    drovane::bench::registerBridgeCases();
    drovane::bench::registerQRCases();
#ifdef DROVANE_BENCH_ITEM_LIST
    drovane::bench::registerItemListCases(sizes);
    drovane::bench::registerAppCases({10000, 50000});
#endif

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    drovane::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef DROVANE_BENCH_ITEM_LIST
    drovane::bench::closeAppCases();
#endif
    benchmark::Shutdown();
    return 0;
}
