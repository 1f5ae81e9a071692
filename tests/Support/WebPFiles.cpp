#include "Support/WebPFiles.h"

#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "Support/WebPChunks.h"

namespace drovane::test {

namespace {

// A lossless stream's bits, least significant first, as VP8L reads them.
class BitWriter {
  public:
    void put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1) bytes_.back() |= uint8_t(1 << (bits_ % 8));
            ++bits_;
        }
    }
    // A code of eight bits, which the stream stores from its most significant bit.
    void putCode(uint8_t code) {
        for (int i = 7; i >= 0; --i) put((code >> i) & 1, 1);
    }
    // A Huffman code of one symbol, in the short form: it takes no bits a pixel.
    void putOneSymbolCode(uint8_t symbol) {
        put(1, 1);  // the short form
        put(0, 1);  // one symbol
        put(symbol > 1, 1);
        put(symbol, symbol > 1 ? 8 : 1);
    }
    // A Huffman code of the first 256 symbols, each of eight bits, in the long form: the code-length code has the one
    // length 8, and the lengths end after 256 symbols.
    void putEightBitCode() {
        put(0, 1);       // the long form
        put(12 - 4, 4);  // lengths of the code-length code up to the one for 8, the twelfth in the stored order
        for (int i = 0; i < 12; ++i) put(i == 11 ? 1 : 0, 3);
        put(1, 1);  // the number of lengths given
        put(3, 3);  // in 2 + 2 * 3 bits
        put(256 - 2, 8);
    }
    Bytes take() { return std::move(bytes_); }

  private:
    Bytes bytes_;
    size_t bits_ = 0;
};

// A lossless image of one transparent pixel: five codes of one symbol each, all of them 0.
Bytes transparentPixel() {
    BitWriter bits;
    bits.put(0x2f, 8);
    bits.put(0, 14);  // one pixel wide
    bits.put(0, 14);  // and high
    bits.put(1, 1);   // with alpha
    bits.put(0, 3);   // version 0
    bits.put(0, 1);   // no transform
    bits.put(0, 1);   // no colour cache
    bits.put(0, 1);   // no code groups
    for (int code = 0; code < 5; ++code) bits.putOneSymbolCode(0);
    return webpChunk("VP8L", bits.take());
}

struct StillImage {
    Bytes chunks;  // its ALPH and VP8 chunks, or its VP8L chunk
    int width = 0;
    int height = 0;
    bool alpha = false;
};

StillImage stillImageOf(ByteView file) {
    StillImage image{webpImageOf(file)};
    if (!WebPGetInfo(file.data(), file.size(), &image.width, &image.height))
        throw std::runtime_error("libwebp cannot read the image");
    image.alpha = image.chunks.size() >= 4 && std::equal(image.chunks.begin(), image.chunks.begin() + 4, "ALPH");
    return image;
}

// `count` copies of `chunk`, one after another.
Bytes repeated(ByteView chunk, size_t count) {
    Bytes copies(chunk.size() * count);
    for (size_t at = 0; at < copies.size(); at += chunk.size()) std::copy(chunk.begin(), chunk.end(), &copies[at]);
    return copies;
}

size_t countFilling(size_t bytes, size_t taken, size_t each) {
    if (taken > bytes) throw std::invalid_argument("the file would be longer than asked");
    return (bytes - taken) / each;
}

}  // namespace

