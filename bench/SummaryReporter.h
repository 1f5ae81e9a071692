#pragma once
// The console output of Google Benchmark, followed by one table of every case: its time per run, its floor, the
// ratio of the two and the case's notes (peak memory, remote calls, time per item).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace drovane::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Row {
        std::string name;
        double seconds;
        double floor;
        double ratio;
        std::string notes;
        std::string error;
    };
    std::vector<Row> rows_;
};

}  // namespace drovane::bench
