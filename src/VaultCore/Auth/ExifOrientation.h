#pragma once
// The orientation a camera or phone records in a JPEG's Exif segment, and turning an image upright by it, as
// viewers show the photo. The segment is untrusted: every offset is checked against its bounds. Any thread.

#include <optional>

#include "Auth/ImageReader.h"
#include "Bytes.h"

namespace drovane::ExifOrientation {

// Exif's values 1 to 8: how the stored pixels are to be turned to be seen upright.
enum class Orientation {
    upright = 1,
    mirrored = 2,            // left and right swapped
    upsideDown = 3,          // turned half way
    mirroredUpsideDown = 4,  // top and bottom swapped
    transposed = 5,          // mirrored, then turned a quarter anticlockwise
    turnedClockwise = 6,     // to be turned a quarter clockwise
    transverse = 7,          // mirrored, then turned a quarter clockwise
    turnedAnticlockwise = 8  // to be turned a quarter anticlockwise
};

// The orientation in an APP1 segment's data ("Exif\0\0" and a TIFF structure whose first directory holds the
// Orientation tag); nullopt when the segment is no Exif, is cut short or malformed, or holds no valid orientation.
std::optional<Orientation> read(ByteView app1);

// Turns `image` upright: it is replaced by the image as seen (its width and height swapped for a quarter turn).
void makeUpright(ImageReader::RGBA& image, Orientation orientation);

}  // namespace drovane::ExifOrientation
