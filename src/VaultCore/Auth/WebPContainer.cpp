#include "Auth/WebPContainer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace drovane::ImageReader::detail::WebPContainer {

namespace {

constexpr size_t chunkHeaderBytes = 8;  // its type and its data's size
constexpr size_t riffHeaderBytes = 12;  // "RIFF", the size of what follows, "WEBP"
constexpr size_t vp8xBytes = 10;        // flags and the canvas's size
constexpr size_t anmfHeaderBytes = 16;  // the frame's place, size, duration and flags, before its chunks
constexpr uint8_t animationFlag = 0x02;

uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool hasType(ByteView bytes, std::string_view type) {
    return bytes.size() >= type.size() && std::memcmp(bytes.data(), type.data(), type.size()) == 0;
}

struct Chunk {
    ByteView data;   // without the padding
    ByteView whole;  // its header, data and the byte that pads an odd size (when the file has it)
    bool is(std::string_view type) const { return hasType(whole, type); }
};

// The chunk `rest` starts with; nullopt when its header or data runs past the end of `rest`.
std::optional<Chunk> chunkAt(ByteView rest) {
    if (rest.size() < chunkHeaderBytes) return std::nullopt;
    const size_t size = littleEndian32(rest.data() + 4);
    if (size > rest.size() - chunkHeaderBytes) return std::nullopt;
    const size_t padded = std::min(rest.size(), chunkHeaderBytes + size + size % 2);
    return Chunk{rest.subspan(chunkHeaderBytes, size), rest.first(padded)};
}

FirstFrame found(ByteView chunks) { return {Outcome::found, chunks}; }

// The frame whose chunks `rest` starts with: a VP8 or VP8L chunk, or an ALPH chunk and the VP8 chunk right after it
// (a VP8L image carries its own alpha).
FirstFrame frameAt(ByteView rest) {
    const std::optional<Chunk> first = chunkAt(rest);
    if (!first) return {};
    if (first->is("VP8 ") || first->is("VP8L")) return found(first->whole);
    if (!first->is("ALPH")) return {};
    const std::optional<Chunk> image = chunkAt(rest.subspan(first->whole.size()));
    if (!image || !image->is("VP8 ")) return {};
    return found(rest.first(first->whole.size() + image->whole.size()));
}

}  // namespace

FirstFrame firstFrame(ByteView file, const std::stop_token& cancel) {
    if (file.size() < riffHeaderBytes || !hasType(file, "RIFF") || !hasType(file.subspan(8), "WEBP")) return {};
    // What the RIFF header says follows it, "WEBP" and the chunks; bytes past it are no part of the file.
    const size_t riffBytes = littleEndian32(file.data() + 4);
    if (riffBytes < 4 || riffBytes > file.size() - chunkHeaderBytes) return {};  // cut short
    const ByteView chunks = file.subspan(riffHeaderBytes, riffBytes - 4);

    const std::optional<Chunk> first = chunkAt(chunks);
    if (!first) return {};
    if (first->is("VP8 ") || first->is("VP8L")) return found(first->whole);  // a simple file
    if (!first->is("VP8X") || first->data.size() < vp8xBytes) return {};
    const bool animation = (first->data[0] & animationFlag) != 0;
    ByteView rest = chunks.subspan(first->whole.size());
    for (size_t walked = 0;; ++walked) {
        if (walked % chunksBetweenCancels == 0 && cancel.stop_requested()) return {Outcome::cancelled, {}};
        const std::optional<Chunk> chunk = chunkAt(rest);
        if (!chunk) return {};  // no frame before the end, or a chunk runs past it
        if (animation && chunk->is("ANMF")) {
            if (chunk->data.size() < anmfHeaderBytes) return {};
            return frameAt(chunk->data.subspan(anmfHeaderBytes));
        }
        if (!animation && (chunk->is("ALPH") || chunk->is("VP8 ") || chunk->is("VP8L"))) return frameAt(rest);
        rest = rest.subspan(chunk->whole.size());
    }
}

}  // namespace drovane::ImageReader::detail::WebPContainer
