// WebP through libwebp, which reports errors by its return values. The program walks the file's chunks to its first
// frame (WebPContainer) and hands libwebp that frame's chunks alone, so that nothing libwebp takes or does follows
// the chunks or frames around it. The frame is read at its own size, or scaled down by libwebp as it decodes when it
// is larger than wanted. A lossless file may describe any number of pixels of one colour in a few bytes, so there is
// no bound on pixels per byte: the size bound alone limits the work.
//
// What libwebp takes besides its rows, measured with libwebp 1.2:
//   - a lossless image: its pixels whole, 4 bytes each, and the transforms' and code groups' small images beside;
//   - a lossy image with alpha: the alpha plane whole twice (a byte a pixel each) and, when the alpha is coded
//     losslessly, that decoder's pixels: 4 bytes each in the general form, less for a palette of few levels;
//   - Huffman tables of some 20 KiB for each code group a lossless stream (the image's or the alpha's) names: a
//     file's encoder makes at most 2,600 groups, a forged file up to 65,536.
// So a file is too large when the whole-image buffers its header foretells, with room for the tables of an encoder's
// file, would pass the decoder's memory bound; and all that libwebp takes while it decodes is counted against that
// same budget (WebPAllocations), so that a forged file's tables are refused too. The frame is fed to libwebp's
// incremental decoder in pieces, so that a cancel is seen between them: a piece of lossy data describes a few
// million pixels at most, a piece of lossless data any number, so a lossless image is read up to 2^25 pixels (an 8K
// screenshot), which libwebp decodes in a fraction of a second.

#include <webp/decode.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "Auth/ImageDecoders.h"
#include "Auth/WebPAllocations.h"
#include "Auth/WebPContainer.h"

namespace drovane::ImageReader::detail {

namespace {

constexpr int losslessFormat = 2;  // WebPBitstreamFeatures::format
constexpr size_t mostLosslessPixels = size_t(1) << 25;
constexpr size_t losslessBytesPerPixel = 5;  // the pixels, and the transforms' data and code groups' image
constexpr size_t alphaBytesPerPixel = 6;     // the plane twice and its lossless decoder's pixels
// The Huffman tables of an encoder's file (2,600 groups of up to 20 KiB, and their descriptions), with room to spare.
constexpr size_t tablesBytes = size_t(64) << 20;
constexpr size_t pieceBytes = 4 << 10;

// What libwebp may take to decode a frame with these features, or nothing when that passes the decoder's bound.
std::optional<size_t> budgetFor(const WebPBitstreamFeatures& features) {
    const auto pixels = static_cast<size_t>(features.width) * static_cast<size_t>(features.height);
    size_t perPixel = 0;
    if (features.format == losslessFormat) {
        if (pixels > mostLosslessPixels) return std::nullopt;
        perPixel = losslessBytesPerPixel;
    } else if (features.has_alpha) {
        perPixel = alphaBytesPerPixel;
    }
    const size_t budget = pixels * perPixel + tablesBytes + headerBudget;
    if (budget > mostDecoderMemory) return std::nullopt;
    return budget;
}

// Decodes the frame in pieces into the output `config` sets up.
VP8StatusCode decodeInPieces(ByteView frame, WebPDecoderConfig& config, const std::stop_token& cancel) {
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config), &WebPIDelete);
    if (!decoder) return VP8_STATUS_OUT_OF_MEMORY;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t fed = 0; status == VP8_STATUS_SUSPENDED && fed < frame.size();) {
        if (cancel.stop_requested()) return VP8_STATUS_USER_ABORT;
        fed = std::min(frame.size(), fed + pieceBytes);
        status = WebPIUpdate(decoder.get(), frame.data(), fed);
    }
    return status;
}

}  // namespace

Decoded decodeWebP(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    const WebPContainer::FirstFrame frame = WebPContainer::firstFrame(data, cancel);
    if (frame.outcome == WebPContainer::Outcome::cancelled) return cancelled();
    if (frame.outcome != WebPContainer::Outcome::found) return {};

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return {};
    const WebPBitstreamFeatures& features = config.input;
    if (WebPGetFeatures(frame.chunks.data(), frame.chunks.size(), &config.input) != VP8_STATUS_OK) return {};
    const DeclaredSize size = checkDeclaredSize(features.width, features.height, limits, data.size(), 0);
    if (size != DeclaredSize::readable) return {std::nullopt, size == DeclaredSize::tooLarge};
    const std::optional<size_t> budget = budgetFor(features);
    if (!budget) return {std::nullopt, true};
    // Without the count, only a lossy image without alpha, which libwebp decodes in rows, is bounded.
    if (!WebPAllocations::counts() && (features.format == losslessFormat || features.has_alpha)) return {};

    const int factor = ShrinkingImage::factorFor(features.width, features.height, limits.largestResult);
    RGBA image{ShrinkingImage::shrunk(features.width, factor), ShrinkingImage::shrunk(features.height, factor), {}};
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    if (factor > 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = image.width;
        config.options.scaled_height = image.height;
    }
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.pixels.data();
    config.output.u.RGBA.stride = image.width * 4;
    config.output.u.RGBA.size = image.pixels.size();
    const WebPAllocations allocations(*budget);
    const VP8StatusCode status = decodeInPieces(frame.chunks, config, cancel);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_USER_ABORT) return cancelled();
    if (status != VP8_STATUS_OK) return {std::nullopt, allocations.refused()};
    return {std::move(image)};
}

}  // namespace drovane::ImageReader::detail
