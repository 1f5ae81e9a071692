#pragma once
// Which processes share one memory. clone(CLONE_VM) makes a process that shares its maker's address space, as a
// thread does, yet has a process id of its own; so a program can run one browser executable as many processes for
// the price of one address space. When every place on the bridge is taken such processes count as one browser
// (BridgeSocketLoop), so that a program that holds places pays for a memory per place.
//
// Any thread.

#include <cstddef>
#include <span>
#include <vector>

#include "Bridge/ProcessHandle.h"

namespace drovane::MemorySharing {

// For each of `processes`, the index of the earliest of them whose memory it shares: its own index when none before
// it shares it, or when that cannot be told (ProcessHandle::compareMemory); a null entry shares with none. Some
// n log n comparisons for n processes, as the kernel orders memories.
std::vector<size_t> groups(std::span<const ProcessHandle* const> processes);

}  // namespace drovane::MemorySharing
