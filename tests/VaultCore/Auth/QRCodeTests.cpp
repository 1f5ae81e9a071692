#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Auth/ExifOrientation.h"
#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Crypto/TOTP.h"
#include "Support/CrowdedImageFiles.h"
#include "Support/FileContents.h"
#include "Support/ImageFiles.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/WebPChunks.h"

using namespace drovane;
using ImageReader::Format;

namespace {

const std::string keyLink = "otpauth://totp/Acme:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Acme";

// A PNG of the text's QR code as Debian's qrencode draws it (a 1-bit palette image).
Bytes qrencodePNG(const std::string& text, int scale = 4) {
    test::TempDir folder;
    auto path = folder / "code.png";
    auto result = test::runProgram({"qrencode", "-s", std::to_string(scale), "-o", path.string(), text});
    EXPECT_EQ(result.exitStatus, 0) << "qrencode failed for " << text;
    return test::readBytes(path);
}

QRCode::Image load(ByteView file) {
    std::optional<ImageReader::RGBA> image = ImageReader::decode(file, QRCode::maxImagePixels);
    EXPECT_TRUE(image);
    if (!image) return {};
    return {image->width, image->height, std::move(image->pixels)};
}

QRCode::Image codeOf(const std::string& text) { return load(qrencodePNG(text)); }

QRCode::Image blank(int width, int height, uint8_t grey = 255) {
    QRCode::Image image{width, height, Bytes(static_cast<size_t>(width) * height * 4, grey)};
    return image;
}

void paste(QRCode::Image& canvas, const QRCode::Image& part, int left, int top) {
    for (int y = 0; y < part.height; ++y)
        std::copy_n(part.rgba.begin() + static_cast<ptrdiff_t>(y) * part.width * 4, part.width * 4,
                    canvas.rgba.begin() + (static_cast<ptrdiff_t>(top + y) * canvas.width + left) * 4);
}

std::vector<std::string> decode(ByteView file) { return QRCode::decode(file); }
const std::vector<std::string> nothing;

struct Sample {
    std::string name;
    Format format;
    Bytes file;
};

// `keyLink`'s code in each format and in the variants that take different paths through its decoder.
const std::vector<Sample>& everyFormat() {
    static const std::vector<Sample> samples = [] {
        const Bytes qrencoded = qrencodePNG(keyLink);
        const QRCode::Image code = load(qrencoded);
        using test::JPEGColours;
        return std::vector<Sample>{
            {"PNG from qrencode", Format::png, qrencoded},
            {"PNG, RGBA", Format::png, test::encodePNG(code)},
            {"PNG, 16-bit grey, interlaced", Format::png,
             test::encodePNG(code, {.grey = true, .sixteenBit = true, .interlaced = true})},
            {"JPEG", Format::jpeg, test::encodeJPEG(code)},
            {"JPEG, progressive", Format::jpeg, test::encodeJPEG(code, {.progressive = true})},
            {"JPEG, grey", Format::jpeg, test::encodeJPEG(code, {.colours = JPEGColours::grey})},
            {"JPEG, CMYK", Format::jpeg, test::encodeJPEG(code, {.colours = JPEGColours::cmyk})},
            {"GIF", Format::gif, test::encodeGIF({code})},
            {"GIF, interlaced", Format::gif, test::encodeGIF({code}, true)},
            {"WebP, lossless", Format::webp, test::encodeWebP(code, true)},
            {"WebP, lossy", Format::webp, test::encodeWebP(code, false)},
            {"WebP, animated", Format::webp, test::encodeAnimatedWebP({code})},
            {"WebP, metadata and unknown chunks around the image", Format::webp,
             test::webpFile({test::vp8xChunk(code.width, code.height, false, false),
                             test::webpChunk("ICCP", Bytes(3, 1)), test::webpChunk("ZZZZ", {}),
                             test::webpImageOf(test::encodeWebP(code, true)), test::webpChunk("EXIF", Bytes(5, 2))})},
            {"WebP, animated, unknown chunks before the frames", Format::webp,
             test::webpFile(
                 {test::vp8xChunk(code.width, code.height, true, false), test::webpChunk("ZZZZ", Bytes(1, 3)),
                  test::animChunk(),
                  test::anmfChunk(code.width, code.height, test::webpImageOf(test::encodeWebP(code, true)))})},
        };
    }();
    return samples;
}

}  // namespace

