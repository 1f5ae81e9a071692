/*
 * Reads and restarts a process's peak resident size through /proc: the VmHWM line of its status
 * file, and a write to its clear_refs file.
 */
#include "Support/PeakMemory.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace drovane::test {

size_t peakResident(pid_t process) {
    std::ifstream status("/proc/" + (process ? std::to_string(process) : std::string("self")) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

void restartPeak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool restartPeak(pid_t process) {
    std::ofstream clear("/proc/" + std::to_string(process) + "/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

}  // namespace drovane::test
