// JPEG through libjpeg-turbo. The library's own error handler prints and ends the process; here an error jumps
// back with longjmp instead. Every call that may fail runs inside a function of its own that sets the jump first
// and holds no object with a destructor, so a jump skips nothing; what outlives the jump (the decompression state,
// the pixels) belongs to the caller. A large image is scaled in the DCT and shrunk further row by row; its Exif
// orientation is applied.
//
// libjpeg reads every marker before the frame in one call, and a file may hold millions of them (an empty segment
// takes 4 bytes). So the file is handed to libjpeg in pieces, by a source of ours that looks at the cancel before
// each; and an APP1 segment's Exif orientation is read where it lies in the file, so that libjpeg keeps nothing of
// any segment: its own saving of markers copies every one into a list it walks to the end to add one, gigabytes and
// hours for a file of millions of empty segments.

#include <cstdio>
// jpeglib.h uses FILE and size_t without declaring them.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <optional>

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

// libjpeg takes the file in pieces of this size: some 16,000 empty segments at most, a fraction of a millisecond.
constexpr size_t pieceBytes = size_t(64) << 10;

struct JPEGReading {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    jpeg_source_mgr source{};
    std::jmp_buf jump{};
    JPEGImageArrays arrays;  // outlives the decompression, which uses it until it is destroyed
    ByteView data;
    size_t handed = 0;     // the bytes of `data` handed to libjpeg so far
    bool pastEnd = false;  // libjpeg was handed an end marker of the source's own after them
    const std::stop_token* cancel = nullptr;
    std::optional<ExifOrientation::Orientation> orientation;  // the first an APP1 segment holds
    bool tooLarge = false;   // the error was the memory cap or libjpeg's longest side, not a broken file
    bool cancelled = false;  // stopped as the caller asked

    JPEGReading() = default;
    JPEGReading(const JPEGReading&) = delete;
    JPEGReading& operator=(const JPEGReading&) = delete;
    ~JPEGReading() { jpeg_destroy_decompress(&info); }  // does nothing when it was never created
};

JPEGReading& readingOf(j_common_ptr info) { return *static_cast<JPEGReading*>(info->client_data); }
JPEGReading& readingOf(j_decompress_ptr info) { return readingOf(reinterpret_cast<j_common_ptr>(info)); }

[[noreturn]] void fail(j_common_ptr info) {
    JPEGReading& reading = readingOf(info);
    const int code = info->err->msg_code;
    // A side past libjpeg's 65,500 pixels is refused before the size could be checked here.
    reading.tooLarge = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG;
    std::longjmp(reading.jump, 1);
}

// A warning leaves the decoder making up what it cannot read; only a file cut short counts as an error (as it does
// for the other formats). Nothing is printed.
void onMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) fail(info);
}
void print(j_common_ptr) {}

// Ends the decode, cancelled, once the caller asks.
void stopIfCancelled(JPEGReading& reading) {
    if (!reading.cancel->stop_requested()) return;
    reading.cancelled = true;
    std::longjmp(reading.jump, 1);
}

// Called for every row that is read, and for every row of blocks of every scan of a progressive file while it is
// taken in.
void onProgress(j_common_ptr info) {
    stopIfCancelled(readingOf(info));
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > mostScans) fail(info);
}

// The source's callbacks, as libjpeg's own source of a file in memory has them, but for the pieces and the cancel.
void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

boolean nextPiece(j_decompress_ptr info) {
    JPEGReading& reading = readingOf(info);
    stopIfCancelled(reading);
    if (reading.handed == reading.data.size()) {
        // A file cut short: a warning (which fails, see onMessage), then an end marker.
        WARNMS(info, JWRN_JPEG_EOF);
        static const JOCTET end[] = {0xFF, JPEG_EOI};
        reading.source.next_input_byte = end;
        reading.source.bytes_in_buffer = sizeof end;
        reading.pastEnd = true;
        return TRUE;
    }
    const size_t piece = std::min(pieceBytes, reading.data.size() - reading.handed);
    reading.source.next_input_byte = reading.data.data() + reading.handed;
    reading.source.bytes_in_buffer = piece;
    reading.handed += piece;
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *info->src;
    auto left = static_cast<size_t>(count);
    while (left > source.bytes_in_buffer) {  // each end marker past the end takes 2 off: this ends
        left -= source.bytes_in_buffer;
        (*source.fill_input_buffer)(info);
    }
    source.next_input_byte += left;
    source.bytes_in_buffer -= left;
}

unsigned nextByte(j_decompress_ptr info) {
    jpeg_source_mgr& source = *info->src;
    if (source.bytes_in_buffer == 0) (*source.fill_input_buffer)(info);
    --source.bytes_in_buffer;
    return *source.next_input_byte++;
}

// An APP1 segment, wherever it is: the first Exif orientation found is kept, read from the file's bytes in place.
boolean readAPP1(j_decompress_ptr info) {
    JPEGReading& reading = readingOf(info);
    const unsigned high = nextByte(info);
    const unsigned length = high << 8 | nextByte(info);  // counting its own two bytes
    if (length < 2) return TRUE;                         // nothing to pass over, as libjpeg takes it
    const size_t dataBytes = length - 2;
    if (!reading.orientation && !reading.pastEnd) {
        const size_t at = reading.handed - reading.source.bytes_in_buffer;
        reading.orientation =
            ExifOrientation::read(reading.data.subspan(at, std::min(dataBytes, reading.data.size() - at)));
    }
    skipBytes(info, static_cast<long>(dataBytes));
    return TRUE;
}

bool readHeader(JPEGReading& reading) {
    if (setjmp(reading.jump)) return false;
    jpeg_create_decompress(&reading.info);
    reading.arrays.takeOver(reinterpret_cast<j_common_ptr>(&reading.info));
    reading.source.init_source = &startSource;
    reading.source.fill_input_buffer = &nextPiece;
    reading.source.skip_input_data = &skipBytes;
    reading.source.resync_to_restart = &jpeg_resync_to_restart;
    reading.source.term_source = &endSource;
    reading.info.src = &reading.source;
    jpeg_set_marker_processor(&reading.info, JPEG_APP0 + 1, &readAPP1);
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

}  // namespace

JPEGImageArrays& ofDecompression(j_common_ptr info) { return readingOf(info).arrays; }

Decoded decodeJPEG(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    auto reading = std::make_unique<JPEGReading>();
    reading->data = data;
    reading->cancel = &cancel;
    reading->info.err = jpeg_std_error(&reading->errors);
    reading->errors.error_exit = &fail;
    reading->errors.emit_message = &onMessage;
    reading->errors.output_message = &print;
    reading->info.client_data = reading.get();
    if (!readHeader(*reading)) {
        if (reading->cancelled) return cancelled();
        return {std::nullopt, reading->tooLarge};
    }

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
    ExifOrientation::makeUpright(result, reading->orientation.value_or(ExifOrientation::Orientation::upright));
    return {std::move(result)};
}

}  // namespace drovane::ImageReader::detail
