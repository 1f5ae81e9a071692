// JPEG through libjpeg-turbo. The library's own error handler prints and ends the process; here an error jumps
// back with longjmp instead. Every call that may fail runs inside a function of its own that sets the jump first
// and holds no object with a destructor, so a jump skips nothing; what outlives the jump (the decompression state,
// the pixels) belongs to the caller.

#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <memory>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader::detail {

namespace {

// Each block of 8 by 8 samples costs at least a bit, and a component may be sampled at a quarter of the image's
// size each way.
constexpr long long mostPixelsPerByte = 8 * 8 * 4 * 8;

// Each scan of a progressive JPEG passes over the whole image, so a small file of many scans could keep the decoder
// busy for long; encoders write about ten. libjpeg-turbo's own limit for untrusted files.
constexpr int mostScans = 500;

struct JPEGReading {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};

    JPEGReading() = default;
    JPEGReading(const JPEGReading&) = delete;
    JPEGReading& operator=(const JPEGReading&) = delete;
    ~JPEGReading() { jpeg_destroy_decompress(&info); }  // does nothing when it was never created
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(static_cast<JPEGReading*>(info->client_data)->jump, 1); }

// A warning leaves the decoder making up what it cannot read; only a file cut short counts as an error (as it does
// for the other formats). Nothing is printed.
void onMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}
void print(j_common_ptr) {}

void onProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > mostScans) fail(info);
}

bool readHeader(JPEGReading& reading, ByteView data) {
    if (setjmp(reading.jump)) return false;
    jpeg_create_decompress(&reading.info);
    jpeg_mem_src(&reading.info, data.data(), data.size());
    return jpeg_read_header(&reading.info, TRUE) == JPEG_HEADER_OK;
}

// Decodes into `image`, four bytes a pixel in the output colour space already set.
bool readPixels(JPEGReading& reading, RGBA& image) {
    if (setjmp(reading.jump)) return false;
    jpeg_start_decompress(&reading.info);
    if (reading.info.output_width != static_cast<JDIMENSION>(image.width) ||
        reading.info.output_height != static_cast<JDIMENSION>(image.height) || reading.info.output_components != 4)
        return false;
    while (reading.info.output_scanline < reading.info.output_height) {
        JSAMPROW row = image.pixels.data() + static_cast<size_t>(reading.info.output_scanline) * image.width * 4;
        if (jpeg_read_scanlines(&reading.info, &row, 1) != 1) return false;
    }
    return true;
}

// Print CMYK as a viewer shows it without a colour profile. Files with Adobe's marker store the inks inverted,
// as nearly all CMYK JPEGs do.
void cmykToRGBA(RGBA& image, bool inverted) {
    for (size_t at = 0; at < image.pixels.size(); at += 4) {
        uint8_t* pixel = image.pixels.data() + at;
        unsigned ink[4];
        for (size_t i = 0; i < 4; ++i) ink[i] = inverted ? pixel[i] : 255u - pixel[i];
        for (size_t i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((ink[i] * ink[3] + 127) / 255);
        pixel[3] = 255;
    }
}

}  // namespace

std::optional<RGBA> decodeJPEG(ByteView data, long long maxPixels) {
    auto reading = std::make_unique<JPEGReading>();
    reading->info.err = jpeg_std_error(&reading->errors);
    reading->errors.error_exit = &fail;
    reading->errors.emit_message = &onMessage;
    reading->errors.output_message = &print;
    reading->info.client_data = reading.get();
    if (!readHeader(*reading, data)) return std::nullopt;

    jpeg_decompress_struct& info = reading->info;
    std::optional<RGBA> image =
        blankImage(info.image_width, info.image_height, maxPixels, data.size(), mostPixelsPerByte);
    if (!image) return std::nullopt;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
             info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_RGBA;
    else
        return std::nullopt;
    // Caps the buffers of whole-image size (a progressive file's coefficients); the rest is in rows.
    info.mem->max_memory_to_use = static_cast<long>(decoderBudget(info.image_width, info.image_height));
    reading->progress.progress_monitor = &onProgress;
    info.progress = &reading->progress;
    if (!readPixels(*reading, *image)) return std::nullopt;
    if (cmyk) cmykToRGBA(*image, info.saw_Adobe_marker);
    return image;
}

}  // namespace drovane::ImageReader::detail
