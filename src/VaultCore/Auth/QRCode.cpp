#include "Auth/QRCode.h"

#include <ZXing/ReadBarcode.h>
#include <stb_image.h>

#include <climits>
#include <exception>
#include <memory>

namespace drovane::QRCode {

namespace {

// The detector reads colour channels only; transparent pixels are laid over white, as a viewer shows them, so
// that a code drawn on a transparent background stays readable.
Bytes overWhite(const uint8_t* rgba, size_t pixels) {
    Bytes rgb(pixels * 3);
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        unsigned alpha = rgba[pixel * 4 + 3];
        for (size_t channel = 0; channel < 3; ++channel) {
            unsigned colour = rgba[pixel * 4 + channel];
            rgb[pixel * 3 + channel] = static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return rgb;
}

// Detection over `width` by `height` RGBA pixels, whether an Image holds them or the image reader's own buffer.
std::vector<std::string> detect(const uint8_t* rgba, int width, int height) {
    std::vector<std::string> payloads;
    try {
        Bytes rgb = overWhite(rgba, static_cast<size_t>(width) * static_cast<size_t>(height));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        auto results = ZXing::ReadBarcodes(ZXing::ImageView(rgb.data(), width, height, ZXing::ImageFormat::RGB), hints);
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
    if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return {};
    auto bytes = data.data();
    auto length = static_cast<int>(data.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) return {};
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > maxImagePixels) return {};

    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(bytes, length, &width, &height, &channels, 4), &stbi_image_free);
    if (!pixels) return {};
    return detect(pixels.get(), width, height);
}

}  // namespace drovane::QRCode
