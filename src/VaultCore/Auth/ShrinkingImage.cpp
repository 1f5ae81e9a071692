/*
 * Keeps a decoded image whole, or folds it into per-block luminance sums, as the factor chosen at
 * construction decides. A decoder either writes rows in place through row() when unshrunk, or
 * hands pixels to put(), which copies them or adds each pixel's grey to its result block's sum.
 * finish() then returns the whole buffer, or divides each sum by its block's pixel count; it moves
 * the buffer out, so it comes once, after every pixel is put.
 */
#include "Auth/ShrinkingImage.h"

#include <algorithm>
#include <cstring>

namespace drovane {

uint8_t luminanceOverWhite(const uint8_t* rgba) {
    const unsigned alpha = rgba[3];
    unsigned channel[3];
    // Lays the channel over white with rounding: alpha 0 gives 255 and alpha 255 keeps the
    // channel. For example, channel 0 with alpha 128 gives (0 + 255*127 + 127) / 255 = 127.
    for (size_t i = 0; i < 3; ++i) channel[i] = (rgba[i] * alpha + 255 * (255 - alpha) + 127) / 255;
    // The weights sum to 1024 and 0x200 rounds to nearest, so white gives (261120 + 512) >> 10 =
    // 255.
    return static_cast<uint8_t>((306 * channel[0] + 601 * channel[1] + 117 * channel[2] + 0x200) >> 10);
}

int ShrinkingImage::factorFor(int width, int height, long long largestResult) {
    int factor = 1;
    while (static_cast<long long>(shrunk(width, factor)) * shrunk(height, factor) > largestResult) ++factor;
    return factor;
}

ShrinkingImage::ShrinkingImage(int width, int height, long long largestResult)
    : width_(width), height_(height), factor_(factorFor(width, height, largestResult)) {
    resultWidth_ = shrunk(width, factor_);
    resultHeight_ = shrunk(height, factor_);
    if (shrinks())
        sums_.resize(static_cast<size_t>(resultWidth_) * static_cast<size_t>(resultHeight_));
    else
        whole_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

uint8_t* ShrinkingImage::row(int y) {
    if (shrinks()) return nullptr;
    return whole_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4;
}

void ShrinkingImage::put(int y, const uint8_t* rgba, int count, int firstX, int stepX) {
    if (y < 0 || y >= height_) return;
    if (!shrinks()) {
        uint8_t* out = row(y);
        for (int i = 0, x = firstX; i < count && x < width_; ++i, x += stepX)
            std::memcpy(out + static_cast<size_t>(x) * 4, rgba + static_cast<size_t>(i) * 4, 4);
        return;
    }
    // The source row y adds into result row y / factor_, so factor_ source rows share one row of
    // sums.
    uint32_t* sums = sums_.data() + static_cast<size_t>(y / factor_) * static_cast<size_t>(resultWidth_);
    for (int i = 0, x = firstX; i < count && x < width_; ++i, x += stepX)
        sums[x / factor_] += luminanceOverWhite(rgba + static_cast<size_t>(i) * 4);
}

ImageReader::RGBA ShrinkingImage::finish() {
    if (!shrinks()) return {width_, height_, std::move(whole_)};
    ImageReader::RGBA result{resultWidth_, resultHeight_,
                             Bytes(static_cast<size_t>(resultWidth_) * static_cast<size_t>(resultHeight_) * 4)};
    for (int y = 0; y < resultHeight_; ++y) {
        // The image's size cuts off the edge blocks. With height 5000 and factor 3, the last
        // result row covers min(5000, 5001) - 4998 = 2 source rows, so its sum is divided by fewer
        // pixels.
        const int rows = std::min(height_, (y + 1) * factor_) - y * factor_;
        for (int x = 0; x < resultWidth_; ++x) {
            const int columns = std::min(width_, (x + 1) * factor_) - x * factor_;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(resultWidth_) + static_cast<size_t>(x);
            const auto grey = static_cast<uint8_t>(sums_[at] / static_cast<uint32_t>(columns * rows));
            std::fill_n(result.pixels.begin() + static_cast<ptrdiff_t>(at * 4), 3, grey);
            result.pixels[at * 4 + 3] = 255;
        }
    }
    sums_ = {};
    return result;
}

}  // namespace drovane
