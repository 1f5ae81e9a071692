#include "Browser/NativeMessageFraming.h"

#include <sodium.h>

#include <algorithm>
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

Decoder::~Decoder() { wipe(storage_); }

Decoder::Decoder(Decoder&& other) noexcept : storage_(std::move(other.storage_)), used_(other.used_) {
    other.storage_.clear();
    other.used_ = 0;
}

Decoder& Decoder::operator=(Decoder&& other) noexcept {
    if (this == &other) return *this;
    wipe(storage_);
    storage_ = std::move(other.storage_);
    used_ = other.used_;
    other.storage_.clear();
    other.used_ = 0;
    return *this;
}

void Decoder::append(ByteView bytes) {
    if (bytes.empty()) return;
    if (storage_.size() - used_ < bytes.size()) {
        const size_t needed = used_ + bytes.size();
        // Doubling keeps appends cheap, but never past the end of the frame at the front: a peer that parks most of
        // a large frame then holds that frame's size, not twice it.
        size_t room = std::max(storage_.size() * 2, needed);
        if (auto end = firstFrameEnd(bytes)) room = std::max(needed, std::min(room, *end));
        // Grown by hand: a vector that reallocates itself frees the old block without wiping it.
        Bytes grown(room);
        if (used_ > 0) std::memcpy(grown.data(), storage_.data(), used_);
        wipe(storage_);
        storage_ = std::move(grown);
    }
    std::memcpy(storage_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

std::optional<size_t> Decoder::firstFrameEnd(ByteView appended) const {
    uint32_t length = 0;
    if (used_ + appended.size() < sizeof length) return std::nullopt;
    auto* header = reinterpret_cast<uint8_t*>(&length);
    const size_t fromStorage = std::min(used_, sizeof length);
    if (fromStorage > 0) std::memcpy(header, storage_.data(), fromStorage);
    std::memcpy(header + fromStorage, appended.data(), sizeof length - fromStorage);
    if (length > maxLength) return std::nullopt;  // refused by next(); nothing gained by bounding it here
    return sizeof length + length;
}

std::optional<Bytes> Decoder::next() {
    uint32_t length = 0;
    if (used_ < sizeof length) return std::nullopt;
    std::memcpy(&length, storage_.data(), sizeof length);
    if (length > maxLength) throw VaultError::io("native message too large (" + std::to_string(length) + " bytes)");
    const size_t end = sizeof length + length;
    if (used_ < end) return std::nullopt;
    Bytes payload(storage_.begin() + sizeof length, storage_.begin() + static_cast<ptrdiff_t>(end));
    // What follows moves to the front; the room it leaves behind, and with it the frame's last bytes, is wiped.
    std::memmove(storage_.data(), storage_.data() + end, used_ - end);
    sodium_memzero(storage_.data() + used_ - end, end);
    used_ -= end;
    return payload;
}

}  // namespace drovane::NativeMessageFraming
