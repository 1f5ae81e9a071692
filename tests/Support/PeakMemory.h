#pragma once
// A process's peak resident memory, for tests that bound the memory a step takes.

#include <sys/types.h>

#include <cstddef>

namespace drovane::test {

// The peak resident memory (VmHWM) of the process `process` (this one by default), in bytes; 0 when it cannot be
// read.
size_t peakResident(pid_t process = 0);
// Gives this process's freed memory back to the system and restarts its peak at the resident memory now.
void restartPeak();
// Restarts the peak of the process `process` at its resident memory now; false when this process may not (it is not
// root and the process is not dumpable).
bool restartPeak(pid_t process);

}  // namespace drovane::test
