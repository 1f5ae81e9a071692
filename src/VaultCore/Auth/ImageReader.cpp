/*
 * Picks a decoder by the file's first bytes and passes it the data, limits and cancel, and holds
 * the two checks the decoders share. A decoder checks its declared size with checkDeclaredSize
 * before any pixel buffer exists, and takes its memory cap from decoderBudget.
 */
#include "Auth/ImageReader.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader {

namespace {

bool hasAt(ByteView data, size_t offset, std::string_view magic) {
    // The length is checked first so that the comparison never reads past the view; a view shorter
    // than the magic gives false.
    return data.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), data.begin() + static_cast<ptrdiff_t>(offset),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

std::optional<Format> formatOf(ByteView data) {
    if (hasAt(data, 0, "\x89PNG\r\n\x1a\n")) return Format::png;
    if (hasAt(data, 0, "\xFF\xD8\xFF")) return Format::jpeg;
    if (hasAt(data, 0, "GIF87a") || hasAt(data, 0, "GIF89a")) return Format::gif;
    // Bytes 4 to 7 hold the RIFF length and are not looked at.
    if (hasAt(data, 0, "RIFF") && hasAt(data, 8, "WEBP")) return Format::webp;
    return std::nullopt;
}

Decoded read(ByteView data, const Limits& limits, std::stop_token cancel) {
    const std::optional<Format> format = formatOf(data);
    if (!format) return {};
    switch (*format) {
        case Format::png:
            return detail::decodePNG(data, limits, cancel);
        case Format::jpeg:
            return detail::decodeJPEG(data, limits, cancel);
        case Format::gif:
            return detail::decodeGIF(data, limits, cancel);
        case Format::webp:
            return detail::decodeWebP(data, limits, cancel);
    }
    // Reached only for a value outside the enum's four formats.
    return {};
}

std::optional<RGBA> decode(ByteView data, long long maxPixels) { return read(data, {maxPixels, maxPixels}).image; }

namespace detail {

DeclaredSize checkDeclaredSize(long long width, long long height, const Limits& limits, size_t fileBytes,
                               long long mostPixelsPerByte) {
    long long pixels = 0;
    if (width <= 0 || height <= 0) return DeclaredSize::broken;
    // A side past INT_MAX, which RGBA's int sides cannot hold, or an overflowing product counts as
    // too large, not broken.
    if (width > INT_MAX || height > INT_MAX || __builtin_mul_overflow(width, height, &pixels) ||
        pixels > limits.maxPixels)
        return DeclaredSize::tooLarge;
    // For JPEG's 2048 pixels a byte, a declared 4096 × 4096 (16,777,216 pixels) needs at least
    // 8192 bytes of file.
    if (mostPixelsPerByte > 0 && pixels / mostPixelsPerByte > static_cast<long long>(fileBytes))
        return DeclaredSize::broken;
    return DeclaredSize::readable;
}

size_t decoderBudget(long long width, long long height) {
    constexpr size_t bytesPerPixel = 12;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Pixels are clamped before the multiply, so it cannot overflow. For example, 1000 × 1000
    // gives 12,000,000 bytes plus headerBudget.
    return std::min(pixels, mostDecoderMemory / bytesPerPixel) * bytesPerPixel + headerBudget;
}

}  // namespace detail

}  // namespace drovane::ImageReader
