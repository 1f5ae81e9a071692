#pragma once
// A WebP file's container, its RIFF chunks, walked to the first frame, whose chunks alone go to libwebp's decoder.
// Internal to the WebP decoder.
//
// A file may hold any number of chunks besides its image (metadata, chunks of kinds this reader does not know, an
// animation's later frames): millions of empty ones fit in the largest file read. The walk keeps nothing of the
// chunks it passes, allocates nothing, looks at the cancel every few thousand chunks, and stops at the first frame:
// what follows it is never read. The bytes are untrusted: every length is checked against what is left before it is
// used.

#include <cstddef>
#include <stop_token>

#include "Bytes.h"

namespace drovane::ImageReader::detail::WebPContainer {

enum class Outcome {
    found,
    broken,     // not a WebP file, a chunk runs past the file's end, or the frame is not where the format puts it
    cancelled,  // `cancel` asked to stop while the chunks were walked
};

struct FirstFrame {
    Outcome outcome = Outcome::broken;
    // When found: the frame's chunks, within the file's bytes, as libwebp's decoder reads them on their own: a VP8 or
    // VP8L chunk, or an ALPH chunk with the VP8 chunk right after it.
    ByteView chunks;
};

// How many chunks are walked between two looks at the cancel (the first is looked at too).
inline constexpr size_t chunksBetweenCancels = 4096;

// The first frame of a WebP file: a simple file's VP8 or VP8L chunk; in an extended file (VP8X), the first image after
// the chunks before it, or, for an animation, the image that starts the first ANMF chunk's frame data. Any chunk of
// another kind is passed over.
FirstFrame firstFrame(ByteView file, const std::stop_token& cancel);

}  // namespace drovane::ImageReader::detail::WebPContainer
