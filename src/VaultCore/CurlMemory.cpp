#include "CurlMemory.h"

#include <curl/curl.h>
#include <malloc.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace drovane::CurlMemory {

namespace {

void* plainMalloc(size_t size) { return std::malloc(size); }
void* plainCalloc(size_t count, size_t size) { return std::calloc(count, size); }

void wipingFree(void* pointer) {
    if (!pointer) return;
    sodium_memzero(pointer, malloc_usable_size(pointer));
    std::free(pointer);
}

void* wipingRealloc(void* pointer, size_t size) {
    // realloc would let go of the old block unwiped when it moves it: grow by hand.
    if (!pointer) return std::malloc(size);
    const size_t held = malloc_usable_size(pointer);
    if (size <= held && size > 0) return pointer;
    void* grown = std::malloc(std::max<size_t>(size, 1));
    if (!grown) return nullptr;
    std::memcpy(grown, pointer, std::min(held, size));
    wipingFree(pointer);
    return grown;
}

char* wipingStrdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

void useWipingAllocator() {
    // Before any other use of curl in the process, which would initialise it with the plain allocator.
    static const CURLcode code = curl_global_init_mem(CURL_GLOBAL_DEFAULT, &plainMalloc, &wipingFree, &wipingRealloc,
                                                      &wipingStrdup, &plainCalloc);
    (void)code;
}

}  // namespace drovane::CurlMemory
