#pragma once
// An image filled in by a decoder, row by row or pixel by pixel, in any order: kept whole when it is small enough,
// else shrunk as it arrives, so that a huge image never needs a buffer of its own size. Shrinking is by the smallest
// whole factor that brings the image within the bound; each result pixel is the mean luminance of a square of
// source pixels (fewer at the right and bottom edges), laid over white as a viewer shows it. That is all the QR
// reader looks at. One thread at a time.

#include <cstdint>
#include <vector>

#include "Auth/ImageReader.h"

namespace drovane {

// The luminance of a straight-alpha RGBA pixel laid over white, with ZXing's own weights.
uint8_t luminanceOverWhite(const uint8_t* rgba);

class ShrinkingImage {
  public:
    // A width × height source (both positive) that is shrunk when it has more than `largestResult` pixels.
    ShrinkingImage(int width, int height, long long largestResult);
    // The factor a width × height image is shrunk by: 1 when it has at most `largestResult` pixels.
    static int factorFor(int width, int height, long long largestResult);
    static int shrunk(int length, int factor) { return (length + factor - 1) / factor; }

    bool shrinks() const { return factor_ > 1; }
    // Unshrunk: where the source's row `y` goes (width × 4 bytes), for a decoder that writes in place. Null when
    // shrinking.
    uint8_t* row(int y);
    // Puts `count` RGBA pixels of the source's row `y`: from column `firstX` on, every `stepX`-th column (the
    // passes of an interlaced image). Every source pixel is to be put once.
    void put(int y, const uint8_t* rgba, int count, int firstX = 0, int stepX = 1);
    // The image: the source as put, or shrunk (in grey, opaque).
    ImageReader::RGBA finish();

  private:
    int width_;
    int height_;
    int factor_ = 1;
    int resultWidth_;
    int resultHeight_;
    Bytes whole_;                 // unshrunk
    std::vector<uint32_t> sums_;  // shrunk: the luminance summed over each result pixel's square
};

}  // namespace drovane
