// GIF through giflib, which reports errors by its return values. Only the first frame is read, at its own size:
// the rest of the logical screen holds no more than the background. Rows arrive one at a time, so a large frame is
// shrunk as it is read.
//
// giflib takes the file's bytes through a read function of ours, a few at a time (an extension's block, a block of
// the image's codes), and that function looks at the cancel: a file may hold millions of extensions before its image,
// or millions of codes that give no pixel within one row, and giflib returns to the decoder for neither. giflib keeps
// nothing of an extension once it is passed.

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
    const std::stop_token* cancel = nullptr;
    size_t at = 0;
    bool cancelled = false;  // a read was refused as the caller asked to stop
};

// Gives giflib nothing once the caller cancels: giflib fails at that read, and the decode ends cancelled.
int read(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (source->cancel->stop_requested()) {
        source->cancelled = true;
        return 0;
    }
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

// What a decode that giflib failed gives: cancelled when the failure was the read the cancel refused.
Decoded failed(const Source& source) { return source.cancelled ? cancelled() : Decoded{}; }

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

Decoded readFrame(GifFileType* gif, const Source& source, int transparentIndex, const Limits& limits) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed(source);
    const GifImageDesc& frame = gif->Image;
    const DeclaredSize size =
        checkDeclaredSize(frame.Width, frame.Height, limits, source.data.size(), mostPixelsPerByte);
    if (size != DeclaredSize::readable) return {std::nullopt, size == DeclaredSize::tooLarge};
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) return {};
    ShrinkingImage image(frame.Width, frame.Height, limits.largestResult);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    Bytes rgba(line.size() * 4);
    for (int y : storedRowOrder(frame.Height, frame.Interlace)) {
        if (source.cancel->stop_requested()) return cancelled();
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return failed(source);
        std::fill(rgba.begin(), rgba.end(), 0);
        uint8_t* out = rgba.data();
        for (GifPixelType index : line) {
            // The transparent index, and an index past the colour table, leave the pixel transparent.
            if (index != transparentIndex && index < colours->ColorCount) {
                const GifColorType& colour = colours->Colors[index];
                out[0] = colour.Red, out[1] = colour.Green, out[2] = colour.Blue, out[3] = 255;
            }
            out += 4;
        }
        image.put(y, rgba.data(), frame.Width);
    }
    return {image.finish()};
}

}  // namespace

Decoded decodeGIF(ByteView data, const Limits& limits, const std::stop_token& cancel) {
    Source source{data, &cancel};
    int error = 0;
    const GIF gif(DGifOpen(&source, &read, &error));
    if (!gif) return failed(source);
    int transparentIndex = NO_TRANSPARENT_COLOR;  // from the graphic control extension before the frame
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failed(source);
        if (record == IMAGE_DESC_RECORD_TYPE) return readFrame(gif.get(), source, transparentIndex, limits);
        if (record != EXTENSION_RECORD_TYPE) return {};  // the end, with no frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return failed(source);
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return failed(source);
    }
}

}  // namespace drovane::ImageReader::detail
