#pragma once
// The first image of a PNG, JPEG, GIF or WebP file as 8-bit RGBA, decoded by the system's libpng, libjpeg-turbo,
// giflib and libwebp: decoders built for hostile input. Any other bytes are not an image here. Any thread.
//
// What a file declares is checked before a pixel buffer exists: its width × height against a bound, and against
// the most pixels its bytes could describe in its format (a file cut short or a forged size is refused before
// anything is decoded). The decoders' own memory stays within a budget in proportion to that checked size: libpng's
// allocations are counted and refused past it, libjpeg's whole-image buffers are capped by it, and giflib and
// libwebp allocate in proportion to the size. Every error or warning a decoder reports as fatal gives nullopt; none
// ends the process or writes to its output.

#include <optional>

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

// The file's first image (an animation's first frame, at its own size); nullopt when the bytes are not a file of
// those formats, when it declares more than `maxPixels` pixels or more than its bytes could hold, or when the
// decoder fails.
std::optional<RGBA> decode(ByteView data, long long maxPixels);

}  // namespace drovane::ImageReader
