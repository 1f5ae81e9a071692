#pragma once
// WebP files for the bounds on what libwebp takes: forms its encoder never writes, put together bit by bit as a
// forger would, and large encoder-made files kept compressed in tests/Support/images (a few hundred bytes each where
// the files take hundreds of kilobytes). They throw std::runtime_error when a file cannot be read or has no such part.
//
// The kept files were written with libwebp 1.2's encoder (method 0, quality 10, one segment, no filter) from a light
// grey picture whose alpha is opaque and transparent in squares of 64 pixels, coded losslessly as the encoder chooses:
//   lossy-alpha-16383.webp.gz  16383 by 16383, the largest side WebP has;
//   lossy-alpha-8192.webp.gz   8192 by 8192.

#include <cstddef>
#include <string>

#include "Bytes.h"

namespace drovane::test {

// The file tests/Support/images/<name>.gz, uncompressed.
Bytes keptImage(const std::string& name);

// A lossless WebP of `side` by `side` transparent pixels whose code-group image (one entry per 4 by 4 block) names
// `groups` code groups (at most 65,536, and at most one per block), each of five one-symbol codes, with a colour cache
// of `cacheBits` bits (0 to 11). libwebp makes Huffman tables of 12 to 20 KiB for each group before it decodes a pixel,
// whatever the side: 65,536 groups ask for 0.7 to 1.25 GiB.
Bytes losslessWebPWithCodeGroups(int side, int groups, int cacheBits);

// `file`, a lossy WebP with alpha, with its alpha coded in the lossless form without a palette, which libwebp decodes
// into 4 bytes a pixel: no transform and codes of one symbol (every pixel opaque), a few bytes whatever the size.
Bytes withPlainLosslessAlpha(ByteView file);

// Files of as many chunks as fit in `bytes` (QRCode::maxFileBytes: the largest file read), around the image of a still
// WebP `still` (its ALPH and VP8 chunks, or its VP8L chunk). Nothing bounds the number of chunks or frames a file
// holds but its size.
enum class FillerPlace { afterTheImage, beforeTheImage };
// An extended file (VP8X) of the image and empty chunks of a kind no reader knows (8 bytes each: some 8.4 million in
// 64 MiB), after the image or between the VP8X chunk and the image.
Bytes withEmptyChunks(ByteView still, size_t bytes, FillerPlace place);
// An animation whose first frame is the image, and its other frames one transparent pixel each (40 bytes each: some
// 1.7 million in 64 MiB).
Bytes asFirstOfManyFrames(ByteView still, size_t bytes);

}  // namespace drovane::test
