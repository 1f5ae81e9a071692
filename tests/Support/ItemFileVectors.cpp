/*
 * Builds test inputs from a serialized item file by finding its version vector, the fourth
 * length-prefixed box after the fixed header, and then cutting the file just before that box or
 * flipping one bit in the middle of its contents.
 */
#include "Support/ItemFileVectors.h"

#include <cstdint>
#include <stdexcept>

#include "Model/BigEndian.h"
#include "Model/ItemFileHeader.h"

namespace drovane::test {

namespace {

// Where the vector's box starts (its length field) and how long the box is.
std::pair<size_t, size_t> vectorBox(ByteView file) {
    size_t offset = ItemFileHeader::size;
    for (int box = 1; box <= 4; ++box) {
        if (offset + 4 > file.size()) break;
        const size_t length = BigEndian::read<uint32_t>(file, offset);
        // Only a non-empty fourth box that ends exactly at the file's end counts; anything else
        // falls through to the throw.
        if (box == 4 && length > 0 && offset + 4 + length == file.size()) return {offset, length};
        offset += 4 + length;
    }
    throw std::runtime_error("the item file carries no version vector");
}

}  // namespace

Bytes withoutVersionVector(ByteView file) {
    const size_t start = vectorBox(file).first;
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
}

Bytes withVersionVectorDamaged(ByteView file) {
    const auto [start, length] = vectorBox(file);
    Bytes damaged(file.begin(), file.end());
    // For example, a 10-byte box flips the low bit of byte start + 4 + 5, inside the payload and
    // past the length field.
    damaged[start + 4 + length / 2] ^= 0x01;
    return damaged;
}

}  // namespace drovane::test
