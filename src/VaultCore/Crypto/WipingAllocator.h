#pragma once
// An allocator for ordinary containers that hold secrets and grow (JSON text, request headers): every block it
// hands back is wiped first, including those a string or vector outgrows on the way. Stateless; all instances are
// interchangeable.
//
// A WipingString short enough to sit inside the string object itself (15 bytes) is not allocated at all: where
// that object lives in freed memory, wipe it before it goes.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drovane {

template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* pointer, size_t count) {
        sodium_memzero(pointer, count * sizeof(T));
        std::allocator<T>().deallocate(pointer, count);
    }

    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

using WipingString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
using WipingBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

}  // namespace drovane
