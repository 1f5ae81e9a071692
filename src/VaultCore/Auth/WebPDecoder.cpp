// WebP through libwebp, which reports errors by its return values. The demuxer finds the first frame (the whole
// image of a still file), which is read at its own size, or scaled down by libwebp as it decodes when it is larger
// than wanted. A lossless file may describe any number of pixels of one colour in a few bytes, so there is no bound
// on pixels per byte: the size bound alone limits the work. The lossless decoder keeps the whole image whatever
// the output's size, so a lossless image is too large when that would pass the decoder's memory bound (a lossy
// one keeps only its alpha plane whole, a byte a pixel). The frame is fed to libwebp's incremental decoder in
// pieces, so that a cancel is seen between them.
//
// libwebp takes a lossless image's pixels from malloc in one piece, which the program's allocator fills at once
// (M_PERTURB) before a cancel can be seen, and no hook of libwebp's gives it other memory: so a lossless image is
// read up to 2^25 pixels (an 8K screenshot; a 128 MiB block, a fill of well under a second even on a busy computer),
// not up to the decoder's whole memory bound.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader::detail {

namespace {

constexpr int losslessFormat = 2;  // WebPBitstreamFeatures::format
constexpr size_t mostLosslessPixels = size_t(1) << 25;
static_assert(mostLosslessPixels * 4 <= mostDecoderMemory);
constexpr size_t pieceBytes = 16 << 10;

// Decodes the frame in pieces into the output `config` sets up.
VP8StatusCode decodeInPieces(WebPData bitstream, WebPDecoderConfig& config, const std::stop_token& cancel) {
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config), &WebPIDelete);
    if (!decoder) return VP8_STATUS_OUT_OF_MEMORY;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (size_t fed = 0; status == VP8_STATUS_SUSPENDED && fed < bitstream.size;) {
        if (cancel.stop_requested()) return VP8_STATUS_USER_ABORT;
        fed = std::min(bitstream.size, fed + pieceBytes);
        status = WebPIUpdate(decoder.get(), bitstream.bytes, fed);
    }
    return status;
}

}  // namespace

Decoded decodeWebP(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    const WebPData whole{data.data(), data.size()};
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&whole), &WebPDemuxDelete);
    WebPIterator frame{};
    if (!demuxer || !WebPDemuxGetFrame(demuxer.get(), 1, &frame)) return {};
    const WebPData bitstream = frame.fragment;
    WebPDemuxReleaseIterator(&frame);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return {};
    const WebPBitstreamFeatures& features = config.input;
    if (WebPGetFeatures(bitstream.bytes, bitstream.size, &config.input) != VP8_STATUS_OK) return {};
    const DeclaredSize size = checkDeclaredSize(features.width, features.height, limits, data.size(), 0);
    if (size != DeclaredSize::readable) return {std::nullopt, size == DeclaredSize::tooLarge};
    const auto pixels = static_cast<size_t>(features.width) * static_cast<size_t>(features.height);
    if (features.format == losslessFormat && pixels > mostLosslessPixels) return {std::nullopt, true};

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
    const VP8StatusCode status = decodeInPieces(bitstream, config, cancel);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_USER_ABORT) return cancelled();
    if (status != VP8_STATUS_OK) return {};
    return {std::move(image)};
}

}  // namespace drovane::ImageReader::detail
