#include "Auth/ImageReader.h"

#include <algorithm>
#include <string_view>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader {

namespace {

bool hasAt(ByteView data, size_t offset, std::string_view magic) {
    return data.size() >= offset + magic.size() &&
           std::equal(magic.begin(), magic.end(), data.begin() + static_cast<ptrdiff_t>(offset),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

std::optional<Format> formatOf(ByteView data) {
    if (hasAt(data, 0, "\x89PNG\r\n\x1a\n")) return Format::png;
    if (hasAt(data, 0, "\xFF\xD8\xFF")) return Format::jpeg;
    if (hasAt(data, 0, "GIF87a") || hasAt(data, 0, "GIF89a")) return Format::gif;
    if (hasAt(data, 0, "RIFF") && hasAt(data, 8, "WEBP")) return Format::webp;
    return std::nullopt;
}

std::optional<RGBA> decode(ByteView data, long long maxPixels) {
    const std::optional<Format> format = formatOf(data);
    if (!format) return std::nullopt;
    switch (*format) {
        case Format::png:
            return detail::decodePNG(data, maxPixels);
        case Format::jpeg:
            return detail::decodeJPEG(data, maxPixels);
        case Format::gif:
            return detail::decodeGIF(data, maxPixels);
        case Format::webp:
            return detail::decodeWebP(data, maxPixels);
    }
    return std::nullopt;
}

namespace detail {

std::optional<RGBA> blankImage(long long width, long long height, long long maxPixels, size_t fileBytes,
                               long long mostPixelsPerByte) {
    long long pixels = 0;
    if (width <= 0 || height <= 0 || __builtin_mul_overflow(width, height, &pixels) || pixels > maxPixels)
        return std::nullopt;
    if (mostPixelsPerByte > 0 && pixels / mostPixelsPerByte > static_cast<long long>(fileBytes)) return std::nullopt;
    return RGBA{static_cast<int>(width), static_cast<int>(height), Bytes(static_cast<size_t>(pixels) * 4)};
}

size_t decoderBudget(long long width, long long height) {
    constexpr size_t bytesPerPixel = 12;
    return static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel + headerBudget;
}

}  // namespace detail

}  // namespace drovane::ImageReader
