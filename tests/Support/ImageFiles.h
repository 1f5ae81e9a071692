#pragma once
// Image files made from pixels with the encoders of the same libraries the reader decodes with (libpng,
// libjpeg-turbo, giflib, libwebp), in the variants that take different paths through a decoder. For the tests and
// the fuzz targets' seeds; they throw std::runtime_error when an encoder fails.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Auth/QRCode.h"
#include "Bytes.h"

namespace drovane::test {

// An image's rows for the writers below: puts row `y` (top to bottom, each asked for once per pass of an interlaced
// image) into `rgba`, 4 bytes a pixel. A large image need never be held whole.
using RowSource = std::function<void(int y, uint8_t* rgba)>;
// The rows of an image held whole.
RowSource rowsOf(const QRCode::Image& image);

struct PNGOptions {
    bool grey = false;        // one grey channel (the mean of red, green and blue), else RGBA
    bool sixteenBit = false;  // 16 bits a channel
    bool interlaced = false;  // Adam7
    int compression = -1;     // zlib's level, 1 the fastest; -1 libpng's default
};
Bytes encodePNG(int width, int height, const RowSource& rows, PNGOptions options = {});
Bytes encodePNG(const QRCode::Image& image, PNGOptions options = {});

enum class JPEGColours { colour, grey, cmyk };  // CMYK is written inverted, with Adobe's marker
struct JPEGOptions {
    JPEGColours colours = JPEGColours::colour;
    bool progressive = false;
    int quality = 95;
    Bytes app1;  // written as an APP1 segment (Exif) when not empty
};
Bytes encodeJPEG(int width, int height, const RowSource& rows, const JPEGOptions& options = {});
Bytes encodeJPEG(const QRCode::Image& image, const JPEGOptions& options = {});

// An Exif segment's data whose first directory holds only the Orientation tag (1 to 8, or any other value).
Bytes exifOrientation(uint16_t orientation, bool bigEndian = false);

// A large grey image, white but for `code` laid at (left, top), written a row at a time (so that no buffer of its
// size is made): a screenshot or photo of a code. PNG in grey at the fastest compression, JPEG in grey at quality
// 90, unless the options say otherwise.
struct LargeCanvas {
    int width;
    int height;
    const QRCode::Image& code;
    int left;
    int top;
};
RowSource rowsOf(const LargeCanvas& canvas);
Bytes encodeLargePNG(const LargeCanvas& canvas, PNGOptions options = {.grey = true, .compression = 1});
Bytes encodeLargeJPEG(const LargeCanvas& canvas,
                      const JPEGOptions& options = {.colours = JPEGColours::grey, .quality = 90});

// Frames of one size in grey (256 levels, alpha dropped), one after another.
Bytes encodeGIF(int width, int height, const std::vector<RowSource>& frames, bool interlaced = false);
Bytes encodeGIF(const std::vector<QRCode::Image>& frames, bool interlaced = false);

Bytes encodeWebP(const QRCode::Image& image, bool lossless);
// An animation of frames of one size, lossless.
Bytes encodeAnimatedWebP(const std::vector<QRCode::Image>& frames);

// qrencode draws the code of `text` into the PNG file `path`, `scale` pixels a module, in a child process that is
// handed `text` itself: this process makes no copy of it (for the memory tests, whose needle it holds). True when
// qrencode succeeded.
bool drawQRCodeUncopied(const char* text, const std::string& path, int scale);

// What reading an image with these codes' payloads gives.
QRCode::Reading readingOf(const std::vector<std::string>& payloads);

// One PNG chunk: its length, type, data and CRC.
Bytes pngChunk(std::string_view type, ByteView data);

// A file written by the encoders above with another width and height in its header (a PNG's IHDR with its CRC, a
// JPEG's frame header, a GIF's screen and first frame, a lossless WebP's bitstream header), its other bytes as they
// were: a forged size.
Bytes withDeclaredSize(ByteView file, uint32_t width, uint32_t height);

}  // namespace drovane::test
