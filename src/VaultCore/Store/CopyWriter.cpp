#include "Store/CopyWriter.h"

#include <sodium.h>

#include <limits>

namespace drovane {

CopyWriter::CopyWriter() { startAnew(); }

void CopyWriter::startAnew() {
    randombytes_buf(&writer_, sizeof writer_);
    count_ = 0;
    lastCopy_.clear();
}

VersionVector CopyWriter::next(const UUID& id, const VersionVector& madeOn, const VersionVector& alsoSeen) {
    auto seenHere = [&](const VersionVector& vector) -> uint32_t {
        auto count = vector.counts.find(writer_);
        return count == vector.counts.end() ? 0 : count->second;
    };
    auto last = lastCopy_.find(id);
    const uint32_t expected = last == lastCopy_.end() ? 0 : last->second;
    // A copy made on anything but this writer's last copy of the item would make the writer's counts fork.
    if (seenHere(madeOn) != expected || seenHere(alsoSeen) > expected || count_ == std::numeric_limits<uint32_t>::max())
        startAnew();
    VersionVector vector = madeOn;
    vector.join(alsoSeen);
    vector.counts[writer_] = ++count_;
    lastCopy_[id] = count_;
    return vector;
}

}  // namespace drovane
