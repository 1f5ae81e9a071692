#pragma once
// Reading the text of QR codes in an image (for importing an authenticator key from a screenshot). Nothing here
// reports an error: an unreadable image, a failed detection or an image without QR codes all give an empty list.
// Detection runs synchronously on the calling thread; any thread may call.

#include <string>
#include <vector>

#include "Bytes.h"

namespace drovane::QRCode {

// A decoded bitmap: rows top to bottom without padding, 4 bytes a pixel in the order red, green, blue, alpha
// (straight, not premultiplied, alpha).
struct Image {
    int width = 0;
    int height = 0;
    Bytes rgba;
};

// The text payloads of the QR codes in the image, in the order the detector reports them. An image whose size does
// not match its pixel buffer gives an empty list. An image of more than maxScanPixels is scanned shrunk.
std::vector<std::string> decode(const Image& image);

// Reads the first image of a PNG, JPEG, GIF or WebP file (the first frame of an animation) and returns what
// decode(image) returns for it; an empty list for any other bytes, for a file the decoder reports broken, and for
// one that declares more than maxImagePixels pixels or more than its bytes could describe in its format (a file cut
// short, or a forged size), which is refused before any pixel is decoded. The decoder's memory stays within a few
// copies of the declared image.
std::vector<std::string> decode(ByteView data);

// Larger images are refused before their pixels are decoded, so that one import takes at most a few hundred
// megabytes and a few seconds.
constexpr long long maxImagePixels = 1LL << 25;

// Images are scanned at most this large (about 2048 by 2048): a larger one is shrunk first, so that a scan takes
// well under a second whatever the image's size.
constexpr long long maxScanPixels = 1LL << 22;

}  // namespace drovane::QRCode