TEST(QRCode, DecodesAPNGMadeByQrencodeToItsOtpauthLink) {
    for (const std::string text : {
             "otpauth://totp/Acme:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Acme&algorithm=SHA256&digits=8",
             "otpauth://totp/Caf%C3%A9:b%C3%B6b?secret=JBSWY3DPEHPK3PXP",
             "otpauth://totp/Café:böb?secret=JBSWY3DPEHPK3PXP",
         }) {
        auto payloads = decode(qrencodePNG(text));
        ASSERT_EQ(payloads, std::vector<std::string>{text});
        EXPECT_TRUE(TOTP::parse(payloads.front())) << text;
    }
}

TEST(QRCode, ReadsTheCodeInEveryFormatAndVariant) {
    for (const Sample& sample : everyFormat()) {
        SCOPED_TRACE(sample.name);
        EXPECT_EQ(ImageReader::formatOf(sample.file), sample.format);
        EXPECT_EQ(decode(sample.file), std::vector<std::string>{keyLink});
    }
}

TEST(QRCode, ReadsOnlyAnAnimationsFirstFrame) {
    const std::string second = "otpauth://totp/Two:b?secret=GEZDGNBVGY3TQOJQ";
    // The second code is shorter: drawn on a white frame of the first one's size.
    const QRCode::Image first = codeOf(keyLink);
    QRCode::Image secondFrame = blank(first.width, first.height);
    const QRCode::Image secondCode = codeOf(second);
    ASSERT_LE(secondCode.width, first.width);
    paste(secondFrame, secondCode, (first.width - secondCode.width) / 2, (first.height - secondCode.height) / 2);
    const std::vector<QRCode::Image> frames{first, secondFrame};
    ASSERT_EQ(decode(test::encodeGIF({frames[1]})), std::vector<std::string>{second});
    for (const Bytes& file : {test::encodeGIF(frames), test::encodeAnimatedWebP(frames)})
        EXPECT_EQ(decode(file), std::vector<std::string>{keyLink}) << toString(ByteView(file).first(4));
}

TEST(QRCode, FindsEveryCodeInOneImage) {
    const std::string first = "otpauth://totp/One:a?secret=JBSWY3DPEHPK3PXP";
    const std::string second = "otpauth://totp/Two:b?secret=GEZDGNBVGY3TQOJQ";
    auto left = codeOf(first);
    auto right = codeOf(second);
    auto canvas = blank(left.width + right.width + 40, std::max(left.height, right.height) + 40);
    paste(canvas, left, 10, 20);
    paste(canvas, right, left.width + 30, 20);

    auto payloads = decode(test::encodePNG(canvas));
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (std::vector<std::string>{first, second}));
}

TEST(QRCode, ReadsACodeOnATransparentBackground) {
    auto image = codeOf(keyLink);
    // Light modules become fully transparent black, as in a cut-out screenshot.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i] > 128) std::fill_n(image.rgba.begin() + static_cast<ptrdiff_t>(i), 4, 0);
    EXPECT_EQ(QRCode::decode(image), std::vector<std::string>{keyLink});
    EXPECT_EQ(decode(test::encodePNG(image)), std::vector<std::string>{keyLink});
    for (bool lossless : {true, false})  // a lossy file keeps its alpha in a chunk of its own
        EXPECT_EQ(decode(test::encodeWebP(image, lossless)), std::vector<std::string>{keyLink}) << lossless;
}

