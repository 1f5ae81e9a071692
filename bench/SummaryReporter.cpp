/*
 * Extends Google Benchmark's console reporter. Each iteration run is printed as usual and also
 * stored as a row, and Finalize prints all the rows in one table once every case has run. Times
 * are per iteration, and floor and ratio come from the counters the cases set.
 */
#include "SummaryReporter.h"

#include <cstdio>
#include <ostream>

namespace drovane::bench {

namespace {

// A duration with a unit that keeps three to four significant digits.
std::string duration(double seconds) {
    char text[32];
    // Zero or less means there is no value, such as a failed run or a case without a floor, and
    // prints "-". For example, 0.00042 s prints as "420.00 us".
    if (seconds <= 0)
        std::snprintf(text, sizeof text, "-");
    else if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregate runs such as means or medians are skipped, so each run of a case gives exactly
        // one row.
        if (run.run_type != Run::RT_Iteration) continue;
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        // Time, floor and ratio start at 0 and stay 0 for failed runs, so they print as "-".
        Row row{name, 0, 0, 0, run.report_label, run.error_message};
        if (!run.error_occurred && run.iterations > 0) {
            // The total wall time divided by the iteration count. For example, 2.5 s over 10
            // iterations gives 0.25 s, shown as "250.00 ms".
            row.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // Cases that set no "floor" or "ratio" counter keep 0 for it.
            if (auto floor = run.counters.find("floor"); floor != run.counters.end()) row.floor = floor->second;
            if (auto ratio = run.counters.find("ratio"); ratio != run.counters.end()) row.ratio = ratio->second;
        }
        rows_.push_back(std::move(row));
    }
}

void SummaryReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    char line[512];
    // The header uses the same column widths as the rows, so the columns line up.
    std::snprintf(line, sizeof line, "\n%-30s %12s %12s %7s  %s\n", "case/items", "time", "floor", "ratio", "notes");
    out << line << std::string(110, '-') << "\n";
    for (const Row& row : rows_) {
        if (!row.error.empty()) {
            // A failed or skipped case shows only its error, with no time columns.
            std::snprintf(line, sizeof line, "%-30s %s\n", row.name.c_str(), ("not run: " + row.error).c_str());
        } else {
            char ratio[16] = "-";
            if (row.ratio > 0) std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
            std::snprintf(line, sizeof line, "%-30s %12s %12s %7s  %s\n", row.name.c_str(),
                          duration(row.seconds).c_str(), duration(row.floor).c_str(), ratio, row.notes.c_str());
        }
        out << line;
    }
    out.flush();
}

}  // namespace drovane::bench
