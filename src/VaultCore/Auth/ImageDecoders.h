#pragma once
// The image reader's decoders, one per format, and what they share: the checks on a declared size and the memory
// budget that follows from it. Internal to the image reader.

#include <cstddef>
#include <optional>

#include "Auth/ImageReader.h"
#include "Auth/ShrinkingImage.h"

namespace drovane::ImageReader::detail {

Decoded decodePNG(ByteView data, const Limits& limits);
Decoded decodeJPEG(ByteView data, const Limits& limits);
Decoded decodeGIF(ByteView data, const Limits& limits);
Decoded decodeWebP(ByteView data, const Limits& limits);

enum class DeclaredSize {
    readable,
    broken,    // a side is not positive, or a file of its bytes cannot describe that many pixels
    tooLarge,  // more than the limits' maxPixels
};
// Checks a declared size: at the format's best compression one byte of a file of `fileBytes` bytes stands for at
// most `mostPixelsPerByte` pixels (0: the format has no such bound).
DeclaredSize checkDeclaredSize(long long width, long long height, const Limits& limits, size_t fileBytes,
                               long long mostPixelsPerByte);

// What a decoder may allocate for a width × height image besides the pixels it decodes into: a few copies of the
// image (a progressive JPEG's coefficients take up to 8 bytes a pixel), plus a little for tables and streams; at
// most mostDecoderMemory, past which the file counts as too large.
size_t decoderBudget(long long width, long long height);
inline constexpr size_t mostDecoderMemory = size_t(512) << 20;

// What a decoder may allocate before it knows the size: its state and the chunks or segments before the pixels.
inline constexpr size_t headerBudget = 1 << 20;

}  // namespace drovane::ImageReader::detail
