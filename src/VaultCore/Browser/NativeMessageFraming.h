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

// Collects the bytes of one stream and hands out its frames in order. Owned by one reader at a time. Payloads may
// carry secrets (a "save" request holds a password), so no byte of them is left behind in memory it lets go: the
// buffer is wiped where a frame was taken out, before it grows into a larger one, and when the decoder goes.
class Decoder {
  public:
    Decoder() = default;
    ~Decoder();
    // Taking over another decoder wipes this one's buffer first.
    Decoder(Decoder&& other) noexcept;
    Decoder& operator=(Decoder&& other) noexcept;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Adds received bytes at the end of the buffer; an empty append changes nothing.
    void append(ByteView bytes);
    // The bytes received and not yet handed out.
    size_t buffered() const { return used_; }
    // The bytes the buffer holds room for. Growth doubles it, but never beyond the end of the frame at the front
    // (its header's length plus 4) unless the bytes received go further.
    size_t capacity() const { return storage_.size(); }

    // The next complete payload, removed from the buffer (a length of 0 gives an empty payload); nullopt while the
    // frame is incomplete. Throws VaultError::io "native message too large (N bytes)" when the buffered header
    // announces more than maxLength; the buffer is left as it was, so every later call throws again.
    // The returned payload is a copy that never shares storage with the buffer.
    std::optional<Bytes> next();

  private:
    // Where the first frame ends once `appended` is added: 4 plus its declared length; nullopt while its header is
    // incomplete or announces more than maxLength.
    std::optional<size_t> firstFrameEnd(ByteView appended) const;

    // Every byte of storage_ is owned (its size is its room), so all of it can be wiped; the first used_ are data.
    Bytes storage_;
    size_t used_ = 0;
};

}  // namespace drovane::NativeMessageFraming
