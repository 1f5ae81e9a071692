#pragma once
// libjpeg's whole-image arrays (a progressive or multi-scan file's coefficients, up to the decoder's memory bound)
// in memory straight from the system (PageBlock) instead of libjpeg's own allocations. libjpeg takes each of them
// from malloc in one piece, which the program's allocator fills at once (M_PERTURB): a few hundred megabytes written
// before the decode can look at a cancel, seconds on a busy computer. Here the pages come zeroed as the decoder
// first touches them, row by row, between the checks of its progress monitor; and what they held is wiped when the
// image's arrays go. Internal to the JPEG decoder.
//
// The arrays are held wholly in memory, as libjpeg's own manager holds them without a backing store: their total is
// refused past the decompression's max_memory_to_use (with JERR_OUT_OF_MEMORY, through the error handler), as libjpeg
// refuses it.

#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include <memory>
#include <vector>

namespace drovane::ImageReader::detail {

class JPEGImageArrays {
  public:
    JPEGImageArrays();
    JPEGImageArrays(const JPEGImageArrays&) = delete;
    JPEGImageArrays& operator=(const JPEGImageArrays&) = delete;
    ~JPEGImageArrays();

    // Takes over the virtual arrays of `info`, right after jpeg_create_decompress. The arrays must outlive `info`'s
    // destruction (jpeg_destroy_decompress), and ofDecompression() must find them.
    void takeOver(j_common_ptr info);

    struct Array;

  private:
    friend struct JPEGArrayHooks;
    std::vector<std::unique_ptr<Array>> arrays_;  // those of the image being read
    void (*realize_)(j_common_ptr) = nullptr;     // libjpeg's own, for what it holds besides
    void (*freePool_)(j_common_ptr, int) = nullptr;
    void (*selfDestruct_)(j_common_ptr) = nullptr;
};

// The arrays of a decompression: defined by the decoder that keeps them beside its state (client_data).
JPEGImageArrays& ofDecompression(j_common_ptr info);

}  // namespace drovane::ImageReader::detail
