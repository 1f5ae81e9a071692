#include "Auth/WebPAllocations.h"

#include <sodium.h>
#include <webp/decode.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "Platform/PageBlock.h"

namespace drovane::ImageReader::detail {

namespace {

// libwebp's own bound on one request (WEBP_MAX_ALLOCABLE_MEMORY on a 64-bit system).
constexpr uint64_t mostRequested = uint64_t(1) << 34;
// From here on a block comes from the system: the allocator's fill of a smaller one is over in well under a
// millisecond.
constexpr size_t largeBlock = size_t(1) << 20;

thread_local WebPAllocations* current = nullptr;

}  // namespace

// The blocks handed out while a WebPAllocations lived, whichever thread gives them back and when.
struct WebPBlocks {
    struct Block {
        size_t size;
        PageBlock pages;         // a large block's; empty for one from the allocator
        WebPAllocations* owner;  // null once it has gone
    };

    static WebPBlocks& shared() {
        // Never destroyed: libwebp may give a block back while the program's statics go.
        static auto* blocks = new WebPBlocks;
        return *blocks;
    }

    void* take(uint64_t count, size_t size, bool zeroed) {
        if (count != 0 && size > mostRequested / count) return nullptr;
        const size_t bytes = static_cast<size_t>(count * size);
        WebPAllocations* const counting = current;
        if (!counting) return zeroed ? std::calloc(count, size) : std::malloc(bytes);
        std::lock_guard lock(mutex_);
        if (bytes > counting->budget_ - counting->held_) {
            counting->refused_ = true;
            return nullptr;
        }
        Block block{bytes, {}, counting};
        void* memory = nullptr;
        if (bytes >= largeBlock) {
            block.pages = PageBlock::map(bytes);  // zeroed, as calloc's
            block.pages.useAnywhere();
            memory = block.pages.data();
        } else {
            memory = zeroed ? std::calloc(count, size) : std::malloc(bytes);
        }
        if (!memory) return nullptr;
        try {
            blocks_.emplace(memory, std::move(block));
        } catch (...) {
            if (bytes < largeBlock) std::free(memory);
            return nullptr;  // a large block's pages go with `block`
        }
        counting->held_ += bytes;
        counting->peak_ = std::max(counting->peak_, counting->held_);
        return memory;
    }

    void give(void* memory) {
        if (!memory) return;
        std::unique_lock lock(mutex_);
        const auto found = blocks_.find(memory);
        if (found == blocks_.end()) {
            lock.unlock();
            return std::free(memory);  // taken outside a count
        }
        Block block = std::move(found->second);
        blocks_.erase(found);
        if (block.owner) block.owner->held_ -= block.size;
        lock.unlock();
        // The decoder's rows, tables and planes may hold a code's secret: wiped before they go.
        if (block.pages.empty()) {
            sodium_memzero(memory, block.size);
            std::free(memory);
        }
    }

    void forget(const WebPAllocations* owner) {
        std::lock_guard lock(mutex_);
        for (auto& [memory, block] : blocks_)
            if (block.owner == owner) block.owner = nullptr;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<void*, Block> blocks_;
};

WebPAllocations::WebPAllocations(size_t budget) : outer_(current), budget_(budget) { current = this; }

WebPAllocations::~WebPAllocations() {
    current = outer_;
    // Blocks still held (none, once the decoder is deleted) are wiped when libwebp gives them back.
    WebPBlocks::shared().forget(this);
}

bool WebPAllocations::counts() {
    static const bool counted = [] {
        // Nothing may be taken: a decoder that libwebp could make anyway was not asked of the count.
        WebPAllocations none(0);
        WebPIDecoder* decoder = WebPINewDecoder(nullptr);
        if (decoder) WebPIDelete(decoder);
        return decoder == nullptr && none.refused();
    }();
    return counted;
}

}  // namespace drovane::ImageReader::detail

// libwebp's three memory functions, in place of its own (see the header). Their signatures are libwebp's.
extern "C" {

void* WebPSafeMalloc(uint64_t count, size_t size) {
    return drovane::ImageReader::detail::WebPBlocks::shared().take(count, size, false);
}

void* WebPSafeCalloc(uint64_t count, size_t size) {
    return drovane::ImageReader::detail::WebPBlocks::shared().take(count, size, true);
}

void WebPSafeFree(void* const memory) { drovane::ImageReader::detail::WebPBlocks::shared().give(memory); }
}
