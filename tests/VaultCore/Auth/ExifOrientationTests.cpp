/*
 * Tests ExifOrientation against Exif segments built by test::exifOrientation. It reads the
 * orientation in both byte orders and refuses malformed segments, each made by patching bytes of
 * one good segment at fixed offsets. It also turns a small numbered image for each of the eight
 * orientations. Every malformed case must read as no orientation at all rather than as a wrong
 * value.
 */
#include <gtest/gtest.h>

#include "Auth/ExifOrientation.h"
#include "Support/ImageFiles.h"

using namespace drovane;
using ExifOrientation::Orientation;

namespace {

// The segment with the bytes from `at` on replaced by `bytes`.
Bytes patched(Bytes segment, size_t at, std::initializer_list<uint8_t> bytes) {
    // Grows the segment only when the patch runs past its end: 4 bytes at 24 in a 26-byte segment
    // give 28 bytes; otherwise the size stays.
    segment.resize(std::max(segment.size(), at + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), segment.begin() + static_cast<ptrdiff_t>(at));
    return segment;
}

}  // namespace

TEST(ExifOrientation, ReadsTheOrientationInEitherByteOrder) {
    // Values 1 to 8 are cast straight to Orientation, so the enum's numbering must match the
    // stored values; each value is tried in both byte orders.
    for (uint16_t value = 1; value <= 8; ++value)
        for (bool bigEndian : {false, true})
            EXPECT_EQ(ExifOrientation::read(test::exifOrientation(value, bigEndian)), static_cast<Orientation>(value));
}

// Offsets into the segment: 6 "Exif\0\0", TIFF header at 6 (byte order, 42, first directory's offset at 10),
// the directory at 14 (its count, then the entry: tag 16, type 18, count 20, value 24).
TEST(ExifOrientation, RefusesMalformedOrHostileSegments) {
    const Bytes good = test::exifOrientation(6);
    const struct {
        const char* name;
        Bytes segment;
    } cases[] = {
        {"empty", {}},
        {"no Exif header", patched(good, 0, {'J', 'F', 'I', 'F'})},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"cut in the TIFF header", Bytes(good.begin(), good.begin() + 11)},
        {"cut in the entry", Bytes(good.begin(), good.begin() + 25)},
        {"unknown byte order", patched(good, 6, {'I', 'M'})},
        {"not 42", patched(good, 8, {43, 0})},
        {"directory past the end", patched(good, 10, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"directory at the very end", patched(good, 10, {static_cast<uint8_t>(good.size() - 6), 0, 0, 0})},
        {"more entries than bytes", patched(patched(good, 14, {0xFF, 0xFF}), 16, {0x13, 0x01})},
        {"orientation as a LONG", patched(good, 18, {4, 0})},
        {"two values", patched(good, 20, {2, 0, 0, 0})},
        {"orientation 0", patched(good, 24, {0, 0})},
        {"orientation 9", patched(good, 24, {9, 0})},
        {"no orientation tag", patched(good, 16, {0x13, 0x01})},
    };
    // All cases share one expectation, so the case name goes into the failure message.
    for (const auto& c : cases) EXPECT_EQ(ExifOrientation::read(c.segment), std::nullopt) << c.name;
}

TEST(ExifOrientation, TurnsAndMirrorsPixels) {
    // 3 by 2, each pixel's red channel its number: 0 1 2 / 3 4 5.
    ImageReader::RGBA image{3, 2, {}};
    // Red carries the pixel's index and alpha is 255, four bytes a pixel, so reds reads every
    // fourth byte.
    for (uint8_t i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), {i, 0, 0, 255});
    auto reds = [](const ImageReader::RGBA& turned) {
        std::vector<int> values;
        for (size_t at = 0; at < turned.pixels.size(); at += 4) values.push_back(turned.pixels[at]);
        return values;
    };
    // The last four orientations swap width and height, so 3 by 2 becomes 2 by 3. Turned
    // clockwise, the first row reads 3 then 0: the left column from the bottom up.
    const struct {
        Orientation orientation;
        int width;
        std::vector<int> seen;
    } cases[] = {
        {Orientation::upright, 3, {0, 1, 2, 3, 4, 5}},    {Orientation::mirrored, 3, {2, 1, 0, 5, 4, 3}},
        {Orientation::upsideDown, 3, {5, 4, 3, 2, 1, 0}}, {Orientation::mirroredUpsideDown, 3, {3, 4, 5, 0, 1, 2}},
        {Orientation::transposed, 2, {0, 3, 1, 4, 2, 5}}, {Orientation::turnedClockwise, 2, {3, 0, 4, 1, 5, 2}},
        {Orientation::transverse, 2, {5, 2, 4, 1, 3, 0}}, {Orientation::turnedAnticlockwise, 2, {2, 5, 1, 4, 0, 3}},
    };
    for (const auto& c : cases) {
        // Each case starts from a copy of the upright image, since makeUpright changes the image
        // in place.
        ImageReader::RGBA turned = image;
        ExifOrientation::makeUpright(turned, c.orientation);
        EXPECT_EQ(turned.width, c.width) << static_cast<int>(c.orientation);
        EXPECT_EQ(reds(turned), c.seen) << static_cast<int>(c.orientation);
    }
}
