#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "Auth/ImageReader.h"
#include "Auth/QRCode.h"
#include "Crypto/TOTP.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

using namespace drovane;

namespace {

// A PNG of the text's QR code as Debian's qrencode draws it.
Bytes qrencodePNG(const test::TempDir& folder, const std::string& text) {
    auto path = folder / "code.png";
    auto result = test::runProgram({"qrencode", "-s", "4", "-o", path.string(), text});
    EXPECT_EQ(result.exitStatus, 0) << "qrencode failed for " << text;
    return test::readBytes(path);
}

QRCode::Image load(ByteView png) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4),
        &stbi_image_free);
    EXPECT_TRUE(pixels);
    if (!pixels) return {};
    return {width, height, Bytes(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 4)};
}

QRCode::Image blank(int width, int height, uint8_t grey = 255) {
    QRCode::Image image{width, height, Bytes(static_cast<size_t>(width) * height * 4, grey)};
    return image;
}

void paste(QRCode::Image& canvas, const QRCode::Image& part, int left, int top) {
    for (int y = 0; y < part.height; ++y)
        std::copy_n(part.rgba.begin() + static_cast<ptrdiff_t>(y) * part.width * 4, part.width * 4,
                    canvas.rgba.begin() + (static_cast<ptrdiff_t>(top + y) * canvas.width + left) * 4);
}

Bytes encodePNG(const QRCode::Image& image) {
    Bytes png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto bytes = static_cast<uint8_t*>(data);
            static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
        },
        &png, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return png;
}

}  // namespace

TEST(QRCode, DecodesAPNGMadeByQrencodeToItsOtpauthLink) {
    test::TempDir folder;
    for (const std::string link : {
             "otpauth://totp/Acme:alice@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Acme&algorithm=SHA256&digits=8",
             "otpauth://totp/Caf%C3%A9:b%C3%B6b?secret=JBSWY3DPEHPK3PXP",
             "otpauth://totp/Café:böb?secret=JBSWY3DPEHPK3PXP",
         }) {
        auto payloads = QRCode::decode(qrencodePNG(folder, link));
        ASSERT_EQ(payloads, std::vector<std::string>{link});
        EXPECT_TRUE(TOTP::parse(payloads.front())) << link;
    }
}

TEST(QRCode, FindsEveryCodeInOneImage) {
    test::TempDir folder;
    const std::string first = "otpauth://totp/One:a?secret=JBSWY3DPEHPK3PXP";
    const std::string second = "otpauth://totp/Two:b?secret=GEZDGNBVGY3TQOJQ";
    auto left = load(qrencodePNG(folder, first));
    auto right = load(qrencodePNG(folder, second));
    auto canvas = blank(left.width + right.width + 40, std::max(left.height, right.height) + 40);
    paste(canvas, left, 10, 20);
    paste(canvas, right, left.width + 30, 20);

    auto payloads = QRCode::decode(encodePNG(canvas));
    std::sort(payloads.begin(), payloads.end());
    EXPECT_EQ(payloads, (std::vector<std::string>{first, second}));
}

TEST(QRCode, ReadsACodeOnATransparentBackground) {
    test::TempDir folder;
    const std::string link = "otpauth://totp/A?secret=JBSWY3DPEHPK3PXP";
    auto image = load(qrencodePNG(folder, link));
    // Light modules become fully transparent black, as in a cut-out screenshot.
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i] > 128) std::fill_n(image.rgba.begin() + static_cast<ptrdiff_t>(i), 4, 0);
    EXPECT_EQ(QRCode::decode(image), std::vector<std::string>{link});
    EXPECT_EQ(QRCode::decode(encodePNG(image)), std::vector<std::string>{link});
}

TEST(QRCode, GivesNothingForImagesWithoutCodesAndForOtherBytes) {
    test::TempDir folder;
    Bytes png = qrencodePNG(folder, "otpauth://totp/A?secret=JBSWY3DPEHPK3PXP");
    Bytes truncated(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2));
    Bytes noise(64 * 64 * 4);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // A header claiming 400 million pixels with no pixels behind it.
    Bytes hugeHeader = toBytes("P5 20000 20000 255\n");

    for (const Bytes& bytes : {Bytes{}, toBytes("not an image"), truncated, encodePNG(blank(200, 120)),
                               encodePNG(QRCode::Image{64, 64, noise}), hugeHeader})
        EXPECT_EQ(QRCode::decode(ByteView(bytes)), std::vector<std::string>{});

    auto image = load(png);
    image.height += 1;  // size and pixel buffer disagree
    EXPECT_EQ(QRCode::decode(image), std::vector<std::string>{});
    EXPECT_EQ(QRCode::decode(QRCode::Image{}), std::vector<std::string>{});
}

