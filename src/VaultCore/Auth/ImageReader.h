#pragma once
// The first image of a PNG, JPEG, GIF or WebP file as 8-bit RGBA, decoded by the system's libpng, libjpeg-turbo,
// giflib and libwebp: decoders built for hostile input. Any other bytes are not an image here. Any thread.
//
// What a file declares is checked before a pixel buffer exists: its width × height against a bound, and against
// the most pixels its bytes could describe in its format (a file cut short or a forged size is refused before
// anything is decoded). An image larger than the caller wants is shrunk while it is decoded (libjpeg scales in its
// DCT, PNG and GIF rows are averaged as they arrive, libwebp scales as it decodes), so that memory follows the
// result, not the file: libpng's and libwebp's allocations are counted and refused past a budget (WebPAllocations),
// libjpeg's whole-image buffers (a progressive file's coefficients) are capped, and giflib allocates in proportion to
// what it returns. A JPEG's Exif orientation is applied. Every error or warning a decoder reports as fatal gives
// nullopt; none ends the process or writes to its output. A read that its caller cancels stops between rows (or scans,
// or a WebP file's chunks and pieces): a newer image need not wait for the whole of an older one.

#include <optional>
#include <stop_token>

#include "Bytes.h"

namespace drovane::ImageReader {

enum class Format { png, jpeg, gif, webp };

// The format the file's first bytes name; nullopt for anything else.
std::optional<Format> formatOf(ByteView data);

struct RGBA {
    int width = 0;
    int height = 0;
    Bytes pixels;  // 4 bytes a pixel (straight alpha), rows top to bottom without padding
};

struct Limits {
    long long maxPixels;      // a file declaring more is refused as too large
    long long largestResult;  // a larger image is shrunk while it is decoded (see ShrinkingImage)
};

struct Decoded {
    std::optional<RGBA> image;  // the file's first image (an animation's first frame, at its own size), upright
    bool tooLarge = false;      // refused for its size, or for the memory decoding it would take, not as broken
    bool cancelled = false;     // stopped as its caller asked, before the end
};

// No image when the bytes are not a file of those formats, when it declares more than `limits.maxPixels` pixels or
// more than its bytes could hold, when the decoder fails, or once `cancel` asks to stop. A file too large counts so
// whichever way it is too large: by its pixels, or by a side longer than its decoder reads.
Decoded read(ByteView data, const Limits& limits, std::stop_token cancel = {});

// read(data, {maxPixels, maxPixels}).image: the image at its own size.
std::optional<RGBA> decode(ByteView data, long long maxPixels);

}  // namespace drovane::ImageReader
