#pragma once
// The process's resident memory as the kernel counts it (/proc/self/status), and a way to restart its peak.

#include <cstddef>

namespace drovane::bench::ProcessMemory {

// VmRSS and VmHWM in bytes; 0 when they cannot be read.
size_t resident();
size_t peakResident();
// Gives freed heap back to the system and restarts the peak at the current resident size (clear_refs 5).
void resetPeak();

}  // namespace drovane::bench::ProcessMemory
