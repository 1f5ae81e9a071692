/*
 * Builds WebP files chunk by chunk and splits them back into their chunks. webpChunk frames one
 * chunk as a four-character type, a little-endian size and the data, and webpFile puts whole
 * chunks after the 12-byte RIFF header. webpChunksOf walks the chunks of a file from byte 12, and
 * webpImageOf keeps only its image chunks. The VP8X, ANIM and ANMF builders fill their fields with
 * appendLittleEndian and frame the result with webpChunk.
 */
#include "Support/WebPChunks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace drovane::test {

namespace {

// Only the low `bytes` bytes are written, least significant first: 0x123456 with 3 bytes gives 56
// 34 12.
void appendLittleEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t littleEndian32(ByteView bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

Bytes webpChunk(std::string_view type, ByteView data) {
    if (type.size() != 4) throw std::invalid_argument("a chunk's type has four characters");
    Bytes out(type.begin(), type.end());
    appendLittleEndian(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    // The size field counts only the data, not this pad: 3 data bytes give a 4 + 4 + 3 + 1 =
    // 12-byte chunk.
    if (data.size() % 2) out.push_back(0);
    return out;
}

Bytes webpFile(const std::vector<Bytes>& chunks) {
    // The RIFF size counts the four bytes "WEBP" and every chunk, but not "RIFF" or the size field
    // itself: one 12-byte chunk gives 16 and a 24-byte file.
    size_t body = 4;
    for (const Bytes& chunk : chunks) body += chunk.size();
    Bytes out = toBytes("RIFF");
    out.reserve(8 + body);
    appendLittleEndian(out, uint32_t(body), 4);
    out.insert(out.end(), {'W', 'E', 'B', 'P'});
    for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::vector<Bytes> webpChunksOf(ByteView file) {
    std::vector<Bytes> chunks;
    // The header's own size field is not checked, and a tail shorter than a chunk header is
    // dropped.
    for (size_t at = 12; at + 8 <= file.size();) {
        const size_t size = littleEndian32(file.subspan(at + 4));
        // The size is compared with what is left rather than added to `at`, so a size near 2^32
        // cannot wrap past the check.
        if (size > file.size() - at - 8) throw std::runtime_error("a chunk runs past the file");
        // A last chunk may lack its pad byte: with 9 bytes left and size 1, `whole` is 9, not 10.
        const size_t whole = std::min(file.size() - at, 8 + size + size % 2);
        chunks.emplace_back(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + whole));
        at += whole;
    }
    return chunks;
}

Bytes webpImageOf(ByteView file) {
    Bytes image;
    for (const Bytes& chunk : webpChunksOf(file)) {
        const std::string type(chunk.begin(), chunk.begin() + 4);
        // ANMF frames hold their image chunks inside them, so an animation yields nothing here and
        // throws.
        if (type == "ALPH" || type == "VP8 " || type == "VP8L") image.insert(image.end(), chunk.begin(), chunk.end());
    }
    if (image.empty()) throw std::runtime_error("the file has no image of its own");
    return image;
}

Bytes vp8xChunk(int width, int height, bool animation, bool alpha) {
    Bytes data;
    appendLittleEndian(data, (animation ? 0x02u : 0u) | (alpha ? 0x10u : 0u), 4);
    // Canvas sizes are stored minus one in 24 bits, so a width of 1 is written as 0.
    appendLittleEndian(data, uint32_t(width - 1), 3);
    appendLittleEndian(data, uint32_t(height - 1), 3);
    return webpChunk("VP8X", data);
}

Bytes animChunk() {
    Bytes data;
    appendLittleEndian(data, 0xffffffff, 4);  // the background, white
    appendLittleEndian(data, 0, 2);           // looped for ever
    return webpChunk("ANIM", data);
}

Bytes anmfChunk(int width, int height, ByteView image) {
    Bytes data;
    appendLittleEndian(data, 0, 3);  // at the left
    appendLittleEndian(data, 0, 3);  // and the top
    appendLittleEndian(data, uint32_t(width - 1), 3);
    appendLittleEndian(data, uint32_t(height - 1), 3);
    appendLittleEndian(data, 100, 3);  // milliseconds
    data.push_back(0);                 // blended, not disposed of
    data.insert(data.end(), image.begin(), image.end());
    return webpChunk("ANMF", data);
}

}  // namespace drovane::test
