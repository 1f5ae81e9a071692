// JPEG through libjpeg-turbo. The library's own error handler prints and ends the process; here an error jumps
// back with longjmp instead. Every call that may fail runs inside a function of its own that sets the jump first
// and holds no object with a destructor, so a jump skips nothing; what outlives the jump (the decompression state,
// the pixels) belongs to the caller. A large image is scaled in the DCT and shrunk further row by row; its Exif
// orientation is applied.

#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <memory>

#include "Auth/ExifOrientation.h"
#include "Auth/ImageDecoders.h"
#include "Auth/JPEGImageArrays.h"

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
    JPEGImageArrays arrays;  // outlives the decompression, which uses it until it is destroyed
    const std::stop_token* cancel = nullptr;
    bool tooLarge = false;   // the error was the memory cap or libjpeg's longest side, not a broken file
    bool cancelled = false;  // stopped as the caller asked

    JPEGReading() = default;
    JPEGReading(const JPEGReading&) = delete;
    JPEGReading& operator=(const JPEGReading&) = delete;
    ~JPEGReading() { jpeg_destroy_decompress(&info); }  // does nothing when it was never created
};

[[noreturn]] void fail(j_common_ptr info) {
    auto* reading = static_cast<JPEGReading*>(info->client_data);
    const int code = info->err->msg_code;
    // A side past libjpeg's 65,500 pixels is refused before the size could be checked here.
    reading->tooLarge = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG;
    std::longjmp(reading->jump, 1);
}

// A warning leaves the decoder making up what it cannot read; only a file cut short counts as an error (as it does
// for the other formats). Nothing is printed.
void onMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}
void print(j_common_ptr) {}

// Called for every row that is read, and for every row of blocks of every scan of a progressive file while it is
// taken in: the caller's cancel stops the decode there.
void onProgress(j_common_ptr info) {
    auto* reading = static_cast<JPEGReading*>(info->client_data);
    if (reading->cancel->stop_requested()) {
        reading->cancelled = true;
        std::longjmp(reading->jump, 1);
    }
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > mostScans) fail(info);
}

// The Exif segment (APP1) is kept for its orientation.
bool readHeader(JPEGReading& reading, ByteView data) {
    if (setjmp(reading.jump)) return false;
    jpeg_create_decompress(&reading.info);
    reading.arrays.takeOver(reinterpret_cast<j_common_ptr>(&reading.info));
    jpeg_mem_src(&reading.info, data.data(), data.size());
    jpeg_save_markers(&reading.info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&reading.info, TRUE) == JPEG_HEADER_OK;
}

// Print CMYK as a viewer shows it without a colour profile. Files with Adobe's marker store the inks inverted,
// as nearly all CMYK JPEGs do.
void cmykToRGBA(uint8_t* pixels, size_t count, bool inverted) {
    for (uint8_t* pixel = pixels; pixel < pixels + count * 4; pixel += 4) {
        unsigned ink[4];
        for (size_t i = 0; i < 4; ++i) ink[i] = inverted ? pixel[i] : 255u - pixel[i];
        for (size_t i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((ink[i] * ink[3] + 127) / 255);
        pixel[3] = 255;
    }
}

// Decodes into `image` (at the output size already set), four bytes a pixel in the output colour space already
// set; `row` holds one row while the image shrinks.
bool readPixels(JPEGReading& reading, ShrinkingImage& image, int width, int height, uint8_t* row) {
    if (setjmp(reading.jump)) return false;
    jpeg_start_decompress(&reading.info);
    if (reading.info.output_width != static_cast<JDIMENSION>(width) ||
        reading.info.output_height != static_cast<JDIMENSION>(height) || reading.info.output_components != 4)
        return false;
    const bool cmyk = reading.info.out_color_space == JCS_CMYK;
    while (reading.info.output_scanline < reading.info.output_height) {
        const int y = static_cast<int>(reading.info.output_scanline);
        JSAMPROW out = image.shrinks() ? row : image.row(y);
        if (jpeg_read_scanlines(&reading.info, &out, 1) != 1) return false;
        if (cmyk) cmykToRGBA(out, static_cast<size_t>(width), reading.info.saw_Adobe_marker);
        if (image.shrinks()) image.put(y, out, width);
    }
    return true;
}

// The scaling libjpeg does in its DCT (1/2, 1/4 or 1/8) that divides the whole factor the image is to shrink by:
// the rest is left to ShrinkingImage, and the result has the same size as shrinking the whole image would give.
unsigned dctScaling(int factor) {
    for (unsigned denominator : {8u, 4u, 2u})
        if (factor % static_cast<int>(denominator) == 0) return denominator;
    return 1;
}

int scaled(JDIMENSION length, unsigned denominator) {
    return static_cast<int>((length + denominator - 1) / denominator);
}

// The Exif orientation in the saved markers; upright when there is none.
ExifOrientation::Orientation orientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1)
            if (auto found = ExifOrientation::read(ByteView(marker->data, marker->data_length))) return *found;
    return ExifOrientation::Orientation::upright;
}

}  // namespace

JPEGImageArrays& ofDecompression(j_common_ptr info) { return static_cast<JPEGReading*>(info->client_data)->arrays; }

Decoded decodeJPEG(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    auto reading = std::make_unique<JPEGReading>();
    reading->cancel = &cancel;
    reading->info.err = jpeg_std_error(&reading->errors);
    reading->errors.error_exit = &fail;
    reading->errors.emit_message = &onMessage;
    reading->errors.output_message = &print;
    reading->info.client_data = reading.get();
    if (!readHeader(*reading, data)) return {std::nullopt, reading->tooLarge};

    jpeg_decompress_struct& info = reading->info;
    const DeclaredSize size =
        checkDeclaredSize(info.image_width, info.image_height, limits, data.size(), mostPixelsPerByte);
    if (size != DeclaredSize::readable) return {std::nullopt, size == DeclaredSize::tooLarge};
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
             info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_EXT_RGBA;
    else
        return {};
    const unsigned denominator = dctScaling(ShrinkingImage::factorFor(
        static_cast<int>(info.image_width), static_cast<int>(info.image_height), limits.largestResult));
    info.scale_num = 1;
    info.scale_denom = denominator;
    const int width = scaled(info.image_width, denominator);
    const int height = scaled(info.image_height, denominator);
    ShrinkingImage image(width, height, limits.largestResult);
    Bytes row(image.shrinks() ? static_cast<size_t>(width) * 4 : 0);
    // Caps the buffers of whole-image size (a progressive file's coefficients, see JPEGImageArrays); the rest is in
    // rows.
    info.mem->max_memory_to_use = static_cast<long>(decoderBudget(info.image_width, info.image_height));
    reading->progress.progress_monitor = &onProgress;
    info.progress = &reading->progress;
    if (!readPixels(*reading, image, width, height, row.data())) {
        if (reading->cancelled) return cancelled();
        return {std::nullopt, reading->tooLarge};
    }
    RGBA result = image.finish();
    ExifOrientation::makeUpright(result, orientation(info));
    return {std::move(result)};
}

}  // namespace drovane::ImageReader::detail
