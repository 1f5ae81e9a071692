#pragma once
// A buffer for keys and decrypted secrets in libsodium's guarded memory (sodium_malloc: guard pages, never
// swapped where the system allows it). Zero-filled from birth; wiped and freed when the object goes away.
//
// Move-only: a secret is never copied by accident; clone() makes an explicit second copy. A moved-from object is
// empty (count 0). No lock: the owner keeps writers and readers of one buffer apart. Running out of guarded memory
// or an unusable libsodium stops the process.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Bytes.h"

namespace drovane {

class SecureBytes {
  public:
    // `count` zero bytes.
    explicit SecureBytes(size_t count = 0);
    // A copy of `bytes`, in order.
    explicit SecureBytes(ByteView bytes);
    // The UTF-8 bytes of `text`, without terminator (for passwords the user typed).
    static SecureBytes fromUTF8(std::string_view text);

    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;
    ~SecureBytes();

    // An independent copy in new guarded memory.
    SecureBytes clone() const;

    size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    const uint8_t* data() const { return pointer_; }
    uint8_t* data() { return pointer_; }
    ByteView view() const { return ByteView(pointer_, count_); }
    std::span<uint8_t> mutableView() { return std::span<uint8_t>(pointer_, count_); }

    // Calls `body` with a view of exactly count() bytes and returns its result; its exceptions pass through.
    template <class Body>
    decltype(auto) withUnsafeBytes(Body&& body) const {
        return body(view());
    }
    template <class Body>
    decltype(auto) withUnsafeMutableBytes(Body&& body) {
        return body(mutableView());
    }

    // Overwrites the whole buffer with zeros; the object stays usable and keeps its count.
    void wipe();
    // True when count is 0 or every byte is zero.
    bool isAllZero() const;
    // A copy in ordinary memory; the caller wipes it when done.
    Bytes toData() const;
    // The bytes as text when they are valid UTF-8 (no overlong forms, no surrogates), else nullopt.
    std::optional<std::string> utf8String() const;

    // Constant-time in the contents: equal counts and equal bytes. Different counts compare unequal at once.
    bool operator==(const SecureBytes& other) const;

  private:
    uint8_t* pointer_ = nullptr;  // one sodium_malloc allocation of max(count, 1) bytes; null only when moved from
    size_t count_ = 0;
};

}  // namespace drovane
