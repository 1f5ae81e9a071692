#pragma once
// WebP files put together chunk by chunk: the forms of the container an encoder writes (an extended file with
// metadata, an animation) and forms it never writes (chunks of unknown kinds, in any number, chunks that run past the
// file's end). For the tests of the container's walk and the fuzz targets' seeds.

#include <string_view>
#include <vector>

#include "Bytes.h"

namespace drovane::test {

// One chunk: its type (four characters), the size of `data`, the data and, after an odd size, the byte that pads it.
Bytes webpChunk(std::string_view type, ByteView data);
// A WebP file holding `chunks` (each whole, as webpChunk makes it) after the RIFF header that counts them.
Bytes webpFile(const std::vector<Bytes>& chunks);
// The chunks of a WebP file after its RIFF header, each whole; throws std::runtime_error when one runs past the file.
std::vector<Bytes> webpChunksOf(ByteView file);
// `file`'s image: its chunks of the kinds ALPH, VP8 and VP8L, in order (an animation's are in its frames: none).
Bytes webpImageOf(ByteView file);

// The VP8X chunk of an extended file: a canvas of `width` by `height`, saying whether the file is an animation and
// whether its image has alpha.
Bytes vp8xChunk(int width, int height, bool animation, bool alpha);
// An ANIM chunk: a white background, looped for ever.
Bytes animChunk();
// An ANMF chunk: a frame of `width` by `height` at the canvas's top left, shown for 100 ms, of `image` (an ALPH and a
// VP8 chunk, or a VP8 or VP8L chunk, whole).
Bytes anmfChunk(int width, int height, ByteView image);

}  // namespace drovane::test
