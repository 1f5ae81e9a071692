#pragma once
// The frame codec of every stream that carries browser messages: the browser's pipes to drovane-host and the
// bridge socket between drovane-host and the application. A frame is the payload's length as a 4-byte unsigned
// integer in the machine's byte order (little-endian here) followed by that many payload bytes. Payloads are opaque.

#include <cstdint>
#include <optional>

#include "Bytes.h"

namespace drovane::NativeMessageFraming {

// The largest payload length a decoder accepts (1 MiB).
inline constexpr uint32_t maxLength = 1'048'576;

// The payload prefixed with its length. Throws VaultError::io when the payload's size does not fit in 4 bytes,
// since no length field could describe it. Pure; callable from any thread.
Bytes frame(ByteView payload);

// Collects the bytes of one stream and hands out its frames in order. Owned by one reader at a time.
class Decoder {
  public:
    // Adds received bytes at the end of the buffer; an empty append changes nothing.
    void append(ByteView bytes);

    // The next complete payload, removed from the buffer (a length of 0 gives an empty payload); nullopt while the
    // frame is incomplete. Throws VaultError::io "native message too large (N bytes)" when the buffered header
    // announces more than maxLength; the buffer is left as it was, so every later call throws again.
    // The returned payload is a copy that never shares storage with the buffer.
    std::optional<Bytes> next();

  private:
    Bytes buffer_;
};

}  // namespace drovane::NativeMessageFraming
