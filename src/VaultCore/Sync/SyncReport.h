#pragma once
// What one synchronisation did, over all of its runs: item files taken from the remote and written here, item
// files sent to the remote, items whose two sides had diverged and were merged, and the manifest generation the
// sync ended on (the one it wrote, or the remote one when nothing had to be written). A plain value.

#include <cstdint>

namespace drovane {

struct SyncReport {
    int64_t pulled = 0;
    int64_t pushed = 0;
    int64_t conflicts = 0;
    uint64_t generation = 0;

    bool operator==(const SyncReport&) const = default;
};

}  // namespace drovane