TEST(QRCode, GivesNothingForImagesWithoutCodesAndForOtherFormats) {
    Bytes noise(64 * 64 * 4);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // The code as a binary PGM and as a BMP: formats the reader does not read.
    const QRCode::Image code = codeOf(keyLink);
    Bytes pgm = toBytes("P5 " + std::to_string(code.width) + " " + std::to_string(code.height) + " 255\n");
    for (size_t i = 0; i < code.rgba.size(); i += 4) pgm.push_back(code.rgba[i]);
    Bytes bmp = toBytes("BM");
    for (uint32_t field : {0u, 0u, 54u, 40u, uint32_t(code.width), uint32_t(code.height)})
        for (int shift = 0; shift < 32; shift += 8) bmp.push_back(static_cast<uint8_t>(field >> shift));
    bmp.insert(bmp.end(), {1, 0, 32, 0});
    bmp.resize(54);
    for (int y = code.height - 1; y >= 0; --y)
        for (int x = 0; x < code.width; ++x) {
            const uint8_t* pixel = code.rgba.data() + (static_cast<size_t>(y) * code.width + x) * 4;
            bmp.insert(bmp.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }

    for (const Bytes& bytes :
         {Bytes{}, toBytes("not an image"), test::encodePNG(blank(200, 120)),
          test::encodePNG(QRCode::Image{64, 64, noise}), pgm, bmp, toBytes("P5 20000 20000 255\n")})
        EXPECT_EQ(decode(bytes), nothing) << toString(ByteView(bytes).first(std::min<size_t>(bytes.size(), 4)));

    auto image = code;
    image.height += 1;  // size and pixel buffer disagree
    EXPECT_EQ(QRCode::decode(image), nothing);
    EXPECT_EQ(QRCode::decode(QRCode::Image{}), nothing);
}

// A file cut anywhere gives its code (when only what follows the pixels is missing) or nothing: never made-up rows,
// and never a fault. Cut in half, nothing is left to read.
TEST(QRCode, GivesTheCodeOrNothingForAFileCutShort) {
    for (const Sample& sample : everyFormat()) {
        SCOPED_TRACE(sample.name);
        const ByteView file = sample.file;
        EXPECT_EQ(decode(file.first(file.size() / 2)), nothing);
        const size_t step = std::max<size_t>(1, file.size() / 97);
        for (size_t length = 0; length < file.size(); length += step) {
            const std::vector<std::string> payloads = decode(file.first(length));
            EXPECT_TRUE(payloads.empty() || payloads == std::vector<std::string>{keyLink}) << length;
        }
    }
}

// Five fill bytes, then a JPEG's start and one Huffman table whose 16 counts are all 255 (4,080 codes, where a
// table holds at most 256), its symbols running to the end of the file.
Bytes huffmanTableOfTooManyCodes(bool fillFirst) {
    Bytes file = fillFirst ? Bytes(5, 0xFF) : Bytes{};
    file.insert(file.end(), {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x34, 0x00});
    file.insert(file.end(), 16, 0xFF);
    file.insert(file.end(), 33, 0x00);
    return file;
}

TEST(QRCode, GivesNothingForAJPEGWithAHuffmanTableOfMoreThan256Codes) {
    const Bytes withFill = huffmanTableOfTooManyCodes(true);
    ASSERT_EQ(withFill.size(), 61u);
    EXPECT_FALSE(ImageReader::formatOf(withFill)) << "a JPEG starts with its start marker";
    EXPECT_EQ(decode(withFill), nothing);
    const Bytes atStart = huffmanTableOfTooManyCodes(false);
    EXPECT_EQ(ImageReader::formatOf(atStart), Format::jpeg);
    EXPECT_FALSE(ImageReader::decode(atStart, QRCode::maxImagePixels));
    EXPECT_EQ(decode(atStart), nothing);
}

// libjpeg's own handler ends the process on an error: the reader's gives nothing, and the next file reads.
TEST(QRCode, GivesNothingWhereLibjpegReportsAnErrorAndGoesOn) {
    const Bytes good = test::encodeJPEG(codeOf(keyLink));
    auto replaced = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes file = good;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<ptrdiff_t>(at));
        return file;
    };
    auto markerAt = [&](uint8_t marker) {
        for (size_t at = 2; at + 1 < good.size(); ++at)
            if (good[at] == 0xFF && good[at + 1] == marker) return at;
        ADD_FAILURE() << "no marker " << int(marker);
        return size_t{0};
    };
    const size_t frame = markerAt(0xC0);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"Huffman table of too many codes", huffmanTableOfTooManyCodes(false)},
        {"frame of 0 rows", replaced(frame + 5, {0, 0})},
        {"frame of 9 bits a sample", replaced(frame + 4, {9})},
        {"scan before the frame", replaced(frame + 1, {0xDA})},
        {"sampling factor 0", replaced(frame + 11, {0x00})},
        {"scan of an unknown component", replaced(markerAt(0xDA) + 5, {0x63})},
        {"arithmetic-coded lossless frame", replaced(frame + 1, {0xCB})},
        {"nothing after the start", Bytes{0xFF, 0xD8, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ImageReader::formatOf(c.file), Format::jpeg);
        EXPECT_FALSE(ImageReader::decode(c.file, QRCode::maxImagePixels));
        EXPECT_EQ(decode(good), std::vector<std::string>{keyLink});
    }
}

