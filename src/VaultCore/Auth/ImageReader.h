#pragma once
// stb_image behind a bound on the memory one decode may take. The reader trusts what a file declares (a PNG data
// chunk's length, for one) and asks for that much memory before it finds the bytes missing; here every allocation
// it makes during a decode counts against a budget, and one that would pass it fails the decode instead. Any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Bytes.h"

namespace drovane::ImageReader {

// What the file's header declares; reading it decodes no pixel.
struct Info {
    int width = 0;
    int height = 0;
    int channels = 0;
    int bytesPerChannel = 1;  // 2 for 16-bit channels, 4 for HDR: the width the reader decodes them at
};
std::optional<Info> info(ByteView data);

struct RGBA {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> pixels{nullptr, nullptr};  // 4 bytes a pixel, rows top to bottom
};
// The first image of the file as 8-bit RGBA; nullopt when it cannot be decoded, is a PGM or PPM of 16-bit samples
// (which the reader cannot read within its buffer), or the reader would need more than `maxBytes` of memory at any
// moment.
std::optional<RGBA> decode(ByteView data, size_t maxBytes);

}  // namespace drovane::ImageReader
