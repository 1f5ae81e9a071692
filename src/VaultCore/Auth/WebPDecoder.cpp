// WebP through libwebp, which reports errors by its return values. The demuxer finds the first frame (the whole
// image of a still file), which is read at its own size. A lossless file may describe any number of pixels of one
// colour in a few bytes, so there is no bound on pixels per byte: the size bound alone limits the work.

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader::detail {

std::optional<RGBA> decodeWebP(ByteView data, long long maxPixels) {
    const WebPData whole{data.data(), data.size()};
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&whole), &WebPDemuxDelete);
    WebPIterator frame{};
    if (!demuxer || !WebPDemuxGetFrame(demuxer.get(), 1, &frame)) return std::nullopt;
    const WebPData bitstream = frame.fragment;
    WebPDemuxReleaseIterator(&frame);

    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bitstream.bytes, bitstream.size, &features) != VP8_STATUS_OK) return std::nullopt;
    std::optional<RGBA> image = blankImage(features.width, features.height, maxPixels, data.size(), 0);
    if (!image) return std::nullopt;
    if (!WebPDecodeRGBAInto(bitstream.bytes, bitstream.size, image->pixels.data(), image->pixels.size(),
                            image->width * 4))
        return std::nullopt;
    return image;
}

}  // namespace drovane::ImageReader::detail
