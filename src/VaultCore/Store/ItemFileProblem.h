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
    };
    Kind kind = Kind::damaged;
    int systemError = 0;  // notReadable: the errno of the failed open or read

    bool operator==(const ItemFileProblem&) const = default;
};

// An item whose file could not be read at all, and why.
struct UnreadableItem {
    UUID id;
    ItemFileProblem problem;

    bool operator==(const UnreadableItem&) const = default;
};

}  // namespace drovane
