#pragma once
// The process's resident memory as the kernel counts it (/proc/self/status), a way to restart its peak, and the
// heap in use as the allocator counts it.

#include <cstddef>

namespace drovane::bench::ProcessMemory {

// VmRSS and VmHWM in bytes; 0 when they cannot be read.
size_t resident();
size_t peakResident();
// Gives freed heap back to the system and restarts the peak at the current resident size (clear_refs 5).
void resetPeak();
// Bytes allocated with malloc and not yet freed (mallinfo2: in the arenas and in mapped blocks). The difference
// across building a structure is what the structure holds.
size_t heapInUse();

}  // namespace drovane::bench::ProcessMemory
