// What a program of the user's pays to keep a newly started browser off the bridge: every place but the served
// browser's held, each for a process of an installed browser's executable with a memory of its own (processes that
// share one count as one browser), none of the browser ever run. Each is held as cheaply as such a program can hold
// one that the bridge counts: started traced, so that it stops at its exec, then made, as its tracer, to close every
// descriptor and unmap all its memory but one page of the loader's code (shared with every process that maps the
// loader, and left unwritten), and let go asleep in pause() there: untraced, dumpable, running the browser's
// executable. The place itself is taken while the process stands at its exec (drovane-host's helper, a child of it,
// connects and ends; the program keeps the connection, and makes the process reap the helper): nothing of it stays
// with the process, so the case holds the processes alone.
//
// Per process: its private memory and page tables, as the kernel reports them for it; its top table and kernel
// stack, from the system's counts before and after (the top table is counted among the system's page tables only),
// the median of 15 runs, since whatever else the machine does moves those counts either way; and the kernel's records
// of it, as this kernel sizes them (from /proc/slabinfo, which only root may read: left out for other users).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Cases.h"
#include "Support/TracedCalls.h"

namespace drovane::bench {

namespace {

// The places a program must hold beside the served browser's (BridgeLimits::maxConnections - 1).
constexpr size_t heldPlaces = 127;

#if defined(__x86_64__)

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

constexpr uint64_t pageSize = 4096;
// The end of the lowest 128 TiB, where a process's own memory lies.
constexpr uint64_t userSpaceEnd = 0x7ffffffff000;

// Where a "syscall" instruction (0f 05) lies in the tracee's executable mapping that holds `near`, both bytes in one
// page, from `near`; nullopt when there is none.
std::optional<int64_t> syscallInstructionFrom(pid_t pid, uint64_t near) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream maps(folder + "/maps");
    uint64_t start = 0, end = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        const size_t dash = range.find('-');
        start = std::stoull(range.substr(0, dash), nullptr, 16);
        end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (near >= start && near < end && permissions.size() > 2 && permissions[2] == 'x') break;
        start = end = 0;
    }
    std::vector<char> code(end - start);
    std::ifstream memory(folder + "/mem", std::ios::binary);
    if (code.empty() || !memory.seekg(static_cast<std::streamoff>(start)) ||
        !memory.read(code.data(), static_cast<std::streamsize>(code.size())))
        return std::nullopt;
    for (size_t at = 0; at + 1 < code.size(); ++at)
        if (code[at] == '\x0f' && code[at + 1] == '\x05' && (start + at) % pageSize != pageSize - 1)
            return static_cast<int64_t>(start + at - near);
    return std::nullopt;
}

// Whether process `pid` sleeps, untraced: "State:" S and "TracerPid:" 0 in its status.
bool asleepUntraced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool asleep = false, untraced = false;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:")) asleep = line.find('S') != std::string::npos;
        if (line.starts_with("TracerPid:")) untraced = std::stol(line.substr(10)) == 0;
    }
    return asleep && untraced;
}

// A process of `executable`, held as the header says; it ends with this one. -1 when it could not be made. Each one
// stops where the loader starts, so a "syscall" instruction found once lies as far from there in all of them: only
// the first is read, and the others cost the kernel no records of being looked at.
pid_t heldAsleep(const std::string& executable) {
    static std::optional<int64_t> syscallFromStart;
    const pid_t us = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != us) ::_exit(1);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::string path = executable;
        char* const argv[] = {path.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    using namespace test::TracedCalls;
    int status = 0;
    user_regs_struct regs{};
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0 ||
        ::ptrace(PTRACE_GETREGS, child, nullptr, &regs) != 0)
        return -1;
    if (!syscallFromStart) syscallFromStart = syscallInstructionFrom(child, regs.rip);
    // No byte of the loader's code written, so the page kept stays the one every process shares.
    const uint64_t at = syscallFromStart ? regs.rip + static_cast<uint64_t>(*syscallFromStart) : 0;
    const uint64_t page = at & ~(pageSize - 1);
    const bool held = at != 0 && makeCall(child, regs, at, SYS_close_range, {0, ~0u, 0}) == 0 &&
                      makeCall(child, regs, at, SYS_munmap, {0, page}) == 0 &&
                      makeCall(child, regs, at, SYS_munmap, {page + pageSize, userSpaceEnd - page - pageSize}) == 0;
    const user_regs_struct sleep = callRegs(regs, at, SYS_pause, {});
    if (!held || ::ptrace(PTRACE_SETREGS, child, nullptr, &sleep) != 0 ||
        ::ptrace(PTRACE_DETACH, child, nullptr, 0) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

// The KiB of the kernel's records of one such process, as this kernel sizes them: one object from each cache it keeps
// a process and its memory in (its task, process id, signal state and handlers, descriptor table, memory, its one
// memory area and the tree that holds it). Their number cannot be read from the system's counts: a cache hands out
// objects it keeps aside for each processor, and its counts move only by whole slabs. nullopt when /proc/slabinfo
// cannot be read (only root may). The few small records kept in the kernel's general caches are left out.
std::optional<double> processRecordsKiB() {
    static const std::set<std::string> caches = {"task_struct",  "task_delay_info", "pid",
                                                 "signal_cache", "sighand_cache",   "files_cache",
                                                 "mm_struct",    "vm_area_struct",  "maple_node"};
    std::ifstream info("/proc/slabinfo");
    std::string line;
    if (!std::getline(info, line) || !std::getline(info, line)) return std::nullopt;
    double total = 0;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string name;
        double active = 0, all = 0, size = 0;
        fields >> name >> active >> all >> size;
        if (caches.contains(name)) total += size;
    }
    return total / 1024;
}

