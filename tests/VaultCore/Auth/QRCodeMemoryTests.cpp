// How much memory reading an image file asks for, seen from the allocator itself: this program puts itself in front
// of the C library's malloc and realloc and notes the largest request. A file can declare any size in a few bytes;
// what one decode asks for must follow the image, not the declaration.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "Auth/QRCode.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);

namespace {

std::atomic<size_t> largestRequest{0};

void note(size_t size) {
    size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

extern "C" void* malloc(size_t size) {
    note(size);
    return __libc_malloc(size);
}

extern "C" void* realloc(void* memory, size_t size) {
    note(size);
    return __libc_realloc(memory, size);
}

namespace drovane {
namespace {

Bytes bigEndian(uint32_t value) {
    return Bytes{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

// 41 bytes: the PNG signature, the header of a 500 by 500 grey image (small enough to pass every check on its
// declared size) and a data chunk that declares `length` bytes and holds none.
Bytes pngDeclaringData(uint32_t length) {
    Bytes file = toBytes("\x89PNG\r\n\x1a\n");
    for (const Bytes& part : {bigEndian(13), toBytes("IHDR"), bigEndian(500), bigEndian(500), Bytes{8, 0, 0, 0, 0},
                              bigEndian(0), bigEndian(length), toBytes("IDAT")})
        file.insert(file.end(), part.begin(), part.end());
    return file;
}

TEST(QRCodeMemory, APNGDeclaringHugeDataAsksForNoMoreThanItsImageNeeds) {
    for (uint32_t length : {0x5000'0000u, 0x7FFF'FFFFu, 0xFFFF'FFF0u}) {
        SCOPED_TRACE(length);
        const Bytes file = pngDeclaringData(length);
        ASSERT_EQ(file.size(), 41u);
        largestRequest = 0;
        EXPECT_EQ(QRCode::decode(ByteView(file)), std::vector<std::string>{});
        EXPECT_LT(largestRequest.load(), size_t(16) << 20) << "bytes asked for at once";
    }
}

}  // namespace
}  // namespace drovane
