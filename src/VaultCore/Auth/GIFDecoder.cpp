// GIF through giflib, which reports errors by its return values. Only the first frame is read, at its own size:
// the rest of the logical screen holds no more than the background.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Auth/ImageDecoders.h"

namespace drovane::ImageReader::detail {

namespace {

// An LZW code of at most 12 bits stands for at most 4096 pixels.
constexpr long long mostPixelsPerByte = 4096 * 8 / 12;

struct Source {
    ByteView data;
    size_t at = 0;
};

int read(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), source->data.size() - source->at);
    std::memcpy(out, source->data.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

struct Close {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GIF = std::unique_ptr<GifFileType, Close>;

// The rows of an interlaced image in the order they are stored: every 8th from 0, every 8th from 4, every 4th from
// 2, every 2nd from 1.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int starts[] = {0, 4, 2, 1};
    constexpr int steps[] = {8, 8, 4, 2};
    for (size_t pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    return order;
}

std::optional<RGBA> readFrame(GifFileType* gif, int transparentIndex, long long maxPixels, size_t fileBytes) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    std::optional<RGBA> image = blankImage(frame.Width, frame.Height, maxPixels, fileBytes, mostPixelsPerByte);
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!image || !colours) return std::nullopt;
    std::vector<GifPixelType> line(static_cast<size_t>(image->width));
    for (int y : storedRowOrder(image->height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), image->width) == GIF_ERROR) return std::nullopt;
        uint8_t* out = image->pixels.data() + static_cast<size_t>(y) * image->width * 4;
        for (GifPixelType index : line) {
            // The transparent index, and an index past the colour table, leave the pixel transparent.
            if (index != transparentIndex && index < colours->ColorCount) {
                const GifColorType& colour = colours->Colors[index];
                out[0] = colour.Red, out[1] = colour.Green, out[2] = colour.Blue, out[3] = 255;
            }
            out += 4;
        }
    }
    return image;
}

}  // namespace

std::optional<RGBA> decodeGIF(ByteView data, long long maxPixels) {
    Source source{data};
    int error = 0;
    const GIF gif(DGifOpen(&source, &read, &error));
    if (!gif) return std::nullopt;
    int transparentIndex = NO_TRANSPARENT_COLOR;  // from the graphic control extension before the frame
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return std::nullopt;
        if (record == IMAGE_DESC_RECORD_TYPE) return readFrame(gif.get(), transparentIndex, maxPixels, data.size());
        if (record != EXTENSION_RECORD_TYPE) return std::nullopt;  // the end, with no frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
    }
}

}  // namespace drovane::ImageReader::detail
