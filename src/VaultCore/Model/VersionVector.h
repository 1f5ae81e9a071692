#pragma once
// What one copy of an item has seen: for each writer that made a copy in its history, the count of the last such
// copy. A writer is one opening of a vault folder (a random identifier each time), and every copy a writer makes of
// an item is made on the one it made before: so the copies a count stands for are exactly the writer's copies up to
// it, and a copy has seen another exactly when none of its counts is lower. That holds however many copies came in
// between and whatever became of the remote between them (put back, reset, kept by a file-syncing service), and a
// vault folder put back or copied whole never makes a writer's count stand for two copies: its next opening is
// another writer. The vector travels sealed in the item file (ItemFile), so only a holder of the vault key can claim
// to have seen a copy. A plain value.

#include <cstdint>
#include <map>
#include <optional>

#include "Bytes.h"

namespace drovane {

struct VersionVector {
    using Writer = uint64_t;

    // Writer -> count of its last copy seen. A count is never 0.
    std::map<Writer, uint32_t> counts;

    enum class Order {
        same,        // equal counts: one copy
        before,      // the other copy has seen this one and more
        after,       // this copy has seen the other and more
        concurrent,  // each has seen something the other has not
    };
    // How this copy stands to `other`.
    Order compare(const VersionVector& other) const;
    // Whether this copy has seen every copy `other` has seen (same or after).
    bool covers(const VersionVector& other) const;
    // Takes the larger count of every writer from `other`.
    void join(const VersionVector& other);

    // The most writers a vector read from a file may name: a file claiming more is not read (it names nothing).
    static constexpr size_t maxWriters = 1 << 16;
    // The bytes sealed in an item file: a form byte, then per writer (ascending) 8 bytes of identifier and 4 of count,
    // big-endian.
    Bytes encoded() const;
    // nullopt for bytes of another form or length, a zero count, writers out of order, or more than maxWriters.
    static std::optional<VersionVector> decode(ByteView bytes);

    bool operator==(const VersionVector&) const = default;
};

}  // namespace drovane