// Each scan of a progressive JPEG passes over the whole image: a file repeating one scan many times is refused once
// the count passes what encoders write, while a few repeats (a broken progression libjpeg reads through) still read.
TEST(QRCode, GivesNothingForAProgressiveJPEGOfTooManyScans) {
    const Bytes progressive = test::encodeJPEG(codeOf(keyLink), {.progressive = true});
    size_t lastScan = 0;
    for (size_t at = 2; at + 1 < progressive.size(); ++at)
        if (progressive[at] == 0xFF && progressive[at + 1] == 0xDA) lastScan = at;
    ASSERT_GT(lastScan, 0u);
    const size_t end = progressive.size() - 2;  // the end marker
    auto repeatingLastScan = [&](int times) {
        Bytes file(progressive.begin(), progressive.begin() + static_cast<ptrdiff_t>(end));
        for (int i = 0; i < times; ++i)
            file.insert(file.end(), progressive.begin() + static_cast<ptrdiff_t>(lastScan),
                        progressive.begin() + static_cast<ptrdiff_t>(end));
        file.insert(file.end(), {0xFF, 0xD9});
        return file;
    };
    EXPECT_EQ(decode(repeatingLastScan(10)), std::vector<std::string>{keyLink});
    EXPECT_EQ(decode(repeatingLastScan(600)), nothing);
}

