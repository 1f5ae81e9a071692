/*
 * Encodes test images into whole PNG, JPEG, GIF and WebP files in memory. The PNG, JPEG and GIF
 * writers pull pixels one row at a time from a RowSource into a one-row buffer, so a LargeCanvas
 * image is never held whole; the QRCode::Image overloads wrap the image's rows. libpng's errors
 * unwind by longjmp into writePNG, while PNGWriting, which lives outside that frame, frees
 * libpng's structures. Other helpers run qrencode in a child process, build an Exif orientation
 * segment or a PNG chunk, and rewrite a finished file's header to declare another size.
 */
#include "Support/ImageFiles.h"

#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace drovane::test {

namespace {

// Integer mean of red, green and blue, with alpha ignored: (255, 0, 0) gives 85.
uint8_t grey(const uint8_t* rgba) { return static_cast<uint8_t>((rgba[0] + rgba[1] + rgba[2]) / 3); }

struct PNGWriting {
    Bytes file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PNGWriting() { png_destroy_write_struct(&png, &info); }
};

// libpng's output callback: the io pointer is the Bytes that writePNG registers, so the file grows
// as libpng writes.
void appendPNG(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<Bytes*>(png_get_io_ptr(png));
    file->insert(file->end(), data, data + length);
}

// One row in the channels the file stores: grey or RGBA, in 8 or 16 bits (big-endian, v × 257).
void storedSamples(const uint8_t* rgba, int width, const PNGOptions& options, uint8_t* out) {
    const size_t channels = options.grey ? 1 : 4;
    for (int x = 0; x < width; ++x) {
        const uint8_t* pixel = rgba + static_cast<size_t>(x) * 4;
        for (size_t channel = 0; channel < channels; ++channel) {
            const uint8_t value = options.grey ? grey(pixel) : pixel[channel];
            *out++ = value;
            // 16-bit samples repeat the byte: 128 becomes the bytes 0x80 0x80, which is 32896.
            if (options.sixteenBit) *out++ = value;
        }
    }
}

// libpng jumps back here on an error; nothing with a destructor lives in this frame. `rgba` and `row` hold a row.
bool writePNG(PNGWriting& writing, int width, int height, const RowSource& rows, const PNGOptions& options,
              uint8_t* rgba, uint8_t* row) {
    // setjmp returns nonzero when libpng jumps back after an error; encodePNG turns the false into
    // an exception.
    if (setjmp(png_jmpbuf(writing.png))) return false;
    png_set_write_fn(writing.png, &writing.file, &appendPNG, nullptr);
    if (options.compression >= 0) png_set_compression_level(writing.png, options.compression);
    // The bit depth and colour type must match the layout that storedSamples writes, and the row
    // buffer in encodePNG is sized from the same options.
    png_set_IHDR(writing.png, writing.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 options.sixteenBit ? 16 : 8, options.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writing.png, writing.info);
    // Each pass of an interlaced image takes every row and keeps its own pixels of it.
    const int passes = png_set_interlace_handling(writing.png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            rows(y, rgba);
            storedSamples(rgba, width, options, row);
            png_write_row(writing.png, row);
        }
    png_write_end(writing.png, nullptr);
    return true;
}

}  // namespace

RowSource rowsOf(const QRCode::Image& image) {
    return [&image](int y, uint8_t* rgba) {
        // Row y starts y × width × 4 bytes in: for width 21, row 2 starts at byte 168. The image
        // is captured by reference and must outlive the RowSource.
        const size_t rowBytes = static_cast<size_t>(image.width) * 4;
        std::copy_n(image.rgba.begin() + static_cast<ptrdiff_t>(rowBytes * static_cast<size_t>(y)), rowBytes, rgba);
    };
}

Bytes encodePNG(int width, int height, const RowSource& rows, PNGOptions options) {
    Bytes rgba(static_cast<size_t>(width) * 4);
    // Sized by channels and bit depth: width 100 in grey at 16 bits gives 200 bytes, and RGBA at 8
    // bits gives 400.
    Bytes row(static_cast<size_t>(width) * (options.grey ? 1 : 4) * (options.sixteenBit ? 2 : 1));
    PNGWriting writing;
    writing.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (writing.png) writing.info = png_create_info_struct(writing.png);
    if (!writing.info || !writePNG(writing, width, height, rows, options, rgba.data(), row.data()))
        throw std::runtime_error("libpng could not write the image");
    return std::move(writing.file);
}

