#include "Auth/QRCode.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <exception>

#include "Auth/ImageReader.h"

namespace drovane::QRCode {

namespace {

// ZXing's own weights, applied to the colour laid over white as a viewer shows it: a code drawn on a transparent
// background stays readable.
uint8_t luminanceOverWhite(const uint8_t* rgba) {
    const unsigned alpha = rgba[3];
    unsigned channel[3];
    for (size_t i = 0; i < 3; ++i) channel[i] = (rgba[i] * alpha + 255 * (255 - alpha) + 127) / 255;
    return static_cast<uint8_t>((306 * channel[0] + 601 * channel[1] + 117 * channel[2] + 0x200) >> 10);
}

struct Greyscale {
    int width;
    int height;
    Bytes pixels;
};

// The image in grey, shrunk by the smallest whole factor that brings it within maxScanPixels: each grey pixel is the
// mean of a square of source pixels (fewer at the right and bottom edges).
Greyscale scannable(const uint8_t* rgba, int width, int height) {
    auto shrunk = [](int length, int factor) { return (length + factor - 1) / factor; };
    int factor = 1;
    while (static_cast<long long>(shrunk(width, factor)) * shrunk(height, factor) > maxScanPixels) ++factor;
    Greyscale grey{shrunk(width, factor), shrunk(height, factor), {}};
    grey.pixels.resize(static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height));
    std::vector<unsigned> sums(static_cast<size_t>(grey.width));
    for (int top = 0; top < height; top += factor) {
        std::fill(sums.begin(), sums.end(), 0);
        const int bottom = std::min(height, top + factor);
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
            for (int x = 0; x < width; ++x) sums[static_cast<size_t>(x / factor)] += luminanceOverWhite(row + x * 4);
        }
        uint8_t* out = grey.pixels.data() + static_cast<size_t>(top / factor) * static_cast<size_t>(grey.width);
        for (int column = 0; column < grey.width; ++column) {
            const int columns = std::min(width, (column + 1) * factor) - column * factor;
            out[column] = static_cast<uint8_t>(sums[static_cast<size_t>(column)] / (columns * (bottom - top)));
        }
    }
    return grey;
}

// Detection over `width` by `height` RGBA pixels, whether an Image holds them or the image reader's own buffer.
std::vector<std::string> detect(const uint8_t* rgba, int width, int height) {
    std::vector<std::string> payloads;
    try {
        Greyscale grey = scannable(rgba, width, height);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        auto results = ZXing::ReadBarcodes(
            ZXing::ImageView(grey.pixels.data(), grey.width, grey.height, ZXing::ImageFormat::Lum), hints);
        for (const ZXing::Result& result : results) {
            if (!result.isValid()) continue;
            // A code holding raw binary data has no text payload.
            if (result.contentType() == ZXing::ContentType::Binary) continue;
            payloads.push_back(result.text());
        }
    } catch (const std::exception&) {
        payloads.clear();  // a failed detection reports nothing
    }
    return payloads;
}

}  // namespace

std::vector<std::string> decode(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    auto pixels = static_cast<unsigned long long>(image.width) * static_cast<unsigned long long>(image.height);
    if (pixels * 4 != image.rgba.size()) return {};
    return detect(image.rgba.data(), image.width, image.height);
}

std::vector<std::string> decode(ByteView data) {
    const std::optional<ImageReader::RGBA> image = ImageReader::decode(data, maxImagePixels);
    if (!image) return {};
    return detect(image->pixels.data(), image->width, image->height);
}

}  // namespace drovane::QRCode
