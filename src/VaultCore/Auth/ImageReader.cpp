#include "Auth/ImageReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace drovane::ImageReader {

namespace {

// The budget of the decode running on this thread; every block the reader holds carries its size in front.
thread_local size_t budget = 0;
constexpr size_t header = alignof(std::max_align_t);

void* allocate(size_t size) {
    if (size > budget || size > SIZE_MAX - header) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + header));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget -= size;
    return block + header;
}

void release(void* memory) {
    if (!memory) return;
    auto* block = static_cast<unsigned char*>(memory) - header;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    budget += size;
    std::free(block);
}

void* reallocate(void* memory, size_t size) {
    if (!memory) return allocate(size);
    auto* block = static_cast<unsigned char*>(memory) - header;
    size_t old;
    std::memcpy(&old, block, sizeof old);
    if ((size > old && size - old > budget) || size > SIZE_MAX - header) return nullptr;
    auto* moved = static_cast<unsigned char*>(std::realloc(block, size + header));
    if (!moved) return nullptr;
    std::memcpy(moved, &size, sizeof size);
    budget = budget + old - size;
    return moved + header;
}

// Sets the budget for one call and takes it back afterwards.
class Budget {
  public:
    explicit Budget(size_t bytes) { budget = bytes; }
    ~Budget() { budget = 0; }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
};

// Whether a binary PNM's width, height and maximum value each have at most nine digits (true for any other file).
// The reader accumulates those numbers in an int without a bound, so a longer one overflows it. Its header is read
// as the reader reads it: white space and "#" comments to the end of the line between the numbers.
bool pnmHeaderNumbersFit(ByteView data) {
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return true;
    constexpr size_t maxDigits = 9;
    auto isSpace = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t at = 2;
    for (int number = 0; number < 3; ++number) {
        while (at < data.size() && (isSpace(data[at]) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n' && data[at] != '\r') ++at;
            else
                ++at;
        }
        size_t digits = 0;
        while (at < data.size() && data[at] >= '0' && data[at] <= '9') ++at, ++digits;
        if (digits > maxDigits) return false;
    }
    return true;
}

// Whether every Huffman table of a JPEG defines at most 256 codes (true for any other file). The reader writes a
// table's code lengths into room for 256 without counting, so a table declaring more writes past it. Segments are
// followed by their lengths, and markers in entropy-coded data found as the reader finds them, so every table it
// would build is seen; bytes past the end count as zero, as the reader reads them.
bool huffmanTablesFit(ByteView data) {
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return true;
    auto byteAt = [&](size_t at) -> size_t { return at < data.size() ? data[at] : 0; };
    size_t at = 2;
    while (at + 1 < data.size()) {
        const uint8_t marker = data[at + 1];
        // Entropy-coded data, a stuffed zero, a restart marker or fill bytes: no segment starts here.
        if (data[at] != 0xFF || marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD8)) {
            ++at;
            continue;
        }
        if (marker == 0xD9) return true;  // end of image
        const size_t length = byteAt(at + 2) << 8 | byteAt(at + 3);
        const size_t end = at + 2 + std::max<size_t>(length, 2);
        if (marker == 0xC4) {
            for (size_t table = at + 4; table < end;) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i) codes += byteAt(table + i);
                if (codes > 256) return false;
                table += 17 + codes;
            }
        }
        at = end;
    }
    return true;
}

// Reading the header allocates little (a GIF's reader state), never in proportion to what the file declares.
constexpr size_t infoBudget = 1 << 20;

}  // namespace

}  // namespace drovane::ImageReader

// The reader's own copy, private to this file, so that its allocations go through the budget.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MALLOC(size) drovane::ImageReader::allocate(size)
#define STBI_REALLOC(memory, size) drovane::ImageReader::reallocate(memory, size)
#define STBI_FREE(memory) drovane::ImageReader::release(memory)
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace drovane::ImageReader {

std::optional<Info> info(ByteView data) {
    if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    if (!huffmanTablesFit(data) || !pnmHeaderNumbersFit(data)) return std::nullopt;
    const Budget scope(infoBudget);
    const auto length = static_cast<int>(data.size());
    Info declared;
    if (!stbi_info_from_memory(data.data(), length, &declared.width, &declared.height, &declared.channels))
        return std::nullopt;
    declared.bytesPerChannel = stbi_is_hdr_from_memory(data.data(), length)      ? 4
                               : stbi_is_16_bit_from_memory(data.data(), length) ? 2
                                                                                 : 1;
    return declared;
}

namespace {

// The reader converts a 16-bit PNM's channels with its 8-bit routine and then narrows the samples over twice the
// converted buffer, and it takes each sample's low byte although PNM stores the high byte first: such a file is
// refused rather than read past its buffer or read wrong.
bool isSixteenBitPNM(ByteView data, int length) {
    return data.size() >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6') &&
           stbi_is_16_bit_from_memory(data.data(), length);
}

}  // namespace

std::optional<RGBA> decode(ByteView data, size_t maxBytes) {
    if (data.empty() || data.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    const auto length = static_cast<int>(data.size());
    const Budget scope(maxBytes);
    if (!huffmanTablesFit(data) || !pnmHeaderNumbersFit(data) || isSixteenBitPNM(data, length)) return std::nullopt;
    RGBA image;
    int channels = 0;
    image.pixels = {stbi_load_from_memory(data.data(), length, &image.width, &image.height, &channels, 4),
                    &stbi_image_free};
    if (!image.pixels || image.width <= 0 || image.height <= 0) return std::nullopt;
    return image;
}

}  // namespace drovane::ImageReader