// Sizes are checked as the header declares them, before a pixel is decoded: past maxImagePixels (60,000 by 60,000
// where the format allows it, 16,384 by 16,384 for WebP's bitstream), and past what the file's bytes could
// describe (5,000 by 5,000 in a file of a few hundred bytes). The memory tests see that nothing is allocated for
// them.
TEST(QRCode, RefusesFilesDeclaringMorePixelsThanAllowedOrThanTheirBytesHold) {
    const QRCode::Image code = load(qrencodePNG(keyLink, 2));
    const struct {
        const char* name;
        Bytes file;
        bool bytesBound;  // whether the format bounds the pixels its bytes can describe
    } files[] = {
        {"PNG", test::encodePNG(code), true},
        {"JPEG", test::encodeJPEG(code), true},
        {"progressive JPEG", test::encodeJPEG(code, {.progressive = true}), true},
        {"GIF", test::encodeGIF({code}), true},
        {"WebP", test::encodeWebP(code, true), false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(decode(f.file), std::vector<std::string>{keyLink});
        const uint32_t huge = ImageReader::formatOf(f.file) == Format::webp ? 16'384 : 60'000;
        EXPECT_FALSE(ImageReader::decode(test::withDeclaredSize(f.file, huge, huge), QRCode::maxImagePixels));
        EXPECT_FALSE(ImageReader::decode(test::withDeclaredSize(f.file, 200, 200), 200 * 200 - 1));
        if (f.bytesBound) {
            EXPECT_FALSE(ImageReader::decode(test::withDeclaredSize(f.file, 5'000, 5'000), QRCode::maxImagePixels));
        }
        EXPECT_EQ(decode(test::withDeclaredSize(f.file, 5'000, 5'000)), nothing);
    }
}

TEST(QRCode, ReadsOnManyThreadsAtOnce) {
    const Bytes broken = huffmanTableOfTooManyCodes(false);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (const Sample& sample : everyFormat()) {
                    if (QRCode::decode(sample.file) != std::vector<std::string>{keyLink}) ++failures[t];
                    if (!QRCode::decode(ByteView(sample.file).first(sample.file.size() / 2)).empty()) ++failures[t];
                    if (!QRCode::decode(broken).empty()) ++failures[t];
                }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(QRCode, FindsACodeInAnImageTooLargeToScanWhole) {
    const std::string text = "otpauth://totp/Big:screen?secret=JBSWY3DPEHPK3PXP";
    auto code = load(qrencodePNG(text, 8));
    auto screen = blank(3840, 2160);  // about twice maxScanPixels: scanned at half the size
    ASSERT_GT(static_cast<long long>(screen.width) * screen.height, QRCode::maxScanPixels);
    paste(screen, code, 2900, 1500);
    EXPECT_EQ(QRCode::decode(screen), std::vector<std::string>{text});
}

// Screenshots and photos far larger than is scanned, a small code in a corner: each is shrunk while it is decoded
// (a JPEG in its DCT, PNG rows as they come) and the code reads, the 48-megapixel photo too, though it is more than
// the 2^25 pixels an image was once allowed.
TEST(QRCode, ReadsASmallCodeInALargeScreenshotOrPhoto) {
    const std::string text = "otpauth://totp/Big:screen?secret=JBSWY3DPEHPK3PXP";
    const QRCode::Image code = load(qrencodePNG(text, 10));
    const struct {
        const char* name;
        int width;
        int height;
        bool jpeg;
    } images[] = {
        {"4K screenshot, PNG", 3840, 2160, false},
        {"8K screenshot, PNG", 7680, 4320, false},
        {"8K screenshot, JPEG", 7680, 4320, true},
        {"48-megapixel photo, JPEG", 8000, 6000, true},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        const test::LargeCanvas canvas{image.width, image.height, code, image.width * 3 / 4, image.height * 2 / 3};
        const Bytes file = image.jpeg ? test::encodeLargeJPEG(canvas) : test::encodeLargePNG(canvas);
        const QRCode::Reading reading = QRCode::read(file);
        EXPECT_FALSE(reading.tooLarge);
        ASSERT_EQ(reading.payloads.size(), 1u);
        EXPECT_EQ(toString(reading.payloads.front().view()), text);
    }
}

// Too large by its rows or by its columns, a file says so in every format: past maxImagePixels by one row or
// column's worth (2^28 + 1 pixels for the PNG, which libpng's own limit on a side once refused as broken), past
// libjpeg's longest side, past a row libpng reads, past the pixels a lossless WebP is read up to (2^25).
TEST(QRCode, SaysAFileTooLargeByRowsOrByColumnsIsTooLarge) {
    const QRCode::Image code = load(qrencodePNG(keyLink, 2));
    const Bytes png = test::encodePNG(code), jpeg = test::encodeJPEG(code), gif = test::encodeGIF({code}),
                webp = test::encodeWebP(code, true);
    const struct {
        const char* name;
        const Bytes& file;
        uint32_t width;
        uint32_t height;
    } files[] = {
        {"PNG by rows", png, 17, 15'790'321},
        {"PNG by columns", png, 15'790'321, 17},
        {"PNG of a row longer than libpng reads", png, 2'000'000, 2},
        {"JPEG by rows, past libjpeg's side", jpeg, 4'097, 65'535},
        {"JPEG by columns, past libjpeg's side", jpeg, 65'535, 4'097},
        {"JPEG by rows", jpeg, 4'099, 65'500},
        {"JPEG of one side past libjpeg's", jpeg, 65'501, 16},
        {"GIF by rows", gif, 4'097, 65'535},
        {"GIF by columns", gif, 65'535, 4'097},
        {"lossless WebP by rows", webp, 4'097, 8'192},
        {"lossless WebP by columns", webp, 8'192, 4'097},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QRCode::Reading reading = QRCode::read(test::withDeclaredSize(f.file, f.width, f.height));
        EXPECT_TRUE(reading.tooLarge);
        EXPECT_TRUE(reading.payloads.empty());
    }
}

// Data longer than maxFileBytes is too large whatever it holds, and is not looked at: here a readable code followed
// by more bytes than the bound allows.
TEST(QRCode, SaysDataLongerThanTheFileBoundIsTooLarge) {
    const Bytes png = qrencodePNG(keyLink, 2);
    for (size_t length : {QRCode::maxFileBytes, QRCode::maxFileBytes + 1}) {
        SCOPED_TRACE(length);
        Bytes file(length);
        std::copy(png.begin(), png.end(), file.begin());
        const QRCode::Reading reading = QRCode::read(file);
        EXPECT_EQ(reading.tooLarge, length > QRCode::maxFileBytes);
        EXPECT_EQ(reading.payloads.size(), length > QRCode::maxFileBytes ? 0u : 1u);
    }
}

// Every decoder stops once its caller cancels: asked before the first row, each gives nothing, marked cancelled.
TEST(QRCode, EveryDecoderStopsWhenCancelled) {
    std::stop_source cancel;
    cancel.request_stop();
    for (const Sample& sample : everyFormat()) {
        SCOPED_TRACE(sample.name);
        const ImageReader::Decoded decoded =
            ImageReader::read(sample.file, {QRCode::maxImagePixels, QRCode::maxScanPixels}, cancel.get_token());
        EXPECT_TRUE(decoded.cancelled);
        EXPECT_FALSE(decoded.image);
        EXPECT_FALSE(decoded.tooLarge);
        const QRCode::Reading reading = QRCode::read(sample.file, cancel.get_token());
        EXPECT_TRUE(reading.cancelled);
        EXPECT_TRUE(reading.payloads.empty());
    }
}

// A decoder looks at the cancel while it passes over what precedes the image, not only between rows: a file of
// thousands of chunks, segments or extensions that ends before its image is broken, and cancelled when its read was
// cancelled before it started. Whole, each file reads.
TEST(QRCode, EveryDecoderSeesACancelBeforeItReachesTheImage) {
    const QRCode::Image code = codeOf(keyLink);
    const Bytes png = test::encodePNG(code), jpeg = test::encodeJPEG(code), gif = test::encodeGIF({code});
    constexpr size_t thousands = 4096;
    const struct {
        const char* name;
        Bytes file;
        size_t imageBytes;  // what follows the chunks, segments or extensions
    } files[] = {
        {"PNG", test::pngWithChunksBeforeTheImage(png, png.size() + 12 * thousands, "juNk"), png.size() - 8 - 25},
        {"JPEG", test::jpegWithSegmentsBeforeTheFrame(jpeg, jpeg.size() + 4 * thousands, 0xE1), jpeg.size() - 2},
        {"GIF",
         test::gifWithExtensionsBeforeTheImage(gif, gif.size() + 3 * thousands, test::GIFFiller::emptyExtensions),
         gif.size() - 13 - 3 * 256},
    };
    const ImageReader::Limits limits{QRCode::maxImagePixels, QRCode::maxScanPixels};
    std::stop_source cancel;
    cancel.request_stop();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(decode(f.file), std::vector<std::string>{keyLink});
        const ByteView imageless = ByteView(f.file).first(f.file.size() - f.imageBytes);
        const ImageReader::Decoded broken = ImageReader::read(imageless, limits);
        EXPECT_FALSE(broken.image);
        EXPECT_FALSE(broken.cancelled);
        EXPECT_FALSE(broken.tooLarge);
        EXPECT_TRUE(ImageReader::read(imageless, limits, cancel.get_token()).cancelled);
    }
}

// A file declaring more pixels than can be read is refused as too large before anything is decoded, in every
// format; one declaring fewer, but more than its bytes could hold, is only broken.
TEST(QRCode, SaysAFileDeclaringMoreThanCanBeReadIsTooLarge) {
    const QRCode::Image code = load(qrencodePNG(keyLink, 2));
    const struct {
        const char* name;
        Bytes file;
        uint32_t huge;
    } files[] = {
        {"PNG", test::encodePNG(code), 20'000},
        {"interlaced PNG", test::encodePNG(code, {.interlaced = true}), 60'000},
        {"JPEG", test::encodeJPEG(code), 20'000},
        {"GIF", test::encodeGIF({code}), 20'000},
        {"lossless WebP", test::encodeWebP(code, true), 16'384},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QRCode::Reading huge = QRCode::read(test::withDeclaredSize(f.file, f.huge, f.huge));
        EXPECT_TRUE(huge.tooLarge);
        EXPECT_TRUE(huge.payloads.empty());
        const QRCode::Reading forged = QRCode::read(test::withDeclaredSize(f.file, 3'000, 3'000));
        EXPECT_FALSE(forged.tooLarge);
        EXPECT_TRUE(forged.payloads.empty());
    }
}

// A photo stored turned or mirrored, with the Exif orientation that puts it right (in either byte order), reads as
// a viewer shows it.
TEST(QRCode, TurnsAJPEGUprightByItsExifOrientation) {
    using ExifOrientation::Orientation;
    const QRCode::Image upright = codeOf(keyLink);
    // How the camera stored the image for each orientation: turned the other way.
    const std::pair<Orientation, Orientation> stored[] = {
        {Orientation::upright, Orientation::upright},
        {Orientation::mirrored, Orientation::mirrored},
        {Orientation::upsideDown, Orientation::upsideDown},
        {Orientation::mirroredUpsideDown, Orientation::mirroredUpsideDown},
        {Orientation::transposed, Orientation::transposed},
        {Orientation::turnedClockwise, Orientation::turnedAnticlockwise},
        {Orientation::transverse, Orientation::transverse},
        {Orientation::turnedAnticlockwise, Orientation::turnedClockwise},
    };
    for (const auto& [orientation, inverse] : stored) {
        const auto value = static_cast<uint16_t>(orientation);
        SCOPED_TRACE(value);
        ImageReader::RGBA pixels{upright.width, upright.height, upright.rgba};
        ExifOrientation::makeUpright(pixels, inverse);
        const QRCode::Image turned{pixels.width, pixels.height, pixels.pixels};
        // A mirrored code does not read as it is stored: the orientation is what makes it readable.
        const bool mirrors = orientation == Orientation::mirrored || orientation == Orientation::mirroredUpsideDown ||
                             orientation == Orientation::transposed || orientation == Orientation::transverse;
        if (mirrors) EXPECT_EQ(decode(test::encodeJPEG(turned)), nothing);
        for (bool bigEndian : {false, true}) {
            const Bytes file = test::encodeJPEG(turned, {.app1 = test::exifOrientation(value, bigEndian)});
            EXPECT_EQ(decode(file), std::vector<std::string>{keyLink});
            const std::optional<ImageReader::RGBA> read = ImageReader::decode(file, QRCode::maxImagePixels);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->width, upright.width);
        }
    }
}

// The first Exif orientation among a JPEG's APP1 segments turns it upright, however many segments of nothing or of
// other data come before it, and whatever a later one says.
TEST(QRCode, TurnsAJPEGUprightByItsFirstExifOrientationAmongManySegments) {
    const QRCode::Image upright = codeOf(keyLink);
    ImageReader::RGBA pixels{upright.width, upright.height, upright.rgba};
    ExifOrientation::makeUpright(pixels, ExifOrientation::Orientation::mirrored);
    const QRCode::Image mirrored{pixels.width, pixels.height, pixels.pixels};
    // Its own segment, after the others, says it is upright: read so, the mirrored code does not read.
    const Bytes saysUpright = test::encodeJPEG(mirrored, {.app1 = test::exifOrientation(1)});
    ASSERT_EQ(decode(saysUpright), nothing);
    const Bytes saysMirrored = test::exifOrientation(2);
    Bytes file = test::jpegWithSegmentsBeforeTheFrame(saysUpright, saysUpright.size() + 4 + saysMirrored.size(), 0xE1,
                                                      saysMirrored);
    EXPECT_EQ(decode(file), std::vector<std::string>{keyLink});
    const Bytes otherData = toBytes(std::string_view("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
    file = test::jpegWithSegmentsBeforeTheFrame(file, file.size() + 4 * 4096, 0xE1);
    file = test::jpegWithSegmentsBeforeTheFrame(file, file.size() + (4 + otherData.size()) * 100, 0xE1, otherData);
    EXPECT_EQ(decode(file), std::vector<std::string>{keyLink});
}
