#include "Crypto/GuardedScratch.h"

#include <sodium.h>

#include <algorithm>

namespace drovane {

std::span<uint8_t> GuardedScratch::lend(size_t count) {
    wipe();
    // Doubling keeps a listing whose boxes grow one by one at a handful of allocations.
    if (!buffer_ || count > buffer_->count()) buffer_.emplace(std::max(count, capacity() * 2));
    lent_ = count;
    return buffer_->mutableView().first(count);
}

void GuardedScratch::wipe() {
    if (lent_ > 0) sodium_memzero(buffer_->data(), lent_);
    lent_ = 0;
}

}  // namespace drovane
