/*
 * Keeps the "versions" object of a manifest as one string plus the start offset of every entry, so
 * set() edits one entry in place and encode() wraps the string in the other members. A key that
 * would need escaping drops everything to a plain map that is encoded in full each time. The
 * entries stay in std::map key order, which both the binary search in set() and the sorted-key
 * output rely on.
 */
#include "Model/ManifestText.h"

#include <algorithm>
#include <charconv>

#include "Model/JSONTextWriter.h"

namespace drovane {

namespace {

// A key JSONTextWriter::string writes as it stands.
bool isPlain(std::string_view key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

std::string entry(std::string_view key, uint64_t version) {
    // 24 bytes hold the 20 digits of the largest uint64_t.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, version).ptr;
    std::string text;
    // Three bytes for the two quotes and the colon: key "AB" with version 7 gives "AB":7.
    text.reserve(key.size() + 3 + size_t(end - digits));
    text += '"';
    text += key;
    text += "\":";
    text.append(digits, end);
    return text;
}

}  // namespace

ManifestText::ManifestText(const std::map<std::string, uint64_t>& versions) {
    plain_ = std::ranges::all_of(versions, [](const auto& item) { return isPlain(item.first); });
    if (!plain_) {
        fallback_ = versions;
        return;
    }
    starts_.reserve(versions.size());
    text_.reserve(versions.size() * 48);
    for (const auto& [key, version] : versions) {
        if (!starts_.empty()) text_ += ',';
        starts_.push_back(text_.size());
        text_ += entry(key, version);
    }
}

std::string_view ManifestText::keyAt(size_t index) const {
    // Skips the opening quote; the next quote closes the key because plain keys hold none.
    const size_t open = starts_[index] + 1;
    return std::string_view(text_).substr(open, text_.find('"', open) - open);
}

std::pair<size_t, size_t> ManifestText::digitsAt(size_t index) const {
    // Example: for the text "A":7,"B":12 with starts 0 and 6, entry 0 has its digits at 4, length
    // 1, ending before the comma, and entry 1 has them at 10, length 2, ending at the text's end.
    const size_t first = starts_[index] + keyAt(index).size() + 3;
    const size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : text_.size();
    return {first, end - first};
}

void ManifestText::shift(size_t index, std::ptrdiff_t delta) {
    for (size_t i = index; i < starts_.size(); ++i) starts_[i] = size_t(std::ptrdiff_t(starts_[i]) + delta);
}

void ManifestText::set(const std::string& key, uint64_t version) {
    if (!plain_ || !isPlain(key)) {
        if (plain_) {
            // Back to a full encoding for every write: read the entries out of the text once.
            for (size_t i = 0; i < starts_.size(); ++i) {
                auto [first, length] = digitsAt(i);
                uint64_t value = 0;
                // Plain entries hold only digits written by to_chars, so each one parses back to
                // its value.
                std::from_chars(text_.data() + first, text_.data() + first + length, value);
                fallback_.emplace(std::string(keyAt(i)), value);
            }
            plain_ = false;
            text_.clear();
            starts_.clear();
        }
        fallback_[key] = version;
        return;
    }
    // Binary search over the entries, which are in key order as std::map keeps them.
    size_t low = 0, high = starts_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        // Finds the first entry whose key is not less than `key`, the place std::map would keep
        // it.
        if (keyAt(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    const std::string text = entry(key, version);
    if (low < starts_.size() && keyAt(low) == key) {
        auto [first, length] = digitsAt(low);
        const std::string_view digits = std::string_view(text).substr(key.size() + 3);
        text_.replace(first, length, digits);
        // Later entries move by the change in digit count, for example +1 when 9 becomes 10.
        shift(low + 1, std::ptrdiff_t(digits.size()) - std::ptrdiff_t(length));
        return;
    }
    if (low < starts_.size()) {
        const size_t at = starts_[low];
        // The new entry takes the old start of entry `low`, with a comma before that entry.
        text_.insert(at, text + ',');
        starts_.insert(starts_.begin() + std::ptrdiff_t(low), at);
        shift(low + 1, std::ptrdiff_t(text.size() + 1));
    } else {
        if (!starts_.empty()) text_ += ',';
        starts_.push_back(text_.size());
        text_ += text;
    }
}

Bytes ManifestText::encode(const Manifest& manifest, size_t spareCapacity) const {
    if (!plain_) {
        Manifest copy = manifest;
        copy.versions = fallback_;
        return copy.encodedJSON(spareCapacity);
    }
    JSONTextWriter out(160 + text_.size() + spareCapacity);
    out.raw("{\"deviceID\":");
    out.string(manifest.deviceID.uuidString());
    out.raw(",\"generation\":");
    out.number(manifest.generation);
    out.raw(",\"headerHash\":");
    out.string(base64Encode(manifest.headerHash));
    out.raw(",\"versions\":{");
    out.raw(text_);
    out.raw("}}");
    return std::move(out).take();
}

}  // namespace drovane
