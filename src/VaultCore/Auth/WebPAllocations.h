#pragma once
// libwebp's memory while one WebP file is decoded: counted, bounded, and for large blocks taken straight from the
// system. Internal to the WebP decoder.
//
// libwebp has no hook for its memory, and what it takes is not foretold by a file's header: besides a lossless
// image's pixels, its Huffman tables grow with the number of code groups the file names, some 20 KiB each, so a
// file of a few hundred kilobytes declaring a small image can make it ask for more than a gigabyte. But libwebp takes
// and gives back every block through three functions of its own, WebPSafeMalloc, WebPSafeCalloc and WebPSafeFree,
// which it calls through the dynamic linker; this program defines them (WebPAllocations.cpp), so its definitions are
// the ones libwebp calls. Outside a decode they do as libwebp's own do (the allocator, with libwebp's bound on a
// request). While a WebPAllocations lives on a thread, the blocks libwebp asks for there are counted against its
// budget, and a request past it is refused (libwebp then fails with VP8_STATUS_OUT_OF_MEMORY); blocks of a megabyte
// or more come from PageBlock, so that the allocator's fill (M_PERTURB) does not write hundreds of megabytes before a
// cancel can be seen, and whatever the decoder wrote in them is wiped when they go.

#include <cstddef>

namespace drovane::ImageReader::detail {

class WebPAllocations {
  public:
    // Counts libwebp's blocks on this thread against `budget` bytes until it goes. One at a time per thread.
    explicit WebPAllocations(size_t budget);
    ~WebPAllocations();
    WebPAllocations(const WebPAllocations&) = delete;
    WebPAllocations& operator=(const WebPAllocations&) = delete;

    // Whether a request was refused for the budget.
    bool refused() const { return refused_; }
    // The most bytes held at once.
    size_t peak() const { return peak_; }

    // Whether libwebp's requests come here (the dynamic linker binds its calls to this program's definitions); checked
    // once. Without that nothing of libwebp's memory is counted.
    static bool counts();

  private:
    friend struct WebPBlocks;
    WebPAllocations* outer_;
    size_t budget_;
    size_t held_ = 0;
    size_t peak_ = 0;
    bool refused_ = false;
};

}  // namespace drovane::ImageReader::detail
