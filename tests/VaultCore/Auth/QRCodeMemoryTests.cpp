// How much memory reading an image file asks for, seen from the allocator itself: this program puts itself in front
// of the C library's malloc, calloc and realloc, and of mmap, and notes the largest request of each. A file can
// declare any size in a few bytes; what one decode asks for must follow the image, not the declaration. The large
// buffers a decode needs come from the system (mmap), never from the allocator, which the program has fill each
// block it hands out: a cancel need not wait for that.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Auth/DecodingBudget.h"
#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Support/CrowdedImageFiles.h"
#include "Support/ImageFiles.h"
#include "Support/PeakMemory.h"
#include "Support/WebPFiles.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);

namespace {

std::atomic<size_t> largestRequest{0};
std::atomic<size_t> largestMapping{0};
std::atomic<size_t> requests{0};  // of the allocator
// Asked to stop by a mapping of at least largeMapping bytes, when set: a cancel made the moment a decoder maps its
// whole-image buffers, before it writes any.
std::atomic<std::stop_source*> cancelOnLargeMapping{nullptr};
constexpr size_t largeMapping = size_t(200) << 20;

void note(size_t size, std::atomic<size_t>& largest = largestRequest) {
    if (&largest == &largestRequest) ++requests;
    size_t seen = largest.load();
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int descriptor, off_t offset) {
    note(length, largestMapping);
    void* mapped = reinterpret_cast<void*>(::syscall(SYS_mmap, address, length, protection, flags, descriptor, offset));
    if (std::stop_source* cancel = cancelOnLargeMapping.load(); cancel && length >= largeMapping)
        cancel->request_stop();
    return mapped;
}

extern "C" void* malloc(size_t size) {
    note(size);
    return __libc_malloc(size);
}

extern "C" void* realloc(void* memory, size_t size) {
    note(size);
    return __libc_realloc(memory, size);
}

extern "C" void* calloc(size_t count, size_t size) {
    note(count * size);  // an overflowing product fails in the C library
    return __libc_calloc(count, size);
}

namespace drovane {
namespace {

Bytes bigEndian(uint32_t value) {
    return Bytes{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// 41 bytes: the PNG signature, the header of a 500 by 500 grey image (small enough to pass every check on its
// declared size) and a data chunk that declares `length` bytes and holds none.
Bytes pngDeclaringData(uint32_t length) {
    Bytes file = toBytes("\x89PNG\r\n\x1a\n");
    Bytes header = bigEndian(500);
    for (const Bytes& part : {bigEndian(500), Bytes{8, 0, 0, 0, 0}})
        header.insert(header.end(), part.begin(), part.end());
    for (const Bytes& part : {test::pngChunk("IHDR", header), bigEndian(length), toBytes("IDAT")})
        file.insert(file.end(), part.begin(), part.end());
    return file;
}

constexpr size_t mostAskedAtOnce = size_t(16) << 20;

// A 64 by 64 image of black and white squares, which holds no code.
QRCode::Image checkerboard() {
    QRCode::Image image{64, 64, Bytes(64 * 64 * 4, 255)};
    for (size_t at = 0; at < image.rgba.size(); at += 4)
        if ((at / 4 / 8 + at / 4 / 64 / 8) % 2) std::fill_n(image.rgba.begin() + static_cast<ptrdiff_t>(at), 3, 0);
    return image;
}

struct CrowdedFile {
    std::string name;
    std::function<Bytes()> make;
};

// The largest file read, filled with what each format allows before its image in any number: millions of chunks of
// a kind no reader knows, of text (plain, compressed, international) or of empty image data before a PNG's data; of
// empty APP1 segments (which libjpeg would have kept, each) or comments before a JPEG's frame; of empty extensions,
// or of one-byte blocks of one extension, before a GIF's image.
std::vector<CrowdedFile> crowdedFiles(const Bytes& png, const Bytes& jpeg, const Bytes& gif) {
    const auto pngOf = [&](const char* type, std::string_view data) {
        return [&png, type, data] {
            return test::pngWithChunksBeforeTheImage(png, QRCode::maxFileBytes, type, asBytes(data));
        };
    };
    const auto jpegOf = [&](uint8_t marker) {
        return [&jpeg, marker] { return test::jpegWithSegmentsBeforeTheFrame(jpeg, QRCode::maxFileBytes, marker); };
    };
    const auto gifOf = [&](test::GIFFiller filler) {
        return [&gif, filler] { return test::gifWithExtensionsBeforeTheImage(gif, QRCode::maxFileBytes, filler); };
    };
    using namespace std::string_view_literals;
    return {
        {"PNG, unknown chunks", pngOf("juNk", "")},
        {"PNG, text chunks", pngOf("tEXt", "a\0"sv)},
        {"PNG, compressed text chunks", pngOf("zTXt", "a\0\0\x78\x9c\x03\0\0\0\0\x01"sv)},
        {"PNG, international text chunks", pngOf("iTXt", "a\0\0\0\0\0"sv)},
        {"PNG, empty image data chunks", pngOf("IDAT", "")},
        {"JPEG, empty APP1 segments", jpegOf(0xE1)},
        {"JPEG, comments", jpegOf(0xFE)},
        {"GIF, empty extensions", gifOf(test::GIFFiller::emptyExtensions)},
        {"GIF, an extension of one-byte blocks", gifOf(test::GIFFiller::oneExtensionOfTinyBlocks)},
    };
}

void forgetRequests() {
    largestRequest = 0;
    largestMapping = 0;
    requests = 0;
}

// A file filled to the largest size read is read whole within the decoding budget, the allocator asked a few times.
void expectReadWithinTheBudget(const Bytes& file, int width) {
    ASSERT_GT(file.size(), QRCode::maxFileBytes - 64);
    forgetRequests();
    test::restartPeak();
    const size_t before = test::peakResident();
    const ImageReader::Decoded decoded = ImageReader::read(file, {QRCode::maxImagePixels, QRCode::maxScanPixels});
    const size_t grown = test::peakResident() - before;
    ASSERT_TRUE(decoded.image);
    EXPECT_EQ(decoded.image->width, width);
    EXPECT_LT(requests.load(), 1'000u) << "requests of the allocator";
    EXPECT_LE(grown, ImageReader::mostDecodingMemory) << (grown >> 20) << " MiB";
}

// A cancel made once `reached` (by default: once the read holds the decoding budget) ends the read within a second.
void expectACancelEndsTheReadAtOnce(
    const Bytes& file,
    const std::function<bool()>& reached = [] { return ImageReader::DecodingBudget::process().isHeld(); }) {
    std::stop_source cancel;
    std::future<QRCode::Reading> reading =
        std::async(std::launch::async, [&] { return QRCode::read(file, cancel.get_token()); });
    while (!reached() && reading.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
        std::this_thread::yield();
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.request_stop();
    EXPECT_TRUE(reading.get().cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(1));
}

TEST(QRCodeMemory, APNGDeclaringHugeDataAsksForNoMoreThanItsImageNeeds) {
    for (uint32_t length : {0x5000'0000u, 0x7FFF'FFFFu, 0xFFFF'FFF0u}) {
        SCOPED_TRACE(length);
        const Bytes file = pngDeclaringData(length);
        ASSERT_EQ(file.size(), 41u);
        forgetRequests();
        EXPECT_EQ(QRCode::decode(ByteView(file)), std::vector<std::string>{});
        EXPECT_LT(largestRequest.load(), mostAskedAtOnce) << "bytes asked for at once";
        EXPECT_LT(largestMapping.load(), mostAskedAtOnce) << "bytes mapped at once";
    }
}

// A small image's file with a forged size in its header: past the bound on pixels, or past what its bytes could
// describe. Nothing of that size is asked for.
TEST(QRCodeMemory, AFileDeclaringAHugeImageAsksForNothingOfItsSize) {
    const QRCode::Image checks = checkerboard();
    const struct {
        const char* name;
        Bytes file;
        uint32_t forged;
    } files[] = {
        {"PNG", test::encodePNG(checks), 60'000},
        {"PNG", test::encodePNG(checks), 5'000},
        {"interlaced PNG", test::encodePNG(checks, {.interlaced = true}), 5'000},
        {"JPEG", test::encodeJPEG(checks), 60'000},
        {"JPEG", test::encodeJPEG(checks), 5'000},
        {"progressive JPEG", test::encodeJPEG(checks, {.progressive = true}), 5'000},
        {"GIF", test::encodeGIF({checks}), 60'000},
        {"GIF", test::encodeGIF({checks}), 5'000},
        {"WebP", test::encodeWebP(checks, true), 16'384},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(std::string(f.name) + " of " + std::to_string(f.forged));
        const Bytes forged = test::withDeclaredSize(f.file, f.forged, f.forged);
        forgetRequests();
        EXPECT_EQ(QRCode::decode(ByteView(forged)), std::vector<std::string>{});
        EXPECT_LT(largestRequest.load(), mostAskedAtOnce) << "bytes asked for at once";
        EXPECT_LT(largestMapping.load(), mostAskedAtOnce) << "bytes mapped at once";
    }
}

// A large progressive JPEG (10240 by 10240 in grey: its coefficients take 200 MiB) cancelled as its decode starts,
// the moment its coefficients are mapped, with the allocator set as the program sets it: the coefficients are asked
// of the system, not the allocator, which would write all of them before the decode could see the cancel; so the read
// ends having touched next to none of them.
TEST(QRCodeMemory, ACancelAtTheStartOfALargeProgressiveJPEGTouchesNoneOfItsCoefficients) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    const QRCode::Image code{64, 64, Bytes(64 * 64 * 4, 255)};
    const Bytes photo =
        test::encodeLargeJPEG({10240, 10240, code, 0, 0}, {.colours = test::JPEGColours::grey, .progressive = true});
    std::stop_source cancel;
    forgetRequests();
    test::restartPeak();
    const size_t before = test::peakResident();
    cancelOnLargeMapping = &cancel;
    const ImageReader::Decoded decoded =
        ImageReader::read(photo, {QRCode::maxImagePixels, QRCode::maxScanPixels}, cancel.get_token());
    cancelOnLargeMapping = nullptr;
    const size_t grown = test::peakResident() - before;
    EXPECT_TRUE(decoded.cancelled);
    EXPECT_LE(largestRequest.load(), mostAskedAtOnce) << "bytes asked of the allocator at once";
    EXPECT_GE(largestMapping.load(), largeMapping) << "the coefficients were not asked of the system";
    EXPECT_LT(grown, size_t(64) << 20) << (grown >> 20) << " MiB touched";
}

// A lossy WebP whose alpha takes libwebp 2 to 6 bytes a pixel: past the bound (16383 by 16383, as an encoder
// writes it and in the costliest alpha form) it is refused before anything of its size is asked for.
TEST(QRCodeMemory, ALossyWebPWithAlphaPastTheBoundIsRefusedBeforeItsDecoderTakesMemory) {
    const Bytes written = test::keptImage("lossy-alpha-16383.webp");
    for (const Bytes& file : {written, test::withPlainLosslessAlpha(written)}) {
        forgetRequests();
        test::restartPeak();
        const size_t before = test::peakResident();
        const QRCode::Reading reading = QRCode::read(file);
        const size_t grown = test::peakResident() - before;
        EXPECT_TRUE(reading.tooLarge);
        EXPECT_LT(largestRequest.load(), mostAskedAtOnce) << "bytes asked for at once";
        EXPECT_LT(largestMapping.load(), mostAskedAtOnce) << "bytes mapped at once";
        EXPECT_LT(grown, size_t(64) << 20) << (grown >> 20) << " MiB";
    }
}

// The largest such file still read, with its alpha in the costliest form (its decoders take 385 MiB) and the
// allocator set as the program sets it: read whole within the decoding budget, and a cancel while it decodes ends
// the read within a second (libwebp's large blocks come from the system, unfilled, and the decode stops between
// pieces of a few kilobytes).
TEST(QRCodeMemory, ALossyWebPWithAlphaIsReadWithinTheBudgetAndACancelEndsItSoon) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    const Bytes file = test::withPlainLosslessAlpha(test::keptImage("lossy-alpha-8192.webp"));
    test::restartPeak();
    const size_t before = test::peakResident();
    const QRCode::Reading whole = QRCode::read(file);
    const size_t grown = test::peakResident() - before;
    EXPECT_FALSE(whole.tooLarge);
    EXPECT_FALSE(whole.cancelled);
    EXPECT_LE(grown, ImageReader::mostDecodingMemory) << (grown >> 20) << " MiB";

    forgetRequests();
    // Decoding: its alpha's pixels (256 MiB) are mapped, and it is writing them.
    expectACancelEndsTheReadAtOnce(file, [] { return largestMapping.load() >= (size_t(256) << 20); });
}

// A lossless WebP of a small image may name tens of thousands of code groups in a few hundred kilobytes, and
// libwebp makes their Huffman tables before it decodes a pixel (0.7 to 1.25 GiB for 65,536): they are refused,
// never asked of the allocator or the system, while the 2,600 groups an encoder makes at most are read.
TEST(QRCodeMemory, AWebPNamingThousandsOfCodeGroupsIsRefusedWithoutTheirTables) {
    const struct {
        int groups;
        int cacheBits;
        bool tooLarge;
    } files[] = {{65536, 0, true}, {65536, 11, true}, {2600, 11, false}};
    for (const auto& f : files) {
        SCOPED_TRACE(std::to_string(f.groups) + " groups, colour cache of " + std::to_string(f.cacheBits) + " bits");
        const Bytes file = test::losslessWebPWithCodeGroups(1024, f.groups, f.cacheBits);
        forgetRequests();
        test::restartPeak();
        const size_t before = test::peakResident();
        const ImageReader::Decoded decoded = ImageReader::read(file, {QRCode::maxImagePixels, QRCode::maxScanPixels});
        const size_t grown = test::peakResident() - before;
        EXPECT_EQ(decoded.tooLarge, f.tooLarge);
        EXPECT_EQ(decoded.image.has_value(), !f.tooLarge);
        EXPECT_LT(largestRequest.load(), mostAskedAtOnce) << "bytes asked of the allocator at once";
        EXPECT_LT(largestMapping.load(), size_t(64) << 20) << "bytes mapped at once";
        EXPECT_LT(grown, size_t(96) << 20) << (grown >> 20) << " MiB";
    }
}

// A WebP holds any number of chunks besides its image, up to its size: 8.4 million empty chunks of an unknown kind,
// or 1.7 million frames of one pixel after the first, fill the largest file read. Only the chunks before the first
// frame are walked, with no record kept of any: the allocator is asked a few times, not once a chunk, and reading the
// largest lossy image with alpha (its decoders take 385 MiB) and millions of chunks after it stays within the
// decoding budget.
TEST(QRCodeMemory, AWebPOfMillionsOfChunksOrFramesIsReadWithinTheBudgetWithoutARecordOfEach) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    QRCode::Image small{64, 48, Bytes(64 * 48 * 4, 255)};
    for (size_t at = 3; at < small.rgba.size(); at += 8) small.rgba[at] = 0;  // alpha, in a chunk of its own
    const Bytes smallFile = test::encodeWebP(small, false);
    const struct {
        const char* name;
        std::function<Bytes()> make;
        int width;
    } files[] = {
        {"an 8192 by 8192 image, then empty chunks",
         [] {
             return test::withEmptyChunks(test::withPlainLosslessAlpha(test::keptImage("lossy-alpha-8192.webp")),
                                          QRCode::maxFileBytes, test::FillerPlace::afterTheImage);
         },
         2048},  // shrunk for the scan
        {"empty chunks, then the image",
         [&] { return test::withEmptyChunks(smallFile, QRCode::maxFileBytes, test::FillerPlace::beforeTheImage); }, 64},
        {"the image, then frames of one pixel",
         [&] { return test::asFirstOfManyFrames(smallFile, QRCode::maxFileBytes); }, 64},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        expectReadWithinTheBudget(f.make(), f.width);
    }
}

// The same files with the largest lossy image with alpha, cancelled as the read holds the decoding budget (the chunks
// are walked, or the decode starts): the read ends within a second, before its image is decoded.
TEST(QRCodeMemory, ACancelEndsTheReadOfAWebPOfMillionsOfChunksOrFramesAtOnce) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    const Bytes image = test::withPlainLosslessAlpha(test::keptImage("lossy-alpha-8192.webp"));
    const struct {
        const char* name;
        std::function<Bytes()> make;
    } files[] = {
        {"empty chunks after the image",
         [&] { return test::withEmptyChunks(image, QRCode::maxFileBytes, test::FillerPlace::afterTheImage); }},
        {"empty chunks before the image",
         [&] { return test::withEmptyChunks(image, QRCode::maxFileBytes, test::FillerPlace::beforeTheImage); }},
        {"frames after the image", [&] { return test::asFirstOfManyFrames(image, QRCode::maxFileBytes); }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        expectACancelEndsTheReadAtOnce(f.make());
    }
}

// The same holds for the other formats: nothing is kept of what precedes the image, and a file of millions of chunks,
// segments or extensions before a small image is read whole, the allocator asked a few times.
TEST(QRCodeMemory, APNGJPEGOrGIFOfMillionsOfChunksSegmentsOrExtensionsIsReadWithinTheBudgetWithoutARecordOfEach) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    const QRCode::Image image = checkerboard();
    const Bytes png = test::encodePNG(image), jpeg = test::encodeJPEG(image), gif = test::encodeGIF({image});
    for (const CrowdedFile& f : crowdedFiles(png, jpeg, gif)) {
        SCOPED_TRACE(f.name);
        expectReadWithinTheBudget(f.make(), image.width);
    }
}

// The same files around a screenshot's image, cancelled as the read holds the decoding budget (what precedes the
// image is passed over, or the decode starts): the read ends within a second.
TEST(QRCodeMemory, ACancelEndsTheReadOfAPNGJPEGOrGIFOfMillionsOfChunksSegmentsOrExtensionsAtOnce) {
    ::mallopt(M_PERTURB, 0xa5);  // the program's setting (MemoryHardening)
    const QRCode::Image corner = checkerboard();
    const test::LargeCanvas screenshot{3840, 2160, corner, 2900, 1500};
    const Bytes png = test::encodeLargePNG(screenshot), jpeg = test::encodeLargeJPEG(screenshot),
                gif = test::encodeGIF(screenshot.width, screenshot.height, {test::rowsOf(screenshot)});
    for (const CrowdedFile& f : crowdedFiles(png, jpeg, gif)) {
        SCOPED_TRACE(f.name);
        expectACancelEndsTheReadAtOnce(f.make());
    }
}

}  // namespace
}  // namespace drovane