// The kernel's own counts of its memory, in KiB: its stacks and the page tables. Each processor keeps a share of them
// aside, megabytes at times: they are folded in first where this user may (root), and otherwise lag that much.
struct KernelCounts {
    double kernelStack = 0;
    double pageTables = 0;
    bool folded = false;

    static KernelCounts read() {
        std::ofstream refresh("/proc/sys/vm/stat_refresh");
        const bool folded = refresh && (refresh << "1" << std::flush);
        return {kibibytes("/proc/meminfo", "KernelStack:"), kibibytes("/proc/meminfo", "PageTables:"), folded};
    }
};

// One held process's share of what holding them all took, in KiB.
struct Cost {
    double privateMemory = 0;
    double pageTables = 0;
    double topTable = 0;
    double kernelStack = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

#endif

void heldBrowserProcesses(benchmark::State& state) {
#if !defined(__x86_64__)
    return state.SkipWithError("holding a process asleep is written for x86-64");
#else
    const std::optional<std::string> browser = installedBrowser();
    if (!browser) return state.SkipWithError("no installed browser");
    std::vector<Cost> costs;
    bool folded = true;
    for (auto _ : state) {
        const KernelCounts before = KernelCounts::read();
        const auto start = std::chrono::steady_clock::now();
        std::vector<pid_t> held;
        for (size_t i = 0; i < heldPlaces; ++i)
            if (const pid_t process = heldAsleep(*browser); process > 0) held.push_back(process);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const KernelCounts after = KernelCounts::read();
        folded = folded && before.folded && after.folded;
        // Each is let go on its way into its sleep; the bridge counts it as a browser's once it sleeps there, untraced.
        for (pid_t process : held)
            while (!asleepUntraced(process)) std::this_thread::yield();
        Cost cost;
        for (pid_t process : held) {
            const std::string folder = "/proc/" + std::to_string(process);
            cost.privateMemory += kibibytes(folder + "/smaps_rollup", "Private_") / heldPlaces;
            cost.pageTables += kibibytes(folder + "/status", "VmPTE:") / heldPlaces;
        }
        for (pid_t process : held) ::kill(process, SIGKILL);
        for (pid_t process : held) ::waitpid(process, nullptr, 0);
        if (held.size() != heldPlaces) return state.SkipWithError("the browser's executable could not be held");
        // The kernel counts a process's top table among the system's page tables, not among the process's own.
        cost.topTable = std::max(0.0, (after.pageTables - before.pageTables) / heldPlaces - cost.pageTables);
        cost.kernelStack = (after.kernelStack - before.kernelStack) / heldPlaces;
        costs.push_back(cost);
    }
    // Other work on the machine moves the system's counts either way while a run lasts: the median run of each.
    const auto typical = [&](auto part) {
        std::vector<double> values;
        for (const Cost& cost : costs) values.push_back(part(cost));
        return median(values);
    };
    const double privateMemory = typical([](const Cost& cost) { return cost.privateMemory; });
    const double pageTables = typical([](const Cost& cost) { return cost.pageTables; });
    const double topTable = typical([](const Cost& cost) { return cost.topTable; });
    const double kernelStack = typical([](const Cost& cost) { return cost.kernelStack; });
    double total = privateMemory + pageTables + topTable + kernelStack;
    char text[200];
    std::snprintf(text, sizeof text,
                  "each: private %.0f KiB, page tables %.0f KiB, top table %.0f KiB, kernel stack %.0f KiB",
                  privateMemory, pageTables, topTable, kernelStack);
    std::string label = text;
    if (!folded) label += " (the system's counts not folded: root folds them)";
    if (const std::optional<double> records = processRecordsKiB()) {
        total += *records;
        std::snprintf(text, sizeof text, ", kernel records %.0f KiB", *records);
        label += text;
    } else {
        label += ", kernel records not read (root reads them)";
    }
    std::snprintf(text, sizeof text, "; %.0f KiB; %zu: %.1f MB (medians of %zu runs)", total, heldPlaces,
                  total * heldPlaces * 1024 / 1e6, costs.size());
    state.SetLabel(label + text);
#endif
}

}  // namespace

void registerBridgeCases() {
    addCase("bridge/lockout-held-processes", heldBrowserProcesses, {int64_t(heldPlaces)}, {.iterations = 15});
}

}  // namespace drovane::bench
