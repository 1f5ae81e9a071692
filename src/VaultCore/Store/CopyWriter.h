#pragma once
// The writer that every new copy of an item made through one open vault counts under (VersionVector): a random
// identifier for this opening of the folder, and the count of its copies. The writer's copies of one item must each
// be made on the one it made before, so that a count stands for exactly the copies up to it: when the copy an item's
// new one is made on no longer holds the last copy made here (its file was put back from a backup, or replaced by a
// copy that never saw it), the writer is replaced by a new one. Not thread-safe: the vault store calls it under its
// lock.

#include <cstdint>
#include <map>

#include "Model/VersionVector.h"
#include "UUID.h"

namespace drovane {

class CopyWriter {
  public:
    CopyWriter();

    // The vector of a new copy of item `id` made on the copy whose vector is `madeOn` (empty when it has none, or
    // there is none) and, for a merge, also on copies whose vectors joined are `alsoSeen`.
    VersionVector next(const UUID& id, const VersionVector& madeOn, const VersionVector& alsoSeen = {});

  private:
    void startAnew();

    VersionVector::Writer writer_ = 0;
    uint32_t count_ = 0;
    std::map<UUID, uint32_t> lastCopy_;  // the count of this writer's last copy of each item
};

}  // namespace drovane
