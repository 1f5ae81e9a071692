#pragma once
// The image reader's decoders, one per format, and what they share: the checks on a declared size and the memory
// budget that follows from it. Internal to the image reader.

#include <cstddef>
#include <optional>

#include "Auth/ImageReader.h"

namespace drovane::ImageReader::detail {

std::optional<RGBA> decodePNG(ByteView data, long long maxPixels);
std::optional<RGBA> decodeJPEG(ByteView data, long long maxPixels);
std::optional<RGBA> decodeGIF(ByteView data, long long maxPixels);
std::optional<RGBA> decodeWebP(ByteView data, long long maxPixels);

// A zeroed (fully transparent) image of the declared size; nullopt when a side is not positive, the image has more
// than maxPixels pixels, or a file of `fileBytes` bytes cannot describe it: at the format's best compression one
// byte stands for at most `mostPixelsPerByte` pixels (0: the format has no such bound).
std::optional<RGBA> blankImage(long long width, long long height, long long maxPixels, size_t fileBytes,
                               long long mostPixelsPerByte);

// What a decoder may allocate for a width × height image besides the pixels it decodes into: a few copies of the
// image (a progressive JPEG's coefficients take up to 8 bytes a pixel), plus a little for tables and streams.
size_t decoderBudget(long long width, long long height);

// What a decoder may allocate before it knows the size: its state and the chunks or segments before the pixels.
inline constexpr size_t headerBudget = 1 << 20;

}  // namespace drovane::ImageReader::detail
