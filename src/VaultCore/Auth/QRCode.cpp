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
Bytes overWhite(const Image& image) {
    Bytes rgb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (size_t pixel = 0, count = rgb.size() / 3; pixel < count; ++pixel) {
        unsigned alpha = image.rgba[pixel * 4 + 3];
        for (size_t channel = 0; channel < 3; ++channel) {
            unsigned colour = image.rgba[pixel * 4 + channel];
            rgb[pixel * 3 + channel] = static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return rgb;
}

}  // namespace

std::vector<std::string> decode(const Image& image) {
    std::vector<std::string> payloads;
    if (image.width <= 0 || image.height <= 0) return payloads;
    auto pixels = static_cast<unsigned long long>(image.width) * static_cast<unsigned long long>(image.height);
    if (pixels * 4 != image.rgba.size()) return payloads;
    try {
        Bytes rgb = overWhite(image);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        auto results = ZXing::ReadBarcodes(
            ZXing::ImageView(rgb.data(), image.width, image.height, ZXing::ImageFormat::RGB), hints);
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
    Image image{width, height, {}};
    image.rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return decode(image);
}

}  // namespace drovane::QRCode
