#include "Browser/NativeMessageFraming.h"

#include <cstring>
#include <limits>
#include <string>

#include "VaultError.h"

namespace drovane::NativeMessageFraming {

Bytes frame(ByteView payload) {
    if (payload.size() > std::numeric_limits<uint32_t>::max())
        throw VaultError::io("native message too large (" + std::to_string(payload.size()) + " bytes)");
    const auto length = static_cast<uint32_t>(payload.size());
    Bytes out(sizeof length + payload.size());
    std::memcpy(out.data(), &length, sizeof length);
    if (!payload.empty()) std::memcpy(out.data() + sizeof length, payload.data(), payload.size());
    return out;
}

void Decoder::append(ByteView bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }

std::optional<Bytes> Decoder::next() {
    uint32_t length = 0;
    if (buffer_.size() < sizeof length) return std::nullopt;
    std::memcpy(&length, buffer_.data(), sizeof length);
    if (length > maxLength) throw VaultError::io("native message too large (" + std::to_string(length) + " bytes)");
    const size_t end = sizeof length + length;
    if (buffer_.size() < end) return std::nullopt;
    Bytes payload(buffer_.begin() + sizeof length, buffer_.begin() + static_cast<ptrdiff_t>(end));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(end));
    return payload;
}

}  // namespace drovane::NativeMessageFraming
