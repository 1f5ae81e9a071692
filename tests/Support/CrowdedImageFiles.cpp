/*
 * Builds each crowded file by checking the format's opening bytes and finding the offset just
 * before the image data. It then builds one repeated unit (a PNG chunk, a JPEG segment, or a GIF
 * comment extension or one-byte sub-block) and passes it to withFilling. withFilling copies the
 * file and splices in as many whole units as fit in `bytes` at that offset. For tiny GIF blocks,
 * the extension's introduction is inserted first, so the units become its sub-blocks and the
 * closing byte becomes its terminator.
 */
#include "Support/CrowdedImageFiles.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Support/ImageFiles.h"

namespace drovane::test {

namespace {

// `file` with as many copies of `unit` as fit in `bytes` put at `at`, and `closing` after them.
Bytes withFilling(ByteView file, size_t at, ByteView unit, size_t bytes, ByteView closing = {}) {
    if (at > file.size() || file.size() + closing.size() > bytes)
        throw std::invalid_argument("the file would be longer than asked");
    // Rounded down to whole units, so the result may fall short of `bytes`. For example, a
    // 100-byte file, bytes 1000, a 1-byte closing and 3-byte units give (1000-100-1)/3*3 = 897
    // bytes of filling and a 998-byte file.
    const size_t filling = (bytes - file.size() - closing.size()) / unit.size() * unit.size();
    Bytes crowded(file.size() + filling + closing.size());
    // The order of the copies is the file up to `at`, then the units, then `closing`, then the
    // rest of the file, so the file's tail ends up after the filling.
    uint8_t* out = std::copy(file.begin(), file.begin() + static_cast<ptrdiff_t>(at), crowded.data());
    for (const uint8_t* end = out + filling; out < end; out += unit.size()) std::memcpy(out, unit.data(), unit.size());
    out = std::copy(closing.begin(), closing.end(), out);
    std::copy(file.begin() + static_cast<ptrdiff_t>(at), file.end(), out);
    return crowded;
}

// Casts each char of `magic` to uint8_t so that bytes above 0x7F, such as the PNG signature's
// first byte, compare equal whether char is signed or not.
bool startsWith(ByteView file, std::string_view magic) {
    return file.size() >= magic.size() && std::equal(magic.begin(), magic.end(), file.begin(),
                                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

Bytes pngWithChunksBeforeTheImage(ByteView png, size_t bytes, std::string_view type, ByteView data) {
    // 8 bytes of signature plus IHDR at 25 bytes (4 of length, 4 of type, 13 of data, 4 of CRC).
    // The type check below looks at offset 12, just past the signature and IHDR's length.
    constexpr size_t afterHeader = 8 + 25;  // the signature and IHDR
    if (!startsWith(png, "\x89PNG\r\n\x1a\n") || png.size() < afterHeader || !startsWith(png.subspan(12), "IHDR"))
        throw std::invalid_argument("not a PNG written here");
    return withFilling(png, afterHeader, pngChunk(type, data), bytes);
}

Bytes jpegWithSegmentsBeforeTheFrame(ByteView jpeg, size_t bytes, uint8_t marker, ByteView data) {
    // The 16-bit length field counts its own 2 bytes, so the data may hold at most 0xFFFD bytes:
    // 0xFFFD + 2 = 0xFFFF.
    if (!startsWith(jpeg, "\xFF\xD8") || data.size() > 0xFFFD) throw std::invalid_argument("not a JPEG written here");
    const size_t length = data.size() + 2;  // counting itself
    // The length is written big-endian; the uint8_t casts keep the high and low bytes.
    Bytes segment{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    segment.insert(segment.end(), data.begin(), data.end());
    return withFilling(jpeg, 2, segment, bytes);
}

Bytes gifWithExtensionsBeforeTheImage(ByteView gif, size_t bytes, GIFFiller filler) {
    if (!startsWith(gif, "GIF8") || gif.size() < 13) throw std::invalid_argument("not a GIF written here");
    // Byte 10 is the screen descriptor's packed field. Its top bit announces a global colour
    // table, and its low 3 bits N give 2^(N+1) entries of 3 bytes each; N = 7 gives 3 << 8 = 768
    // bytes. The 13 is the 6-byte header plus the 7-byte screen descriptor.
    const size_t colours = (gif[10] & 0x80) ? size_t(3) << ((gif[10] & 0x07) + 1) : 0;
    const size_t firstImage = 13 + colours;
    if (gif.size() <= firstImage || gif[firstImage] != ',') throw std::invalid_argument("not a GIF written here");
    constexpr uint8_t extension = 0x21, comment = 0xFE;
    // Each unit is introducer, comment label and a zero-length terminator: a complete, empty
    // extension of 3 bytes.
    if (filler == GIFFiller::emptyExtensions) return withFilling(gif, firstImage, Bytes{extension, comment, 0}, bytes);
    // The extension's introduction goes before the blocks, its terminator after them.
    Bytes opened(gif.begin(), gif.end());
    opened.insert(opened.begin() + static_cast<ptrdiff_t>(firstImage), {extension, comment});
    // Each unit {1, 'x'} is a one-byte sub-block, and the closing 0 ends the extension before the
    // image. The 2 bytes already inserted count against `bytes`.
    return withFilling(opened, firstImage + 2, Bytes{1, 'x'}, bytes, Bytes{0});
}

}  // namespace drovane::test
