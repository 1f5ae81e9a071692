/*
 * Implements SecureBytes on libsodium's guarded allocator. Every live object holds one allocation
 * of at least one byte, zeroed when it is made. A move passes that allocation on and leaves the
 * source null with count 0.
 */
#include "Crypto/SecureBytes.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Crypto/Sodium.h"
#include "Unicode.h"

namespace drovane {

namespace {

uint8_t* allocateGuarded(size_t count) {
    Sodium::ensureInitialized();
    // Rounding up to one byte gives even an empty buffer a real allocation, so pointer_ is null
    // only after a move.
    size_t size = std::max<size_t>(count, 1);
    auto* pointer = static_cast<uint8_t*>(sodium_malloc(size));
    if (pointer == nullptr) {
        std::fputs("guarded memory could not be allocated\n", stderr);
        std::abort();
    }
    // sodium_malloc does not hand back zeroed memory, so it is cleared here to keep the
    // zero-filled promise.
    sodium_memzero(pointer, size);
    return pointer;
}

}  // namespace

SecureBytes::SecureBytes(size_t count) : pointer_(allocateGuarded(count)), count_(count) {}

SecureBytes::SecureBytes(ByteView bytes) : SecureBytes(bytes.size()) {
    // The copy is skipped for an empty view, whose data pointer may be null.
    if (!bytes.empty()) std::memcpy(pointer_, bytes.data(), bytes.size());
}

SecureBytes SecureBytes::fromUTF8(std::string_view text) { return SecureBytes(asBytes(text)); }

SecureBytes::SecureBytes(SecureBytes&& other) noexcept : pointer_(other.pointer_), count_(other.count_) {
    other.pointer_ = nullptr;
    other.count_ = 0;
}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
    if (this != &other) {
        if (pointer_ != nullptr) sodium_free(pointer_);
        pointer_ = other.pointer_;
        count_ = other.count_;
        other.pointer_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

SecureBytes::~SecureBytes() {
    if (pointer_ != nullptr) sodium_free(pointer_);  // wipes before freeing
}

SecureBytes SecureBytes::clone() const { return SecureBytes(view()); }

void SecureBytes::wipe() {
    // The wipe covers the same max(count, 1) bytes that were allocated.
    if (pointer_ != nullptr) sodium_memzero(pointer_, std::max<size_t>(count_, 1));
}

bool SecureBytes::isAllZero() const { return count_ == 0 || sodium_is_zero(pointer_, count_) == 1; }

Bytes SecureBytes::toData() const { return Bytes(view().begin(), view().end()); }

std::optional<std::string> SecureBytes::utf8String() const {
    // Validity is checked on the guarded bytes before any copy is made into an ordinary
    // std::string.
    if (!Unicode::isValid(std::string_view(reinterpret_cast<const char*>(pointer_), count_))) return std::nullopt;
    return toString(view());
}

bool SecureBytes::operator==(const SecureBytes& other) const {
    if (count_ != other.count_) return false;
    // The zero-count shortcut keeps a moved-from object's null pointer out of sodium_memcmp.
    return count_ == 0 || sodium_memcmp(pointer_, other.pointer_, count_) == 0;
}

}  // namespace drovane