Bytes keptImage(const std::string& name) {
    const std::string path = std::string(DROVANE_TEST_SOURCE_DIR) + "/Support/images/" + name + ".gz";
    std::ifstream in(path, std::ios::binary);
    const Bytes packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (packed.empty()) throw std::runtime_error("cannot read " + path);
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib");
    stream.next_in = const_cast<uint8_t*>(packed.data());
    stream.avail_in = uInt(packed.size());
    Bytes file;
    int status = Z_OK;
    while (status == Z_OK) {
        uint8_t piece[1 << 16];
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        file.insert(file.end(), piece, piece + (sizeof piece - stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error(path + " is not a whole gzip file");
    return file;
}

Bytes losslessWebPWithCodeGroups(int side, int groups, int cacheBits) {
    const int blocks = (side + 3) / 4;
    if (groups < 1 || groups > 65536 || groups > blocks * blocks) throw std::invalid_argument("groups");
    BitWriter bits;
    bits.put(0x2f, 8);
    bits.put(uint32_t(side - 1), 14);
    bits.put(uint32_t(side - 1), 14);
    bits.put(0, 1);  // no alpha
    bits.put(0, 3);  // version 0
    bits.put(0, 1);  // no transform
    bits.put(cacheBits > 0, 1);
    if (cacheBits > 0) bits.put(uint32_t(cacheBits), 4);
    bits.put(1, 1);  // code groups
    bits.put(0, 3);  // one entry per 4 by 4 block
    // The group image: each entry's group number in its green (low) and red (high) bytes, written with codes of
    // eight bits for green and red and of one symbol for the rest.
    bits.put(0, 1);  // no colour cache
    bits.putEightBitCode();
    bits.putEightBitCode();
    for (int code = 0; code < 3; ++code) bits.putOneSymbolCode(0);
    for (int entry = 0; entry < blocks * blocks; ++entry) {
        const int group = entry % groups;
        bits.putCode(uint8_t(group & 0xff));
        bits.putCode(uint8_t(group >> 8));
    }
    // Each group's five codes: every pixel transparent black, at no bits a pixel.
    for (int group = 0; group < groups; ++group)
        for (int code = 0; code < 5; ++code) bits.putOneSymbolCode(0);
    return webpFile({webpChunk("VP8L", bits.take())});
}

Bytes withPlainLosslessAlpha(ByteView file) {
    BitWriter bits;
    bits.put(0, 1);              // no transform
    bits.put(0, 1);              // no colour cache
    bits.put(0, 1);              // no code groups
    bits.putOneSymbolCode(255);  // green: the alpha
    for (int code = 0; code < 4; ++code) bits.putOneSymbolCode(0);
    Bytes alpha{1};  // coded losslessly, without filter or pre-processing
    const Bytes stream = bits.take();
    alpha.insert(alpha.end(), stream.begin(), stream.end());

    std::vector<Bytes> chunks;
    bool replaced = false;
    for (Bytes& chunk : webpChunksOf(file)) {
        if (std::equal(chunk.begin(), chunk.begin() + 4, "ALPH")) {
            chunk = webpChunk("ALPH", alpha);
            replaced = true;
        }
        chunks.push_back(std::move(chunk));
    }
    if (!replaced) throw std::runtime_error("the file has no alpha chunk");
    return webpFile(chunks);
}

Bytes withEmptyChunks(ByteView still, size_t bytes, FillerPlace place) {
    const StillImage image = stillImageOf(still);
    const Bytes extended = vp8xChunk(image.width, image.height, false, image.alpha);
    const Bytes empty = webpChunk("JUNK", {});
    const Bytes filler = repeated(empty, countFilling(bytes, 12 + extended.size() + image.chunks.size(), empty.size()));
    return place == FillerPlace::afterTheImage ? webpFile({extended, image.chunks, filler})
                                               : webpFile({extended, filler, image.chunks});
}

Bytes asFirstOfManyFrames(ByteView still, size_t bytes) {
    const StillImage image = stillImageOf(still);
    const std::vector<Bytes> head{vp8xChunk(image.width, image.height, true, true), animChunk(),
                                  anmfChunk(image.width, image.height, image.chunks)};
    size_t taken = 12;
    for (const Bytes& chunk : head) taken += chunk.size();
    const Bytes pixel = anmfChunk(1, 1, transparentPixel());
    std::vector<Bytes> chunks = head;
    chunks.push_back(repeated(pixel, countFilling(bytes, taken, pixel.size())));
    return webpFile(chunks);
}

}  // namespace drovane::test
