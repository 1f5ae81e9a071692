#pragma once
// Image files made from pixels with the encoders of the same libraries the reader decodes with (libpng,
// libjpeg-turbo, giflib, libwebp), in the variants that take different paths through a decoder. For the tests and
// the fuzz targets' seeds; they throw std::runtime_error when an encoder fails.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Auth/QRCode.h"
#include "Bytes.h"

namespace drovane::test {

struct PNGOptions {
    bool grey = false;        // one grey channel (the mean of red, green and blue), else RGBA
    bool sixteenBit = false;  // 16 bits a channel
    bool interlaced = false;  // Adam7
};
Bytes encodePNG(const QRCode::Image& image, PNGOptions options = {});

enum class JPEGColours { colour, grey, cmyk };  // CMYK is written inverted, with Adobe's marker
struct JPEGOptions {
    JPEGColours colours = JPEGColours::colour;
    bool progressive = false;
    int quality = 95;
};
Bytes encodeJPEG(const QRCode::Image& image, JPEGOptions options = {});

// Frames of one size in grey (256 levels, alpha dropped), one after another.
Bytes encodeGIF(const std::vector<QRCode::Image>& frames, bool interlaced = false);

Bytes encodeWebP(const QRCode::Image& image, bool lossless);
// An animation of frames of one size, lossless.
Bytes encodeAnimatedWebP(const std::vector<QRCode::Image>& frames);

// One PNG chunk: its length, type, data and CRC.
Bytes pngChunk(std::string_view type, ByteView data);

// A file written by the encoders above with another width and height in its header (a PNG's IHDR with its CRC, a
// JPEG's frame header, a GIF's screen and first frame, a lossless WebP's bitstream header), its other bytes as they
// were: a forged size.
Bytes withDeclaredSize(ByteView file, uint32_t width, uint32_t height);

}  // namespace drovane::test
