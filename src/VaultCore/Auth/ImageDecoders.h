#pragma once
// The image reader's decoders, one per format, and what they share: the checks on a declared size and the memory
// budget that follows from it. Internal to the image reader.

#include <cstddef>
#include <optional>
#include <stop_token>

#include "Auth/DecodingBudget.h"
#include "Auth/ImageReader.h"
#include "Auth/ShrinkingImage.h"

namespace drovane::ImageReader::detail {

// Each checks `cancel` between rows (or scans, or pieces of the file) and stops once it asks.
Decoded decodePNG(ByteView data, const Limits& limits, const std::stop_token& cancel);
Decoded decodeJPEG(ByteView data, const Limits& limits, const std::stop_token& cancel);
Decoded decodeGIF(ByteView data, const Limits& limits, const std::stop_token& cancel);
Decoded decodeWebP(ByteView data, const Limits& limits, const std::stop_token& cancel);

// What a decoder gives when it stops as asked.
inline Decoded cancelled() { return {std::nullopt, false, true}; }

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
// most mostDecoderMemory (DecodingBudget.h), past which the file counts as too large.
size_t decoderBudget(long long width, long long height);

// What a decoder may allocate before it knows the size: its state and the chunks or segments before the pixels.
inline constexpr size_t headerBudget = 1 << 20;

}  // namespace drovane::ImageReader::detail
