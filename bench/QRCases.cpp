// Reading a QR code from a large screenshot or photo, as an image pasted into the authenticator key field.
//
// `qr/read large image`: a 4K and an 8K screenshot (PNG) and a 48-megapixel photo (JPEG), each white but for a code
// in a corner. The floor is decoding the same file to the same shrunk pixels without looking for a code; the label
// gives the peak resident memory. The case's argument is the image's height.
//
// `qr/burst of pastes`: eight reads of one large photo started one after another on threads of their own, each
// cancelling the one before, as the key field does when the person pastes again, then a read of a small code: the
// job ends when the last read has. The floor is one read of the photo. The label gives the peak resident memory
// beside one read's: one decode holds the decoding budget at a time, so a burst takes what one read takes. The
// argument is the number of photos.
//
// `qr/cancel`: the largest image of each format that is still read (a 16384 by 12288 progressive JPEG, a 16384 by
// 16384 interlaced PNG, a 16384 by 16384 GIF, a lossless WebP of 2^25 pixels, and an 8192 by 8192 lossy WebP whose
// alpha is coded in the form libwebp decodes at 4 bytes a pixel) read and cancelled once it has been decoding for a
// while (the lossless WebP, which is read whole sooner, as its decode starts): the job is the time from the cancel to
// the read's end; the floor is reading it whole. The label gives the peak resident memory of reading it whole, beside
// mostDecodingMemory. The PNG and the GIF hold a code of larger modules, which still reads once the image is shrunk
// eight times for the scan; the lossy WebP, kept by the tests, holds no code.
//
// `qr/cancel at start`: the same progressive JPEG cancelled as soon as its decode holds the budget, while the decoder
// sets up its coefficients (384 MiB), and that lossy WebP in the largest file read, filled with millions of chunks:
// 8.4 million empty ones after its image or before it, or 1.7 million frames of one pixel after it, cancelled while
// they are walked or as the decode starts. The job is the time from the cancel to the read's end; the floor is reading
// it whole, and the label gives the peak resident memory of that.
//
// The cases run with the allocator set as the program sets it (M_PERTURB, which fills every block it hands out).

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Auth/DecodingBudget.h"
#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Cases.h"
#include "JobAndFloor.h"
#include "ProcessMemory.h"
#include "Support/ImageFiles.h"
#include "Support/WebPFiles.h"

