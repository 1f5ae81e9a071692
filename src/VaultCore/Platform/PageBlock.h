#pragma once
// A block of memory taken straight from the system (an anonymous mapping), not from the C library's allocator. Its
// pages come zeroed by the kernel as they are first touched, so taking even hundreds of megabytes costs nothing
// until they are used: the allocator, which the program has fill every block it hands out (M_PERTURB, see
// MemoryHardening), would first write all of it at once, seconds for a few hundred megabytes on a busy computer,
// and nothing could stop it. For the large buffers of reading an image (a file's bytes, a decoder's whole-image
// arrays), so that a cancel or a quit is never kept waiting by such a fill.
//
// The image may hold a secret (a QR code's key), so what the block held is wiped before its pages are given back:
// the owner says how far it has used the block (used()), and that much is overwritten when the block goes; or, for a
// block a library writes where it likes, that it may have been written anywhere (useAnywhere()), and then every page
// the process touched is overwritten, the untouched ones costing nothing. Move-only; one thread at a time.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace drovane {

class PageBlock {
  public:
    PageBlock() = default;
    // `size` bytes, zeroed; an empty block when the system refuses (or `size` is 0).
    static PageBlock map(size_t size) noexcept;
    ~PageBlock();
    PageBlock(PageBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          used_(std::exchange(other.used_, 0)),
          anywhere_(std::exchange(other.anywhere_, false)) {}
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Notes that the first `end` bytes (at most size()) may hold data: they are wiped when the block goes. Only
    // ever widens what is wiped.
    void use(size_t end);
    size_t used() const { return used_; }
    // Notes that the block may have been written anywhere: the pages that were touched are wiped when it goes.
    void useAnywhere() { anywhere_ = true; }

  private:
    void release() noexcept;

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
    bool anywhere_ = false;
};

}  // namespace drovane
