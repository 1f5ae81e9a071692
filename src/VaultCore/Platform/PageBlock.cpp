#include "Platform/PageBlock.h"

#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>

namespace drovane {

PageBlock PageBlock::map(size_t size) noexcept {
    PageBlock block;
    if (size == 0) return block;
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return block;
    block.data_ = static_cast<uint8_t*>(mapping);
    block.size_ = size;
    return block;
}

PageBlock::~PageBlock() { release(); }

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        used_ = std::exchange(other.used_, 0);
    }
    return *this;
}

void PageBlock::use(size_t end) { used_ = std::max(used_, std::min(end, size_)); }

void PageBlock::release() noexcept {
    if (!data_) return;
    // Unmapped pages go back to the kernel, which zeroes them before anyone else gets them; they are wiped here all
    // the same, as every buffer that held a secret is.
    sodium_memzero(data_, used_);
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = used_ = 0;
}

}  // namespace drovane
