/*
 * Appends JSON text to a growing byte buffer, tracking the bytes written separately from the
 * buffer's size.
 */
#include "Model/JSONTextWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "Model/JSONCoding.h"

namespace drovane {

JSONTextWriter::JSONTextWriter(size_t capacity) : out_(capacity) {}

uint8_t* JSONTextWriter::room(size_t count) {
    // Grows at least twofold: with 100 bytes, 90 used and 20 asked for, the buffer becomes 200
    // bytes.
    if (out_.size() - used_ < count) out_.resize(std::max(out_.size() * 2, used_ + count));
    uint8_t* at = out_.data() + used_;
    used_ += count;
    return at;
}

void JSONTextWriter::raw(std::string_view text) {
    if (!text.empty()) std::memcpy(room(text.size()), text.data(), text.size());
}

void JSONTextWriter::raw(char c) { *room(1) = static_cast<uint8_t>(c); }

void JSONTextWriter::string(std::string_view text) {
    const bool plain =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        raw(JSONCoding::JSON(std::string(text)).dump(-1, ' ', false, JSONCoding::JSON::error_handler_t::strict));
        return;
    }
    uint8_t* at = room(text.size() + 2);
    at[0] = '"';
    // An empty view may carry a null pointer, which memcpy must not receive.
    if (!text.empty()) std::memcpy(at + 1, text.data(), text.size());
    at[text.size() + 1] = '"';
}

void JSONTextWriter::number(uint64_t value) {
    // The largest uint64_t has 20 digits, so 24 chars always suffice.
    char digits[24];
    raw(std::string_view(digits,
                         static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
}

Bytes JSONTextWriter::take() && {
    // Drops the unused tail so the bytes returned are exactly those written.
    out_.resize(used_);
    return std::move(out_);
}

}  // namespace drovane
