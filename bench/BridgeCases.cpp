// What a program of the user's pays to keep a newly started browser off the bridge: every place but the served
// browser's held, each for a process of an installed browser's executable with a memory of its own (processes that
// share one count as one browser), none of the browser ever run. Each process is held where it stops at its exec,
// under trace, as such a program holds it before letting it go asleep (which changes none of its memory). Per
// process: the private memory and page tables the kernel reports, and its records in the kernel: the kernel stack
// (the system's count before and after) and the objects of the kernel's caches (from /proc/slabinfo, which only root
// may read: left out for other users). Both system counts move with whatever else the machine does: a quiet machine
// gives the truest figure.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Cases.h"

namespace drovane::bench {

namespace {

// The places a program must hold beside the served browser's (BridgeLimits::maxConnections - 1).
constexpr size_t heldPlaces = 127;

std::optional<std::string> installedBrowser() {
    for (const char* path : {"/usr/lib/chromium/chromium", "/opt/google/chrome/chrome",
                             "/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox"})
        if (std::filesystem::exists(path)) return path;
    return std::nullopt;
}

// The sum of the kibibytes on the lines of `file` that start with `name` ("Private_" takes in "Private_Clean:" and
// "Private_Dirty:"): the number after each line's colon.
double kibibytes(const std::string& file, const std::string& name) {
    std::ifstream lines(file);
    double total = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (!line.starts_with(name) || colon == std::string::npos) continue;
        std::istringstream value(line.substr(colon + 1));
        double kib = 0;
        if (value >> kib) total += kib;
    }
    return total;
}

// Bytes in the kernel's caches, all of them together; nullopt when /proc/slabinfo cannot be read.
std::optional<double> slabBytes() {
    std::ifstream info("/proc/slabinfo");
    std::string line;
    if (!std::getline(info, line) || !std::getline(info, line)) return std::nullopt;
    double total = 0;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string name;
        double active = 0, all = 0, size = 0;
        fields >> name >> active >> all >> size;
        total += active * size;
    }
    return total;
}

// A process of `executable`, stopped at its exec before any of it ran; it ends with this one. -1 when it could not
// be made.
pid_t heldAtExec(const std::string& executable) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::string path = executable;
        char* const argv[] = {path.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
    return child;
}

void heldBrowserProcesses(benchmark::State& state) {
    const std::optional<std::string> browser = installedBrowser();
    if (!browser) return state.SkipWithError("no installed browser");
    std::string label;
    for (auto _ : state) {
        const double stacksBefore = kibibytes("/proc/meminfo", "KernelStack:");
        const std::optional<double> slabBefore = slabBytes();
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> held;
        for (size_t i = 0; i < heldPlaces; ++i)
            if (const pid_t process = heldAtExec(*browser); process > 0) held.push_back(process);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double stacks = (kibibytes("/proc/meminfo", "KernelStack:") - stacksBefore) / heldPlaces;
        const std::optional<double> slabAfter = slabBytes();
        double privateMemory = 0, pageTables = 0;
        for (pid_t process : held) {
            const std::string folder = "/proc/" + std::to_string(process);
            privateMemory += kibibytes(folder + "/smaps_rollup", "Private_");
            pageTables += kibibytes(folder + "/status", "VmPTE:");
        }
        for (pid_t process : held) ::kill(process, SIGKILL);
        for (pid_t process : held) ::waitpid(process, nullptr, 0);
        if (held.size() != heldPlaces) return state.SkipWithError("the browser's executable could not be held");

        privateMemory /= heldPlaces;
        pageTables /= heldPlaces;
        double each = privateMemory + pageTables + stacks;
        char text[160];
        std::snprintf(text, sizeof text, "each: private %.0f KiB, page tables %.0f KiB, kernel stack %.0f KiB",
                      privateMemory, pageTables, stacks);
        label = text;
        if (slabBefore && slabAfter) {
            const double records = (*slabAfter - *slabBefore) / 1024 / heldPlaces;
            each += records;
            std::snprintf(text, sizeof text, ", other kernel records %.0f KiB", records);
            label += text;
        } else {
            label += ", other kernel records not read (root reads them)";
        }
        std::snprintf(text, sizeof text, "; %zu: %.1f MiB", heldPlaces, each * heldPlaces / 1024);
        label += text;
    }
    state.SetLabel(label);
}

}  // namespace

void registerBridgeCases() {
    addCase("bridge/lockout-held-processes", heldBrowserProcesses, {int64_t(heldPlaces)}, {.iterations = 3});
}

}  // namespace drovane::bench
