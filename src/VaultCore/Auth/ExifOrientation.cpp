/*
 * Finds the Orientation tag in an Exif APP1 segment, and redraws an RGBA image the way it is meant
 * to be seen. read checks the Exif prefix and the TIFF header, then scans the first directory's
 * entries through TIFF, whose bounds-checked reads give nullopt when the data is cut short.
 * makeUpright maps each output pixel back to the stored pixel it shows and copies it into a new
 * buffer, which then replaces the image.
 */
#include "Auth/ExifOrientation.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace drovane::ExifOrientation {

namespace {

constexpr std::string_view exifHeader{"Exif\0\0", 6};
constexpr uint16_t orientationTag = 0x0112;
constexpr uint16_t shortType = 3;
constexpr size_t entryBytes = 12;

// Reads the TIFF structure's integers in its byte order, refusing any read past its end.
struct TIFF {
    ByteView bytes;
    bool bigEndian = false;

    std::optional<uint32_t> number(size_t at, size_t width) const {
        // at is checked first, so bytes.size() - at cannot wrap around. With 10 bytes, number(8,
        // 4) fails while number(8, 2) reads bytes 8 and 9.
        if (at > bytes.size() || width > bytes.size() - at) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            // Little-endian reads from the last byte down, so the bytes 01 02 give 0x0201 in II
            // order and 0x0102 in MM order.
            const uint8_t byte = bytes[at + (bigEndian ? i : width - 1 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }
    std::optional<uint32_t> u16(size_t at) const { return number(at, 2); }
    std::optional<uint32_t> u32(size_t at) const { return number(at, 4); }
};

}  // namespace

std::optional<Orientation> read(ByteView app1) {
    if (app1.size() < exifHeader.size() || std::memcmp(app1.data(), exifHeader.data(), exifHeader.size()) != 0)
        return std::nullopt;
    TIFF tiff{app1.subspan(exifHeader.size())};
    if (tiff.bytes.size() < 8) return std::nullopt;
    if (tiff.bytes[0] == 'M' && tiff.bytes[1] == 'M')
        tiff.bigEndian = true;
    else if (tiff.bytes[0] != 'I' || tiff.bytes[1] != 'I')
        return std::nullopt;
    const auto magic = tiff.u16(2);
    const auto directory = tiff.u32(4);
    if (magic != 42u || !directory) return std::nullopt;
    const auto entries = tiff.u16(*directory);
    if (!entries) return std::nullopt;
    for (uint32_t i = 0; i < *entries; ++i) {
        // Entries follow the directory's two-byte count, so entry i starts at directory + 2 + 12i;
        // a directory at 8 puts entry 1 at 22. The sum is done in size_t.
        const size_t entry = size_t{*directory} + 2 + size_t{i} * entryBytes;
        const auto tag = tiff.u16(entry);
        if (!tag) return std::nullopt;  // the directory runs past the segment
        if (*tag != orientationTag) continue;
        const auto type = tiff.u16(entry + 2);
        const auto count = tiff.u32(entry + 4);
        // The SHORT value sits in the first two bytes of the entry's four-byte value field and is
        // read in the file's byte order.
        const auto value = tiff.u16(entry + 8);
        // A malformed Orientation entry ends the search, without looking for another one.
        if (type != shortType || count != 1u || !value || *value < 1 || *value > 8) return std::nullopt;
        return static_cast<Orientation>(*value);
    }
    return std::nullopt;
}

void makeUpright(ImageReader::RGBA& image, Orientation orientation) {
    if (orientation == Orientation::upright) return;
    const int width = image.width;
    const int height = image.height;
    // Values 5 to 8 each take a quarter turn, so the width and height swap: a 4×2 image becomes
    // 2×4, with the same number of bytes.
    const bool quarterTurn = orientation >= Orientation::transposed;
    ImageReader::RGBA upright{quarterTurn ? height : width, quarterTurn ? width : height, Bytes(image.pixels.size())};
    // For each pixel as seen, the stored pixel it shows.
    auto source = [&](int x, int y) -> std::pair<int, int> {
        switch (orientation) {
            case Orientation::upright:
                break;
            case Orientation::mirrored:
                return {width - 1 - x, y};
            case Orientation::upsideDown:
                return {width - 1 - x, height - 1 - y};
            case Orientation::mirroredUpsideDown:
                return {x, height - 1 - y};
            case Orientation::transposed:
                return {y, x};
            case Orientation::turnedClockwise:
                // Output (0,0) shows the stored pixel (0, height-1): turning clockwise brings the
                // bottom-left corner to the top-left.
                return {y, height - 1 - x};
            case Orientation::transverse:
                return {width - 1 - y, height - 1 - x};
            case Orientation::turnedAnticlockwise:
                return {width - 1 - y, x};
        }
        return {x, y};
    };
    uint8_t* out = upright.pixels.data();
    for (int y = 0; y < upright.height; ++y)
        for (int x = 0; x < upright.width; ++x, out += 4) {
            const auto [sx, sy] = source(x, y);
            // The stored row sy starts sy×width pixels into the source, at four bytes a pixel.
            std::memcpy(out, image.pixels.data() + (static_cast<size_t>(sy) * static_cast<size_t>(width) + sx) * 4, 4);
        }
    image = std::move(upright);
}

}  // namespace drovane::ExifOrientation
