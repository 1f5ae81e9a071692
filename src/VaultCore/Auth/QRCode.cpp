#include "Auth/QRCode.h"

#include <ZXing/ReadBarcode.h>

#include <exception>
#include <optional>

#include "Auth/DecodingBudget.h"
#include "Auth/ImageReader.h"
#include "Auth/ShrinkingImage.h"
#include "Platform/ThreadOfItsOwn.h"

namespace drovane::QRCode {

namespace {

// Enough for the detector and the decoders, which recurse little.
constexpr size_t stackBytes = size_t(8) << 20;
// What the system's tools (top -H, /proc/<pid>/task/<tid>/comm) call the thread that decodes and scans.
constexpr char threadName[] = "QR image";

struct Greyscale {
    int width;
    int height;
    Bytes pixels;
};

// The image in grey over white, within maxScanPixels.
Greyscale scannable(const uint8_t* rgba, int width, int height) {
    ShrinkingImage image(width, height, maxScanPixels);
    if (!image.shrinks()) {
        Greyscale grey{width, height, Bytes(static_cast<size_t>(width) * static_cast<size_t>(height))};
        for (size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = luminanceOverWhite(rgba + i * 4);
        return grey;
    }
    for (int y = 0; y < height; ++y)
        image.put(y, rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4, width);
    const ImageReader::RGBA shrunk = image.finish();
    Greyscale grey{shrunk.width, shrunk.height, Bytes(shrunk.pixels.size() / 4)};
    for (size_t i = 0; i < grey.pixels.size(); ++i) grey.pixels[i] = shrunk.pixels[i * 4];  // grey already
    return grey;
}

// Detection over `width` by `height` RGBA pixels. ZXing's results go with the thread that runs this.
std::vector<SecureBytes> detect(const uint8_t* rgba, int width, int height) {
    std::vector<SecureBytes> payloads;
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
            std::string text = result.text();
            payloads.push_back(SecureBytes::fromUTF8(text));
            wipe(text);
        }
    } catch (const std::exception&) {
        payloads.clear();  // a failed detection reports nothing
    }
    return payloads;
}

std::vector<std::string> plainText(const std::vector<SecureBytes>& payloads) {
    std::vector<std::string> texts;
    for (const SecureBytes& payload : payloads) texts.push_back(toString(payload.view()));
    return texts;
}

Reading cancelled() {
    Reading reading;
    reading.cancelled = true;
    return reading;
}

}  // namespace

Reading read(ByteView file, std::stop_token cancel) {
    if (file.size() > maxFileBytes) {
        Reading tooLarge;
        tooLarge.tooLarge = true;
        return tooLarge;
    }
    const std::optional<ImageReader::DecodingBudget::Hold> hold = ImageReader::DecodingBudget::process().take(cancel);
    if (!hold) return cancelled();
    return ThreadOfItsOwn::run(threadName, stackBytes, [file, &cancel] {
        Reading reading;
        const ImageReader::Decoded decoded = ImageReader::read(file, {maxImagePixels, maxScanPixels}, cancel);
        // The scan itself cannot be stopped: a cancel that came while the image was decoded spares it.
        if (decoded.cancelled || cancel.stop_requested()) return cancelled();
        reading.tooLarge = decoded.tooLarge;
        if (decoded.image)
            reading.payloads = detect(decoded.image->pixels.data(), decoded.image->width, decoded.image->height);
        return reading;
    });
}

std::vector<std::string> decode(ByteView file) { return plainText(read(file).payloads); }

std::vector<std::string> decode(const Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    auto pixels = static_cast<unsigned long long>(image.width) * static_cast<unsigned long long>(image.height);
    if (pixels * 4 != image.rgba.size()) return {};
    const std::optional<ImageReader::DecodingBudget::Hold> hold = ImageReader::DecodingBudget::process().take({});
    return plainText(ThreadOfItsOwn::run(threadName, stackBytes,
                                         [&] { return detect(image.rgba.data(), image.width, image.height); }));
}

}  // namespace drovane::QRCode
