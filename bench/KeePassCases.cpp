// keepassxc-cli listing the same items as a KeePass database, beside Drovane opening and listing its vault.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "BenchVault.h"
#include "Browser/UnixSocket.h"
#include "Cases.h"
#include "ChildProcess.h"
#include "JobAndFloor.h"
#include "KeePassFile.h"
#include "ScratchFolder.h"

namespace drovane::bench {

namespace {

// Written into each database by KeePassFile::write and fed to keepassxc-cli on its input, so the
// two uses must stay the same.
constexpr std::string_view password = "correct horse battery staple";

// keepassxc-cli from PATH, when it is installed.
std::optional<std::string> keepassxcCLI() {
    // Searches PATH in order and returns the first folder that holds an executable keepassxc-cli.
    // With PATH unset only /usr/bin is tried, and empty entries are skipped.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::string candidate = folder + "/keepassxc-cli";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs `keepassxc-cli ls -R` on the database with the password on its input; the lines it printed.
size_t listWithKeePassXC(const std::string& cli, const std::filesystem::path& database) {
    ChildProcess process({cli, "ls", "-R", "-q", database.string()},
                         {.environment = {}, .pipes = true, .workingDirectory = {}, .quiet = true});
    // The password and a newline go to the child's input, which is then closed so the tool does
    // not wait for more.
    std::string line = std::string(password) + "\n";
    UnixSocket::writeAll(process.input(), asBytes(line));
    process.closeInput();
    size_t lines = 0;
    char buffer[65536];
    // All output is read to its end before waiting, so a long listing cannot stall the child on a
    // full pipe. Only newline bytes are counted.
    for (ssize_t count; (count = ::read(process.output(), buffer, sizeof buffer)) > 0;)
        for (ssize_t i = 0; i < count; ++i) lines += buffer[i] == '\n';
    if (process.wait() != 0) throw std::runtime_error("keepassxc-cli ls failed");
    return lines;
}

struct KeePassDatabases {
    // The scratch folder is declared first, so it exists before the two paths are built from it.
    ScratchFolder scratch{"keepass"};
    std::filesystem::path full = scratch.path() / "items.kdbx";
    std::filesystem::path single = scratch.path() / "one.kdbx";  // for the program's start-up alone
};

const KeePassDatabases& databasesFor(const BenchVault& vault) {
    // Holds one pair of databases per vault, keyed by the vault's address and written on first
    // use, so later iterations and cases reuse the same files.
    static std::map<const BenchVault*, std::unique_ptr<KeePassDatabases>> all;
    auto& databases = all[&vault];
    if (!databases) {
        databases.reset(new KeePassDatabases);
        std::vector<GeneratedItem> items = generateItems(vault.size());  // the vault's own items
        KeePassFile::write(databases->full, items, password);
        // Keeps only the first item, so the second database times keepassxc-cli's fixed cost with
        // one entry.
        items.erase(items.begin() + 1, items.end());
        KeePassFile::write(databases->single, items, password);
    }
    return *databases;
}

std::string milliseconds(double seconds) {
    char text[32];
    // Rounds to whole milliseconds, so 0.0124 seconds gives "12 ms".
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
    return text;
}

void keepassxcList(benchmark::State& state) {
    auto cli = keepassxcCLI();
    if (!cli) return state.SkipWithError("keepassxc-cli is not installed");
    const BenchVault& vault = BenchVault::ofSize(static_cast<size_t>(state.range(0)));
    const KeePassDatabases& databases = databasesFor(vault);
    double startUp = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            // Only fewer lines than items fail the case.
            if (listWithKeePassXC(*cli, databases.full) < vault.size())
                state.SkipWithError("keepassxc-cli did not list every entry");
        });
        measure.floor([&] {
            if (vault.openAndList() != vault.size()) state.SkipWithError("the vault did not list every item");
        });
        // The one-entry listing is timed apart from the job and the floor, so it enters neither
        // the manual time nor the counters. Its mean per job run goes into the label.
        auto start = std::chrono::steady_clock::now();
        listWithKeePassXC(*cli, databases.single);
        startUp += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (long runs = measure.jobRuns())
        state.SetLabel("floor: Drovane's open_list; keepassxc-cli with one entry " +
                       milliseconds(startUp / static_cast<double>(runs)));
}

}  // namespace

void registerKeePassCases(const std::vector<int64_t>& sizes) {
    addCase("keepassxc_ls",
            [](benchmark::State& state) {
                // Exceptions, such as a failed listing or a database that cannot be written, skip
                // the case instead of ending the run.
                try {
                    keepassxcList(state);
                } catch (const std::exception& error) {
                    state.SkipWithError(error.what());
                }
            },
            sizes, {.iterations = 5});
}

}  // namespace drovane::bench
