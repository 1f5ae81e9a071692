/*
 * Reads kB fields from /proc/self/status, restarts the peak through clear_refs, and sums malloc's
 * counts.
 */
#include "ProcessMemory.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace drovane::bench::ProcessMemory {

namespace {

size_t statusField(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoul(line.substr(field.size() + 1)) * 1024;  // in kB
    return 0;
}

}  // namespace

size_t resident() { return statusField("VmRSS"); }
size_t peakResident() { return statusField("VmHWM"); }

void resetPeak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

size_t heapInUse() {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace drovane::bench::ProcessMemory
