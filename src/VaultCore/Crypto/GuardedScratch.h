#pragma once
// One guarded buffer (SecureBytes) lent out again and again for short-lived plaintexts, such as the overview boxes
// of a whole listing: each guarded allocation maps pages and changes their protection, which costs far more than
// opening a small box, so a listing maps one buffer instead of one per item.
//
// lend() hands out the first `count` bytes, zero-filled; the bytes lent before are wiped first, so at most one
// plaintext is held at a time. The buffer grows (a new guarded allocation; the old one is wiped and freed) when a
// larger span is asked for. Everything is wiped when the scratch goes away. No lock: one owner at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "Crypto/SecureBytes.h"

namespace drovane {

class GuardedScratch {
  public:
    GuardedScratch() = default;
    GuardedScratch(const GuardedScratch&) = delete;
    GuardedScratch& operator=(const GuardedScratch&) = delete;

    // `count` zero bytes in guarded memory, valid until the next lend() or wipe().
    std::span<uint8_t> lend(size_t count);
    // Wipes what was lent last.
    void wipe();
    // The bytes the buffer holds, for all spans lent so far.
    size_t capacity() const { return buffer_ ? buffer_->count() : 0; }

  private:
    std::optional<SecureBytes> buffer_;  // made on the first lend()
    size_t lent_ = 0;
};

}  // namespace drovane
