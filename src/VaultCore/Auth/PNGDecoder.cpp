// PNG through libpng. libpng reports an error by calling back and jumping out with longjmp: every call that may
// fail runs inside a function of its own that sets the jump first and holds no object with a destructor, so a jump
// skips nothing; what outlives the jump (the read state, the pixels) belongs to the caller.
//
// libpng takes the file's bytes through a read function of ours, a chunk's header or CRC or a piece of its data at a
// time, and that function looks at the cancel: a file may hold millions of chunks before its image data (or millions
// of empty data chunks within a row), and libpng returns to the decoder for none of them. The chunks that do not
// change the pixels, text included, are passed over: libpng neither parses nor keeps them.

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader::detail {

namespace {

// Deflate packs at most 1032 bytes into one, and a pixel takes at least a bit.
constexpr long long mostPixelsPerByte = 1032 * 8;

// libpng's own default; longer rows count as too large, so that a row's buffers stay within a few megabytes.
constexpr png_uint_32 mostRowPixels = 1'000'000;

struct PNGReading {
    ByteView data;
    const std::stop_token* cancel = nullptr;
    size_t at = 0;
    size_t budget = headerBudget;  // what libpng may still allocate
    bool decoding = false;         // the pixels are being read, with the image's budget
    bool refused = false;          // an allocation was refused for the budget while decoding
    bool cancelled = false;        // a read was refused as the caller asked to stop
    png_structp png = nullptr;
    png_infop info = nullptr;

    PNGReading() = default;
    PNGReading(const PNGReading&) = delete;
    PNGReading& operator=(const PNGReading&) = delete;
    ~PNGReading() {
        if (png) png_destroy_read_struct(&png, &info, nullptr);
    }
};

// Every block libpng holds carries its size in front, so that freeing it gives the budget back.
constexpr size_t blockHeader = alignof(std::max_align_t);

png_voidp allocate(png_structp png, png_alloc_size_t size) {
    auto* reading = static_cast<PNGReading*>(png_get_mem_ptr(png));
    if (size > reading->budget || size > SIZE_MAX - blockHeader) {
        if (reading->decoding) reading->refused = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + blockHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    reading->budget -= size;
    return block + blockHeader;
}

void release(png_structp png, png_voidp memory) {
    if (!memory) return;
    auto* block = static_cast<unsigned char*>(memory) - blockHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    static_cast<PNGReading*>(png_get_mem_ptr(png))->budget += size;
    std::free(block);
}

// Fails once the caller cancels: the decode ends cancelled.
void read(png_structp png, png_bytep out, size_t length) {
    auto* reading = static_cast<PNGReading*>(png_get_io_ptr(png));
    if (reading->cancel->stop_requested()) {
        reading->cancelled = true;
        png_error(png, "cancelled");
    }
    if (length > reading->data.size() - reading->at) png_error(png, "file cut short");
    std::memcpy(out, reading->data.data() + reading->at, length);
    reading->at += length;
}

// Errors end the reading without a word; warnings are dropped.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// Reads the chunks before the image data; the ones that do not change the pixels are skipped unread. Any size the
// format allows is read here, so that the size checks below, not libpng's own limits, say what is too large.
bool readInfo(PNGReading& reading) {
    if (setjmp(png_jmpbuf(reading.png))) return false;
    png_set_user_limits(reading.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(reading.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(reading.png, &reading, &read);
    png_read_info(reading.png, reading.info);
    return true;
}

// Asks libpng for 8-bit RGBA, whatever the colour type and bit depth.
void expandToRGBA(png_structp png) {
    png_set_expand(png);  // palette and low bit depths to 8 bits, transparency to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

enum class Step { done, failed, cancelled };

// Reads the image into `rows` as 8-bit RGBA, interlaced or not, a row at a time.
Step readPixels(PNGReading& reading, png_bytepp rows, size_t rowBytes) {
    if (setjmp(png_jmpbuf(reading.png))) return reading.cancelled ? Step::cancelled : Step::failed;
    expandToRGBA(reading.png);
    const int passes = png_set_interlace_handling(reading.png);
    png_read_update_info(reading.png, reading.info);
    if (png_get_rowbytes(reading.png, reading.info) != rowBytes) return Step::failed;
    const png_uint_32 height = png_get_image_height(reading.png, reading.info);
    // Each pass of an interlaced image fills in every row it has pixels of.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            if (reading.cancel->stop_requested()) return Step::cancelled;
            png_read_row(reading.png, rows[y], nullptr);
        }
    return Step::done;
}

// Reads the image a row at a time into `image`, which shrinks it: an interlaced image's passes are read as the
// small images they are and their pixels put where they belong, so no row is kept. `row` holds one row.
Step readShrinking(PNGReading& reading, ShrinkingImage& image, png_bytep row, size_t rowBytes) {
    if (setjmp(png_jmpbuf(reading.png))) return reading.cancelled ? Step::cancelled : Step::failed;
    expandToRGBA(reading.png);
    png_read_update_info(reading.png, reading.info);
    if (png_get_rowbytes(reading.png, reading.info) != rowBytes) return Step::failed;
    const png_uint_32 width = png_get_image_width(reading.png, reading.info);
    const png_uint_32 height = png_get_image_height(reading.png, reading.info);
    const bool interlaced = png_get_interlace_type(reading.png, reading.info) == PNG_INTERLACE_ADAM7;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        if (rows == 0 || columns == 0) continue;  // libpng skips an empty pass
        for (png_uint_32 r = 0; r < rows; ++r) {
            if (reading.cancel->stop_requested()) return Step::cancelled;
            png_read_row(reading.png, row, nullptr);
            if (interlaced)
                image.put(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)), row, static_cast<int>(columns),
                          static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass));
            else
                image.put(static_cast<int>(r), row, static_cast<int>(columns));
        }
    }
    return Step::done;
}

}  // namespace

Decoded decodePNG(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    auto reading = std::make_unique<PNGReading>();
    reading->data = data;
    reading->cancel = &cancel;
    reading->png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, &fail, &ignore, reading.get(), &allocate, &release);
    if (!reading->png) return {};
    reading->info = png_create_info_struct(reading->png);
    if (!reading->info) return {};
    if (!readInfo(*reading)) return reading->cancelled ? cancelled() : Decoded{};

    const png_uint_32 width = png_get_image_width(reading->png, reading->info);
    const png_uint_32 height = png_get_image_height(reading->png, reading->info);
    if (width > mostRowPixels) return {std::nullopt, true};
    const DeclaredSize size = checkDeclaredSize(width, height, limits, data.size(), mostPixelsPerByte);
    if (size != DeclaredSize::readable) return {std::nullopt, size == DeclaredSize::tooLarge};
    ShrinkingImage image(static_cast<int>(width), static_cast<int>(height), limits.largestResult);
    reading->budget += decoderBudget(width, height);
    reading->decoding = true;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    Step step;
    if (image.shrinks()) {
        Bytes row(rowBytes);
        step = readShrinking(*reading, image, row.data(), rowBytes);
    } else {
        std::vector<png_bytep> rows(height);
        for (size_t y = 0; y < height; ++y) rows[y] = image.row(static_cast<int>(y));
        step = readPixels(*reading, rows.data(), rowBytes);
    }
    if (step == Step::cancelled) return cancelled();
    // Refused the memory it needs: too large, not broken.
    if (step == Step::failed) return {std::nullopt, reading->refused};
    return {image.finish()};
}

}  // namespace drovane::ImageReader::detail