namespace drovane::bench {

namespace {

const std::string link = "otpauth://totp/Bench:ann@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Bench";

// The link's code as qrencode draws it, `scale` pixels a module.
QRCode::Image code(int scale) {
    Bytes png;
    if (FILE* qrencode = ::popen(("qrencode -s " + std::to_string(scale) + " -o - '" + link + "'").c_str(), "r")) {
        uint8_t chunk[4096];
        while (size_t read = std::fread(chunk, 1, sizeof chunk, qrencode)) png.insert(png.end(), chunk, chunk + read);
        ::pclose(qrencode);
    }
    std::optional<ImageReader::RGBA> image = ImageReader::decode(png, QRCode::maxImagePixels);
    if (!image) return {};
    return {image->width, image->height, std::move(image->pixels)};
}

const QRCode::Image& drawn() {
    static const QRCode::Image image = code(10);
    return image;
}

// Large enough to be read in an image shrunk 8 times (a PNG's or GIF's rows averaged, where a JPEG's DCT scaling
// keeps 10-pixel modules readable).
const QRCode::Image& drawnLarge() {
    static const QRCode::Image image = code(40);
    return image;
}

test::LargeCanvas canvasOf(int width, int height, const QRCode::Image& code = drawn()) {
    return {width, height, code, width * 3 / 4, height * 2 / 3};
}

Bytes imageOfHeight(int64_t height) {
    const bool photo = height == 6000;
    const int width = photo ? 8000 : static_cast<int>(height * 16 / 9);
    const test::LargeCanvas canvas = canvasOf(width, static_cast<int>(height));
    return photo ? test::encodeLargeJPEG(canvas) : test::encodeLargePNG(canvas);
}

std::string mebibytes(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The allocator as the program sets it (MemoryHardening) while a case runs.
struct AsTheProgramAllocates {
    AsTheProgramAllocates() { ::mallopt(M_PERTURB, 0xa5); }
    ~AsTheProgramAllocates() { ::mallopt(M_PERTURB, 0); }
};

// The peak resident memory above what the process held before `read` ran.
size_t peakGrowth(const std::function<void()>& read) {
    ProcessMemory::resetPeak();
    const size_t before = ProcessMemory::resident();
    read();
    const size_t peak = ProcessMemory::peakResident();
    return peak > before ? peak - before : 0;
}

bool readsTheCode(const QRCode::Reading& reading) {
    return !reading.cancelled && reading.payloads.size() == 1 && toString(reading.payloads.front().view()) == link;
}

void readCode(benchmark::State& state) {
    const AsTheProgramAllocates allocator;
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

// The largest progressive JPEG in grey that is still read: its coefficients take 384 MiB.
const Bytes& largestPhoto() {
    static const Bytes file = test::encodeLargeJPEG(
        canvasOf(16384, 12288), {.colours = test::JPEGColours::grey, .progressive = true, .quality = 90});
    return file;
}

// Reads `count` copies of the photo as a burst of pastes, each cancelling the one before, then the small code.
bool pasteInABurst(int64_t count) {
    static const Bytes small = test::encodePNG(drawn());
    std::vector<std::future<QRCode::Reading>> reads;
    std::unique_ptr<std::stop_source> previous;
    auto paste = [&](const Bytes& file) {
        if (previous) previous->request_stop();
        previous = std::make_unique<std::stop_source>();
        reads.push_back(std::async(std::launch::async,
                                   [&file, cancel = previous->get_token()] { return QRCode::read(file, cancel); }));
    };
    for (int64_t i = 0; i < count; ++i) paste(largestPhoto());
    paste(small);
    bool lastRead = false;
    for (size_t i = 0; i < reads.size(); ++i) lastRead = readsTheCode(reads[i].get()) && i + 1 == reads.size();
    return lastRead;
}

void burstOfPastes(benchmark::State& state) {
    const AsTheProgramAllocates allocator;
    size_t one = 0, burst = 0;
    JobAndFloor measure(state);
    for (auto _ : state) {
        measure.job([&] {
            burst = std::max(burst, peakGrowth([&] {
                                 if (!pasteInABurst(state.range(0))) state.SkipWithError("the last code was not read");
                             }));
        });
        measure.floor([&] {
            one = std::max(one, peakGrowth([&] {
                               if (!readsTheCode(QRCode::read(largestPhoto())))
                                   state.SkipWithError("the photo's code was not read");
                           }));
        });
    }
    state.SetLabel("peak +" + mebibytes(burst) + " for the burst, +" + mebibytes(one) + " for one read (bound " +
                   mebibytes(ImageReader::mostDecodingMemory) + ")");
}

// The largest image of each format that is still read, a code in a corner.
const Bytes& largestOf(int64_t format) {
    static const Bytes png = test::encodeLargePNG(canvasOf(16384, 16384, drawnLarge()),
                                                  {.grey = true, .interlaced = true, .compression = 1});
    static const Bytes gif = [] {
        const test::LargeCanvas canvas = canvasOf(16384, 16384, drawnLarge());
        return test::encodeGIF(canvas.width, canvas.height, {test::rowsOf(canvas)});
    }();
    static const Bytes webp = [] {
        const test::LargeCanvas canvas = canvasOf(8192, 4096);
        QRCode::Image whole{canvas.width, canvas.height, Bytes(size_t(canvas.width) * size_t(canvas.height) * 4)};
        const test::RowSource rows = test::rowsOf(canvas);
        for (int y = 0; y < canvas.height; ++y) rows(y, whole.rgba.data() + size_t(y) * size_t(canvas.width) * 4);
        return test::encodeWebP(whole, true);
    }();
    static const Bytes alpha = test::withPlainLosslessAlpha(test::keptImage("lossy-alpha-8192.webp"));
    switch (format) {
        case 0:
            return largestPhoto();
        case 1:
            return png;
        case 2:
            return gif;
        case 3:
            return webp;
        default:
            return alpha;
    }
}

// Reads `file`, cancelled `after` its decode started; the job is the time from the cancel to the read's end. The
// floor reads it whole, and its code when it holds one.
void cancelRead(benchmark::State& state, const Bytes& file, std::chrono::milliseconds after, size_t& whole,
                bool holdsCode = true) {
    const AsTheProgramAllocates allocator;
    JobAndFloor measure(state);
    for (auto _ : state) {
        std::stop_source cancel;
        std::future<QRCode::Reading> reading =
            std::async(std::launch::async, [&] { return QRCode::read(file, cancel.get_token()); });
        while (!ImageReader::DecodingBudget::process().isHeld()) std::this_thread::yield();
        std::this_thread::sleep_for(after);
        bool stopped = false;
        measure.job([&] {
            cancel.request_stop();
            stopped = reading.get().cancelled;
        });
        if (!stopped) state.SkipWithError("the read ended before it was cancelled");
        measure.floor([&] {
            whole = std::max(whole, peakGrowth([&] {
                                 const QRCode::Reading reading = QRCode::read(file);
                                 if (holdsCode ? !readsTheCode(reading) : reading.tooLarge || reading.cancelled)
                                     state.SkipWithError("the image was not read");
                             }));
        });
    }
}

void cancelLargeRead(benchmark::State& state) {
    const Bytes& file = largestOf(state.range(0));
    size_t whole = 0;
    // Well into the decode, as a person's next paste would come; the lossless WebP, read whole in less, as its decode
    // starts.
    cancelRead(state, file, std::chrono::milliseconds(state.range(0) == 3 ? 0 : 300), whole, state.range(0) != 4);
    static const char* const names[] = {"progressive JPEG", "interlaced PNG", "GIF", "lossless WebP",
                                        "lossy WebP with alpha"};
    state.SetLabel(std::string(names[state.range(0)]) + ", " + mebibytes(file.size()) + " file, peak +" +
                   mebibytes(whole) + " to read whole (bound " + mebibytes(ImageReader::mostDecodingMemory) + ")");
}

// The lossy WebP with alpha filled with chunks: 1 after its image, 2 before it, 3 frames after it.
Bytes crowdedWebP(int64_t form) {
    const Bytes image = test::withPlainLosslessAlpha(test::keptImage("lossy-alpha-8192.webp"));
    if (form == 3) return test::asFirstOfManyFrames(image, QRCode::maxFileBytes);
    return test::withEmptyChunks(image, QRCode::maxFileBytes,
                                 form == 1 ? test::FillerPlace::afterTheImage : test::FillerPlace::beforeTheImage);
}

void cancelAtStart(benchmark::State& state) {
    size_t whole = 0;
    if (state.range(0) == 0) {
        cancelRead(state, largestPhoto(), std::chrono::milliseconds(0), whole);
        state.SetLabel("progressive JPEG, peak +" + mebibytes(whole) + " to read whole");
        return;
    }
    const Bytes file = crowdedWebP(state.range(0));
    cancelRead(state, file, std::chrono::milliseconds(0), whole, false);
    static const char* const names[] = {"", "empty chunks after", "empty chunks before", "frames after"};
    state.SetLabel("lossy WebP with alpha, 64 MiB of " + std::string(names[state.range(0)]) + " its image, peak +" +
                   mebibytes(whole) + " to read whole (bound " + mebibytes(ImageReader::mostDecodingMemory) + ")");
}

}  // namespace

void registerQRCases() {
    addCase("qr/read large image", readCode, {2160, 4320, 6000}, {.iterations = 5});
    addCase("qr/burst of pastes", burstOfPastes, {8}, {.iterations = 3});
    addCase("qr/cancel", cancelLargeRead, {0, 1, 2, 3, 4}, {.iterations = 3});
    addCase("qr/cancel at start", cancelAtStart, {0, 1, 2, 3}, {.iterations = 3});
}

}  // namespace drovane::bench
