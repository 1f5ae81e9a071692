#pragma once
// Why an item's file could not be read at all, as a listing of the vault (VaultStore::loadOverviews) found it: what
// the person is told of the item, and what they can do about it, depends on it.

#include "UUID.h"

namespace drovane {

struct ItemFileProblem {
    enum class Kind {
        damaged,      // there, but not a file of this item that this vault can open
        missing,      // the manifest lists the item, and its file is not there
        notReadable,  // the system would not read it; systemError says why (permission denied, say)
        olderCopy,    // a file of the item older than the manifest says: an earlier copy put back in its place
        // The manifest lists the item and its file is not there, as the last sync or the join passed the item over
        // for what is wrong with its copy on the remote (remoteCopy): this computer could take none.
        passedOver,
    };
    // passedOver: what the sync found at the item's place on the remote.
    enum class RemoteCopy {
        damaged,  // a file that does not open with this vault's keys, or another item's
        missing,  // nothing, though the remote vault lists the item
        older,    // a copy older than the remote vault lists: put back from a backup
    };
    Kind kind = Kind::damaged;
    int systemError = 0;  // notReadable: the errno of the failed open or read; 0 when the system gave none
    RemoteCopy remoteCopy = RemoteCopy::damaged;
    // passedOver: this computer held a copy of the item at an earlier sync (a backup of the vault folder may hold its
    // file); false after a join that passed it over, and for an item a sync brought word of but never a copy.
    bool heldBefore = false;

    bool operator==(const ItemFileProblem&) const = default;
};

// An item whose file could not be read at all, and why.
struct UnreadableItem {
    UUID id;
    ItemFileProblem problem;

    bool operator==(const UnreadableItem&) const = default;
};

}  // namespace drovane