Bytes encodePNG(const QRCode::Image& image, PNGOptions options) {
    return encodePNG(image.width, image.height, rowsOf(image), options);
}

Bytes encodeJPEG(int width, int height, const RowSource& rows, const JPEGOptions& options) {
    const int components = options.colours == JPEGColours::grey ? 1 : options.colours == JPEGColours::cmyk ? 4 : 3;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // an encoder given valid settings reports no error
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // in_color_space is set before jpeg_set_defaults, which picks its defaults from it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes markers only after jpeg_start_compress and before the first scanline.
    if (!options.app1.empty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, options.app1.data(), static_cast<unsigned>(options.app1.size()));
    Bytes rgba(static_cast<size_t>(width) * 4);
    Bytes samples(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (info.next_scanline < info.image_height) {
        rows(static_cast<int>(info.next_scanline), rgba.data());
        uint8_t* out = samples.data();
        for (size_t at = 0; at < rgba.size(); at += 4) {
            const uint8_t* pixel = rgba.data() + at;
            if (options.colours == JPEGColours::grey)
                *out++ = grey(pixel);
            else if (options.colours == JPEGColours::colour)
                out = std::copy_n(pixel, 3, out);
            else  // inverted inks of no black: stored cyan, magenta, yellow are red, green, blue; stored black is 255
                out = std::copy_n(pixel, 3, out), *out++ = 255;
        }
        JSAMPROW row = samples.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    // After jpeg_finish_compress, buffer and size describe the whole file in memory that libjpeg
    // allocated; it is copied out and then freed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

Bytes encodeJPEG(const QRCode::Image& image, const JPEGOptions& options) {
    return encodeJPEG(image.width, image.height, rowsOf(image), options);
}

bool drawQRCodeUncopied(const char* text, const std::string& path, int scale) {
    char scaleText[16];
    // The scale goes into a command-line word, while text itself goes as a pointer straight into
    // execlp's arguments.
    std::snprintf(scaleText, sizeof scaleText, "%d", scale);
    const pid_t child = ::fork();
    // execlp searches PATH for qrencode; if it cannot run, the child exits with 127, which reads
    // as failure below.
    if (child == 0) {
        ::execlp("qrencode", "qrencode", "-s", scaleText, "-o", path.c_str(), text, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // True only when fork succeeded, this child was reaped, and it exited normally with status 0.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QRCode::Reading readingOf(const std::vector<std::string>& payloads) {
    QRCode::Reading reading;
    for (const std::string& payload : payloads) reading.payloads.push_back(SecureBytes::fromUTF8(payload));
    return reading;
}

// Builds the 6-byte Exif prefix, then a TIFF header (byte-order mark, 42, offset 8) and one
// directory with a single entry: tag 0x0112, type 3, count 1, the value in the first 2 bytes of
// its 4-byte field, and then a next-directory offset of 0. The result is 32 bytes in either byte
// order.
Bytes exifOrientation(uint16_t orientation, bool bigEndian) {
    Bytes data = toBytes(std::string_view("Exif\0\0", 6));
    auto put = [&](uint32_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            // put(42, 2) writes 2A 00 for little-endian and 00 2A for big-endian.
            const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
            data.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    data.insert(data.end(), 2, bigEndian ? 'M' : 'I');
    put(42, 2);
    put(8, 4);  // the first directory right after the header
    put(1, 2);  // one entry: Orientation, one SHORT
    put(0x0112, 2);
    put(3, 2);
    put(1, 4);
    put(orientation, 2);
    put(0, 2);
    put(0, 4);  // no next directory
    return data;
}

RowSource rowsOf(const LargeCanvas& canvas) {
    return [&canvas](int y, uint8_t* rgba) {
        // The whole row starts white and opaque, and rows above or below the code stay that way.
        std::fill_n(rgba, static_cast<size_t>(canvas.width) * 4, 255);
        const int codeRow = y - canvas.top;
        if (codeRow < 0 || codeRow >= canvas.code.height) return;
        const uint8_t* source = canvas.code.rgba.data() + static_cast<size_t>(codeRow) * canvas.code.width * 4;
        // The code is clipped at the canvas's right edge: a canvas width of 1000, a left of 990
        // and a code width of 21 copy 10 pixels; a left past the edge copies none.
        const int columns = std::min(canvas.code.width, canvas.width - canvas.left);
        std::copy_n(source, static_cast<size_t>(std::max(columns, 0)) * 4, rgba + static_cast<size_t>(canvas.left) * 4);
    };
}

Bytes encodeLargePNG(const LargeCanvas& canvas, PNGOptions options) {
    return encodePNG(canvas.width, canvas.height, rowsOf(canvas), options);
}

Bytes encodeLargeJPEG(const LargeCanvas& canvas, const JPEGOptions& options) {
    return encodeJPEG(canvas.width, canvas.height, rowsOf(canvas), options);
}

namespace {

// giflib's output callback: UserData is the Bytes handed to EGifOpen, and returning length reports
// every byte as taken.
int appendGIF(GifFileType* gif, const GifByteType* data, int length) {
    auto* file = static_cast<Bytes*>(gif->UserData);
    file->insert(file->end(), data, data + length);
    return length;
}

// GIF's four interlace passes: height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
std::vector<int> interlacedRowOrder(int height) {
    std::vector<int> order;
    constexpr int starts[] = {0, 4, 2, 1};
    constexpr int steps[] = {8, 8, 4, 2};
    for (size_t pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    return order;
}

}  // namespace

Bytes encodeGIF(int width, int height, const std::vector<RowSource>& frames, bool interlaced) {
    if (frames.empty()) throw std::invalid_argument("a GIF needs a frame");
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, &appendGIF, &error);
    if (!gif) throw std::runtime_error("giflib could not start a file");
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> levels(GifMakeMapObject(256, nullptr),
                                                                        &GifFreeMapObject);
    // A global table of 256 greys in which each index equals its level, so a pixel's index is its
    // grey value.
    for (int level = 0; level < 256; ++level) {
        const auto value = static_cast<GifByteType>(level);
        levels->Colors[level] = {value, value, value};
    }
    bool written = EGifPutScreenDesc(gif, width, height, 8, 0, levels.get()) == GIF_OK;
    std::vector<int> order;
    for (int y = 0; y < height; ++y) order.push_back(y);
    // An interlaced image's lines go to giflib in the file's interlaced order, so rows are asked
    // for in that order.
    if (interlaced) order = interlacedRowOrder(height);
    Bytes rgba(static_cast<size_t>(width) * 4);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (const RowSource& rows : frames) {
        written = written && EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) == GIF_OK;
        for (int y : order) {
            rows(y, rgba.data());
            for (size_t x = 0; x < line.size(); ++x) line[x] = grey(rgba.data() + x * 4);
            written = written && EGifPutLine(gif, line.data(), width) == GIF_OK;
        }
    }
    // EGifCloseFile comes first in the && so that it always runs and frees gif, even after a
    // failed write.
    written = EGifCloseFile(gif, &error) == GIF_OK && written;
    if (!written) throw std::runtime_error("giflib could not write the image");
    return file;
}

Bytes encodeGIF(const std::vector<QRCode::Image>& frames, bool interlaced) {
    if (frames.empty()) throw std::invalid_argument("a GIF needs a frame");
    std::vector<RowSource> rows;
    for (const QRCode::Image& frame : frames) rows.push_back(rowsOf(frame));
    return encodeGIF(frames.front().width, frames.front().height, rows, interlaced);
}

Bytes encodeWebP(const QRCode::Image& image, bool lossless) {
    uint8_t* output = nullptr;
    const size_t size =
        lossless ? WebPEncodeLosslessRGBA(image.rgba.data(), image.width, image.height, image.width * 4, &output)
                 : WebPEncodeRGBA(image.rgba.data(), image.width, image.height, image.width * 4, 95, &output);
    if (size == 0) throw std::runtime_error("libwebp could not write the image");
    Bytes file(output, output + size);
    WebPFree(output);
    return file;
}

Bytes encodeAnimatedWebP(const std::vector<QRCode::Image>& frames) {
    if (frames.empty()) throw std::invalid_argument("an animation needs a frame");
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        throw std::runtime_error("libwebp's version differs from its header");
    config.lossless = 1;
    // allow_mixed 0 keeps every frame on config, so all frames are lossless.
    options.allow_mixed = 0;
    std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(frames.front().width, frames.front().height, &options), &WebPAnimEncoderDelete);
    bool written = encoder != nullptr;
    int timestamp = 0;
    for (const QRCode::Image& frame : frames) {
        WebPPicture picture;
        if (!written || !WebPPictureInit(&picture)) break;
        picture.use_argb = 1;
        picture.width = frame.width;
        picture.height = frame.height;
        written = WebPPictureImportRGBA(&picture, frame.rgba.data(), frame.width * 4) &&
                  WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config);
        WebPPictureFree(&picture);
        // Frames are 500 ms apart: three frames start at 0, 500 and 1000.
        timestamp += 500;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    // A null frame at the last timestamp ends the animation and gives the last frame its 500 ms,
    // ending at 1500 for three frames.
    written = written && WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) &&
              WebPAnimEncoderAssemble(encoder.get(), &assembled);
    if (!written) throw std::runtime_error("libwebp could not write the animation");
    Bytes file(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return file;
}

Bytes pngChunk(std::string_view type, ByteView data) {
    Bytes chunk;
    // The length counts the data alone, in big-endian; the CRC covers type and data and skips the
    // 4 length bytes. IHDR's 13 data bytes make a 25-byte chunk.
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
    return chunk;
}

namespace {

void putBigEndian16(Bytes& file, size_t at, uint32_t value) {
    file.at(at) = static_cast<uint8_t>(value >> 8);
    file.at(at + 1) = static_cast<uint8_t>(value);
}

void putLittleEndian16(Bytes& file, size_t at, uint32_t value) {
    file.at(at) = static_cast<uint8_t>(value);
    file.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

}  // namespace

Bytes withDeclaredSize(ByteView original, uint32_t width, uint32_t height) {
    Bytes file(original.begin(), original.end());
    auto startsWith = [&](std::string_view magic, size_t at = 0) {
        return file.size() >= at + magic.size() &&
               std::equal(magic.begin(), magic.end(), file.begin() + static_cast<ptrdiff_t>(at),
                          [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    };
    if (startsWith("\x89PNG")) {  // IHDR's data at 16, its CRC at 29
        // IHDR's chunk starts at 8, after the signature; its data keeps the depth, colour type and
        // the rest, and the rebuilt chunk with a matching CRC overwrites bytes 8 to 32.
        Bytes data(file.begin() + 16, file.begin() + 29);
        for (size_t i = 0; i < 4; ++i) {
            data[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
            data[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
        }
        const Bytes ihdr = pngChunk("IHDR", data);
        std::copy(ihdr.begin(), ihdr.end(), file.begin() + 8);
    } else if (startsWith("\xFF\xD8")) {  // the frame header's height and width, after its length and precision
        // The first SOF0 or SOF2 marker is taken: after its 2-byte length and precision byte, the
        // height sits 5 bytes past the marker and the width 7; at + 9 < size keeps both inside the
        // file.
        for (size_t at = 2; at + 9 < file.size(); ++at)
            if (file[at] == 0xFF && (file[at + 1] == 0xC0 || file[at + 1] == 0xC2)) {
                putBigEndian16(file, at + 5, height);
                putBigEndian16(file, at + 7, width);
                return file;
            }
        throw std::invalid_argument("no frame header in the JPEG");
    } else if (startsWith("GIF")) {  // the screen, then the first image descriptor after the 256 colours
        // The screen descriptor's width and height sit at 6 and 8, after the 6-byte signature.
        putLittleEndian16(file, 6, width);
        putLittleEndian16(file, 8, height);
        // encodeGIF always writes a 256-entry table, so the image descriptor's separator sits at
        // 13 + 768 = 781; its width and height follow the separator and two 2-byte positions.
        if (file.at(13 + 3 * 256) != ',') throw std::invalid_argument("not a GIF written here");
        putLittleEndian16(file, 13 + 3 * 256 + 5, width);
        putLittleEndian16(file, 13 + 3 * 256 + 7, height);
    } else if (startsWith("VP8L", 12)) {  // 14 bits each of width - 1 and height - 1 after the signature byte
        // Reads the 32 little-endian bits after the signature byte at 20. The top 4 bits are kept,
        // and each size is stored less 1 in 14 bits, so width 100 stores 99 and width 0 wraps to
        // 16383.
        uint32_t bits = static_cast<uint32_t>(file.at(21)) | file.at(22) << 8 | file.at(23) << 16 |
                        static_cast<uint32_t>(file.at(24)) << 24;
        bits = (bits & 0xF000'0000u) | ((height - 1) & 0x3FFF) << 14 | ((width - 1) & 0x3FFF);
        for (size_t i = 0; i < 4; ++i) file[21 + i] = static_cast<uint8_t>(bits >> (8 * i));
    } else {
        throw std::invalid_argument("not a file written here");
    }
    return file;
}

}  // namespace drovane::test
