#pragma once
// What one synchronisation did, over all of its runs: item files taken from the remote and written here, item
// files sent to the remote, items whose two sides had diverged and were merged, and the manifest generation the
// sync ended on (the one it wrote, or the remote one when nothing had to be written); the items it could not bring
// into step, which it passed over while the rest of the vault synced; and the items whose newest copy it could not
// find on the remote, which it put its own older copy in place of. A plain value.

#include <cstdint>
#include <string>
#include <vector>

#include "UUID.h"

namespace drovane {

// An item a sync passed over: its remote copy is damaged, missing, or older than the remote vault says it is, and
// this computer holds no copy that may replace it. The remote keeps what it holds; a computer holding a newer copy
// of the item publishes it at its own sync.
struct UnappliedItem {
    enum class Reason {
        damaged,  // does not open with this vault's keys, or is another item's
        missing,  // the remote vault lists it, but its file is gone
        older,    // older than the remote vault says: put back from a backup
    };
    UUID id;
    std::string title;  // this computer's title of the item; empty when it holds none
    Reason reason = Reason::damaged;

    bool operator==(const UnappliedItem&) const = default;
};

// An item this sync put its own copy of on the remote although the remote vault listed a newer one: the copy there
// was damaged, missing, another item's or put back from a backup. The item reads everywhere again; a computer holding
// the newer copy publishes it at its own sync, and the two meet as any two copies do.
struct PublishedOlderCopy {
    // What the remote held where the copy went.
    enum class Replaced {
        damaged,    // a file that does not open with this vault's keys, or another item's
        missing,    // nothing: the remote vault listed the item, but its file was gone
        olderCopy,  // a copy older than the remote vault listed: put back from a backup
        // This computer's own copy already, sent by a sync that stopped before it finished: what that sync replaced
        // is not known any more.
        unknown,
    };
    UUID id;
    std::string title;  // this computer's title of the item
    Replaced replaced = Replaced::unknown;

    bool operator==(const PublishedOlderCopy&) const = default;
};

struct SyncReport {
    int64_t pulled = 0;
    int64_t pushed = 0;
    int64_t conflicts = 0;
    uint64_t generation = 0;
    std::vector<UnappliedItem> unapplied;            // in item order, each once
    std::vector<PublishedOlderCopy> publishedOlder;  // each once

    bool operator==(const SyncReport&) const = default;
};

}  // namespace drovane
