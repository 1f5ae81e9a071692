#include "Platform/PageBlock.h"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace drovane {

namespace {

// Overwrites the pages of [data, data + size) that are in memory: the ones the process touched (mincore). The
// others were never written, or are all of them when the system cannot say.
void wipeTouchedPages(uint8_t* data, size_t size) noexcept {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident;
    try {
        resident.resize((size + page - 1) / page);
    } catch (...) {
        return sodium_memzero(data, size);
    }
    if (::mincore(data, size, resident.data()) != 0) return sodium_memzero(data, size);
    for (size_t first = 0; first < resident.size();) {
        if (!(resident[first] & 1)) {
            ++first;
            continue;
        }
        size_t end = first;
        while (end < resident.size() && (resident[end] & 1)) ++end;
        sodium_memzero(data + first * page, std::min(size, end * page) - first * page);
        first = end;
    }
}

}  // namespace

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
        anywhere_ = std::exchange(other.anywhere_, false);
    }
    return *this;
}

void PageBlock::use(size_t end) { used_ = std::max(used_, std::min(end, size_)); }

void PageBlock::release() noexcept {
    if (!data_) return;
    // Unmapped pages go back to the kernel, which zeroes them before anyone else gets them; they are wiped here all
    // the same, as every buffer that held a secret is.
    if (anywhere_)
        wipeTouchedPages(data_, size_);
    else
        sodium_memzero(data_, used_);
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = used_ = 0;
    anywhere_ = false;
}

}  // namespace drovane
