// The simulated computers keep their keys and opened boxes in ordinary heap memory, not in libsodium's guarded
// pages: every guarded allocation maps pages and changes their protection, which costs far more than the sync step
// that asks for it, and the schedules check what syncing leaves behind, which guard pages never change. Defined
// here, these two functions take the place of libsodium's for this test program alone; SecureBytes, the only
// caller, still wipes what it frees, and every other test program runs on guarded memory.

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace {

// Room in front of each block for its size, keeping the alignment malloc gives.
constexpr size_t header = 16;

}  // namespace

extern "C" void* sodium_malloc(const size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(header + size));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + header;
}

extern "C" void sodium_free(void* pointer) {
    if (pointer == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - header;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    sodium_memzero(pointer, size);
    std::free(block);
}