// A binary PGM of the image's grey levels, declaring `declaredHeight` rows whatever the pixels hold.
Bytes pgm(const QRCode::Image& image, int declaredHeight) {
    Bytes file = toBytes("P5 " + std::to_string(image.width) + " " + std::to_string(declaredHeight) + " 255\n");
    for (size_t i = 0; i < image.rgba.size(); i += 4) file.push_back(image.rgba[i]);
    return file;
}

TEST(QRCode, RefusesAFileThatDeclaresMorePixelsThanItsBytesHold) {
    test::TempDir folder;
    const std::string link = "otpauth://totp/A?secret=JBSWY3DPEHPK3PXP";
    auto code = load(qrencodePNG(folder, link));
    EXPECT_EQ(QRCode::decode(ByteView(pgm(code, code.height))), std::vector<std::string>{link});
    // The same rows under a header claiming a few more: the reader would make up the missing ones, and the code
    // would still be found above them. Nothing is decoded from a file cut short.
    EXPECT_EQ(QRCode::decode(ByteView(pgm(code, code.height + 4))), std::vector<std::string>{});
}

// The image's grey levels (or its colours) as a binary PNM of 16-bit samples, each level v written as v * 257.
Bytes sixteenBitPNM(const QRCode::Image& image, bool colour) {
    Bytes file = toBytes(std::string(colour ? "P6 " : "P5 ") + std::to_string(image.width) + " " +
                         std::to_string(image.height) + " 65535\n");
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        for (size_t channel = 0; channel < (colour ? 3u : 1u); ++channel)
            file.insert(file.end(), 2, image.rgba[i + channel]);
    return file;
}

// The image reader narrows a 16-bit PNM over twice its buffer (and from the wrong byte): such files give nothing,
// while the same image in 8 bits still reads.
TEST(QRCode, RefusesSixteenBitPNMWhichTheReaderCannotReadWithinItsBuffer) {
    test::TempDir folder;
    const std::string link = "otpauth://totp/Wide?secret=JBSWY3DPEHPK3PXP";
    auto code = load(qrencodePNG(folder, link));
    ASSERT_EQ(QRCode::decode(ByteView(pgm(code, code.height))), std::vector<std::string>{link});
    for (bool colour : {false, true}) {
        const Bytes wide = sixteenBitPNM(code, colour);
        EXPECT_EQ(QRCode::decode(ByteView(wide)), std::vector<std::string>{}) << colour;
        EXPECT_FALSE(ImageReader::decode(ByteView(wide), 64 << 20)) << colour;
    }

    // The smallest file that made the reader read past its buffer: 9 by 8 samples of 16 bits.
    const Bytes smallest = toBytes("P5\n9 8\n2555\n" + std::string(9 * 8 * 2, '\x5a'));
    const auto declared = ImageReader::info(ByteView(smallest));
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bytesPerChannel, 2);
    EXPECT_FALSE(ImageReader::decode(ByteView(smallest), 1 << 20));
    EXPECT_EQ(QRCode::decode(ByteView(smallest)), std::vector<std::string>{});
}

// The image reader adds up a PNM header's digits in an int: a number of ten digits or more is refused before it
// reads the header, with or without comments between the numbers; nine digits are still read.
TEST(QRCode, RefusesPNMHeaderNumbersTooLongForTheReader) {
    for (const std::string header : {"P5 10000002051 5\n", "P6\n# wide\n3 99999999999\n255\n", "P5 3 3 2147483648\n"}) {
        const Bytes file = toBytes(header + std::string(64, '\x5a'));
        EXPECT_FALSE(ImageReader::info(ByteView(file))) << header;
        EXPECT_FALSE(ImageReader::decode(ByteView(file), 1 << 20)) << header;
    }
    const Bytes nineDigits = toBytes("P5 000000003 3 255\n" + std::string(9, '\x5a'));
    const auto declared = ImageReader::info(ByteView(nineDigits));
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->width, 3);
}

