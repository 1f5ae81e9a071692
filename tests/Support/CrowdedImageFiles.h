#pragma once
// PNG, JPEG and GIF files crowded with what their formats allow before the image in any number: millions of tiny
// chunks, segments or extension blocks, as many as fit in `bytes` (QRCode::maxFileBytes: the largest file read).
// Nothing bounds their number but the file's size. Made from files the encoders of ImageFiles.h wrote; they throw
// std::invalid_argument for another file, or when the file would be longer than `bytes`.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Bytes.h"

namespace drovane::test {

// `png` with chunks of `type`, each holding `data`, between its header chunk and the rest.
Bytes pngWithChunksBeforeTheImage(ByteView png, size_t bytes, std::string_view type, ByteView data = {});

// `jpeg` with segments of `marker` (an APPn or COM), each holding `data`, right after its start marker.
Bytes jpegWithSegmentsBeforeTheFrame(ByteView jpeg, size_t bytes, uint8_t marker, ByteView data = {});

// `gif` with extensions between its screen (and colour table) and its first image: empty comment extensions (3 bytes
// each: some 22 million in 64 MiB), or one comment extension of sub-blocks of one byte (2 bytes each).
enum class GIFFiller { emptyExtensions, oneExtensionOfTinyBlocks };
Bytes gifWithExtensionsBeforeTheImage(ByteView gif, size_t bytes, GIFFiller filler);

}  // namespace drovane::test
