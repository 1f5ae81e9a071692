// Reading a QR code from a large screenshot or photo, as an image pasted into the authenticator key field: a 4K
// and an 8K screenshot (PNG) and a 48-megapixel photo (JPEG), each white but for a code in a corner. The floor is
// decoding the same file to the same shrunk pixels without looking for a code; the label gives the peak resident
// memory. The case's argument is the image's height.

#include <cstdio>
#include <string>

#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Cases.h"
#include "JobAndFloor.h"
#include "ProcessMemory.h"
#include "Support/ImageFiles.h"

namespace drovane::bench {

namespace {

const std::string link = "otpauth://totp/Bench:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Bench";

// The link's code as qrencode draws it, 10 pixels a module.
QRCode::Image code() {
    Bytes png;
    if (FILE* qrencode = ::popen(("qrencode -s 10 -o - '" + link + "'").c_str(), "r")) {
        uint8_t chunk[4096];
        while (size_t read = std::fread(chunk, 1, sizeof chunk, qrencode)) png.insert(png.end(), chunk, chunk + read);
        ::pclose(qrencode);
    }
    std::optional<ImageReader::RGBA> image = ImageReader::decode(png, QRCode::maxImagePixels);
    if (!image) return {};
    return {image->width, image->height, std::move(image->pixels)};
}

Bytes imageOfHeight(int64_t height) {
    static const QRCode::Image drawn = code();
    const bool photo = height == 6000;
    const int width = photo ? 8000 : static_cast<int>(height * 16 / 9);
    const test::LargeCanvas canvas{width, static_cast<int>(height), drawn, width * 3 / 4,
                                   static_cast<int>(height) * 2 / 3};
    return photo ? test::encodeLargeJPEG(canvas) : test::encodeLargePNG(canvas);
}

std::string mebibytes(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

void readCode(benchmark::State& state) {
    const Bytes file = imageOfHeight(state.range(0));
    ProcessMemory::resetPeak();
    const size_t before = ProcessMemory::resident();
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            if (QRCode::read(file).payloads.size() != 1) state.SkipWithError("the code was not read");
        });
        measure.floor([&] {
            if (!ImageReader::read(file, {QRCode::maxImagePixels, QRCode::maxScanPixels}).image)
                state.SkipWithError("the image was not decoded");
        });
    }
    state.SetLabel("peak resident " + mebibytes(ProcessMemory::peakResident()) + " (" + mebibytes(before) + " before)");
}

}  // namespace

void registerQRCases() { addCase("qr/read large image", readCode, {2160, 4320, 6000}, {.iterations = 5}); }

}  // namespace drovane::bench