// The image reader fills a Huffman table's code lengths into room for 256 without counting: a JPEG whose table
// declares more is refused before the reader sees it, from its header and from a table after the first scan.
TEST(QRCode, RefusesJPEGHuffmanTablesOfMoreThan256Codes) {
    const Bytes soi = {0xFF, 0xD8};
    const Bytes tooMany = {0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes inHeader = soi;
    inHeader.insert(inHeader.end(), tooMany.begin(), tooMany.end());
    // A scan header, entropy-coded bytes with a stuffed zero and a restart marker, then the table.
    Bytes afterScan = soi;
    for (uint8_t byte : {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0})
        afterScan.push_back(byte);
    afterScan.insert(afterScan.end(), tooMany.begin(), tooMany.end());
    for (const Bytes& file : {inHeader, afterScan}) {
        EXPECT_FALSE(ImageReader::info(ByteView(file)));
        EXPECT_FALSE(ImageReader::decode(ByteView(file), 1 << 20));
        EXPECT_EQ(QRCode::decode(ByteView(file)), std::vector<std::string>{});
    }
    // A table of exactly 256 codes is the reader's to judge: a real JPEG still reads.
    test::TempDir folder;
    const std::string link = "otpauth://totp/Photo?secret=JBSWY3DPEHPK3PXP";
    auto code = load(qrencodePNG(folder, link));
    Bytes jpeg;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto bytes = static_cast<uint8_t*>(data);
            static_cast<Bytes*>(context)->insert(static_cast<Bytes*>(context)->end(), bytes, bytes + size);
        },
        &jpeg, code.width, code.height, 4, code.rgba.data(), 100);
    EXPECT_EQ(QRCode::decode(ByteView(jpeg)), std::vector<std::string>{link});
}

TEST(QRCode, RefusesTinyFilesDeclaringHugeImagesInEveryFormat) {
    auto bigEndian = [](uint32_t value) {
        return Bytes{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    };
    auto littleEndian16 = [](uint16_t value) { return Bytes{uint8_t(value), uint8_t(value >> 8)}; };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // PNG: a 10,000 by 10,000 grey header, then a data chunk whose length runs far past the end of the file.
    Bytes png =
        join({toBytes("\x89PNG\r\n\x1a\n"), bigEndian(13), toBytes("IHDR"), bigEndian(10'000), bigEndian(10'000),
              Bytes{8, 0, 0, 0, 0}, bigEndian(0), bigEndian(0x3FFFFFFF), toBytes("IDATx\x9c")});
    // BMP: a 10,000 by 10,000 header at 24 bits a pixel with no pixels behind it.
    Bytes bmp = join({toBytes("BM"), Bytes(8, 0), Bytes{54, 0, 0, 0, 40, 0, 0, 0}, Bytes{0x10, 0x27, 0, 0},
                      Bytes{0x10, 0x27, 0, 0}, Bytes{1, 0, 24, 0}, Bytes(24, 0)});
    // GIF: a 10,000 by 10,000 screen with a frame of one pixel.
    Bytes gif = join({toBytes("GIF89a"), littleEndian16(10'000), littleEndian16(10'000), Bytes{0x80, 0, 0}, Bytes(6, 0),
                      toBytes(","), Bytes(4, 0), littleEndian16(1), littleEndian16(1), Bytes{0, 2, 2, 0x44, 1, 0},
                      toBytes(";")});
    // JPEG: a baseline frame header of 10,000 by 10,000 pixels and nothing after it.
    Bytes jpeg = join({Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8}, Bytes{0x27, 0x10, 0x27, 0x10}, Bytes{1, 1, 0x11, 0}});
    for (const Bytes& bytes : {toBytes("P5 10000 10000 255\n"), toBytes("P6 10000 10000 255\n"), png, bmp, gif, jpeg})
        EXPECT_EQ(QRCode::decode(ByteView(bytes)), std::vector<std::string>{}) << toString(ByteView(bytes).first(4));
}

TEST(QRCode, FindsACodeInAnImageTooLargeToScanWhole) {
    test::TempDir folder;
    const std::string link = "otpauth://totp/Big:screen?secret=JBSWY3DPEHPK3PXP";
    auto path = folder / "code.png";
    ASSERT_EQ(test::runProgram({"qrencode", "-s", "8", "-o", path.string(), link}).exitStatus, 0);
    auto code = load(test::readBytes(path));
    auto screen = blank(3840, 2160);  // about twice maxScanPixels: scanned at half the size
    ASSERT_GT(static_cast<long long>(screen.width) * screen.height, QRCode::maxScanPixels);
    paste(screen, code, 2900, 1500);
    EXPECT_EQ(QRCode::decode(screen), std::vector<std::string>{link});
}
