#include "Bridge/MemorySharing.h"

#include <optional>

namespace drovane::MemorySharing {

std::vector<size_t> groups(std::span<const ProcessHandle* const> processes) {
    std::vector<size_t> group(processes.size());
    // One process of each memory met so far, in the kernel's order of memories: each newcomer is looked for by
    // halving. A comparison that cannot be made (a process that ended meanwhile) leaves the newcomer on its own.
    std::vector<size_t> ordered;
    for (size_t i = 0; i < processes.size(); ++i) {
        group[i] = i;
        if (!processes[i]) continue;
        size_t low = 0, high = ordered.size();
        bool placed = true;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            const std::optional<int> order = processes[i]->compareMemory(*processes[ordered[middle]]);
            if (!order) {
                placed = false;
                break;
            }
            if (*order == 0) {
                group[i] = ordered[middle];
                break;
            }
            if (*order < 0)
                high = middle;
            else
                low = middle + 1;
        }
        if (placed && group[i] == i) ordered.insert(ordered.begin() + static_cast<ptrdiff_t>(low), i);
    }
    return group;
}

}  // namespace drovane::MemorySharing
