/*
 * Compares, merges and serializes version vectors. compare walks both sorted maps side by side in
 * a single pass; covers builds on it, and join raises counts in place. encoded and decode share
 * one fixed layout, and decode accepts only the ascending, nonzero-count bytes that encoded
 * writes.
 */
#include "Model/VersionVector.h"

#include "Model/BigEndian.h"

namespace drovane {

namespace {

// Leading byte of every encoding; decode rejects any other value.
constexpr uint8_t form = 1;
// Each writer takes 12 bytes, so two writers encode to 1 + 2 × 12 = 25 bytes.
constexpr size_t writerBytes = 8, countBytes = 4, entryBytes = writerBytes + countBytes;

}  // namespace

VersionVector::Order VersionVector::compare(const VersionVector& other) const {
    bool thisAhead = false, otherAhead = false;
    auto mine = counts.begin(), theirs = other.counts.begin();
    // This is a merge walk over two ascending maps. A writer present on only one side makes that
    // side ahead, because counts are never 0. Example: {A:2, B:1} against {A:3} sets thisAhead
    // through B and otherAhead through A, giving concurrent.
    while (mine != counts.end() || theirs != other.counts.end()) {
        if (theirs == other.counts.end() || (mine != counts.end() && mine->first < theirs->first)) {
            thisAhead = true;
            ++mine;
        } else if (mine == counts.end() || theirs->first < mine->first) {
            otherAhead = true;
            ++theirs;
        } else {
            // For a writer on both sides, the larger count marks its side ahead; equal counts mark
            // neither.
            thisAhead |= mine->second > theirs->second;
            otherAhead |= theirs->second > mine->second;
            ++mine;
            ++theirs;
        }
    }
    if (thisAhead && otherAhead) return Order::concurrent;
    if (thisAhead) return Order::after;
    if (otherAhead) return Order::before;
    return Order::same;
}

bool VersionVector::covers(const VersionVector& other) const {
    Order order = compare(other);
    return order == Order::same || order == Order::after;
}

void VersionVector::join(const VersionVector& other) {
    for (const auto& [writer, count] : other.counts) {
        // operator[] inserts a 0 for a new writer, which the next line raises; with other's counts
        // nonzero, no 0 is left behind.
        uint32_t& mine = counts[writer];
        if (count > mine) mine = count;
    }
}

Bytes VersionVector::encoded() const {
    Bytes out;
    // This is exactly the final size.
    out.reserve(1 + counts.size() * entryBytes);
    out.push_back(form);
    for (const auto& [writer, count] : counts) {
        BigEndian::append(out, writer, writerBytes);
        BigEndian::append(out, count, countBytes);
    }
    return out;
}

std::optional<VersionVector> VersionVector::decode(ByteView bytes) {
    // Example: 13 bytes pass as one writer; a lone form byte passes as the empty vector; 14 bytes
    // fail.
    if (bytes.empty() || bytes[0] != form || (bytes.size() - 1) % entryBytes != 0) return std::nullopt;
    const size_t writers = (bytes.size() - 1) / entryBytes;
    // Checked before any entry is read, so an oversized file is refused without building a map.
    if (writers > maxWriters) return std::nullopt;
    VersionVector vector;
    for (size_t at = 1; at < bytes.size(); at += entryBytes) {
        const auto writer = BigEndian::read<Writer>(bytes, at, writerBytes);
        const auto count = BigEndian::read<uint32_t>(bytes, at + writerBytes, countBytes);
        // Ascending and each once, as encoded() writes them: anything else is no vector of ours.
        if (count == 0 || (!vector.counts.empty() && writer <= vector.counts.rbegin()->first)) return std::nullopt;
        // Writers arrive ascending, so hinting at the end inserts without a search.
        vector.counts.emplace_hint(vector.counts.end(), writer, count);
    }
    return vector;
}

}  // namespace drovane
