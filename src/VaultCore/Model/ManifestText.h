#pragma once
// The manifest's JSON kept between writes. Encoding every entry anew at each save costs as much as the save's own
// disk writes in a vault of tens of thousands of items, yet a save changes one entry: this keeps the text of the
// "versions" object and changes only the entries set since, so an encoding costs one copy of the text.
//
// encode() gives exactly the bytes Manifest::encodedJSON gives for a manifest whose versions are the ones this text
// was made from with every set() since. A plain value; not thread-safe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Model/Manifest.h"

namespace drovane {

class ManifestText {
  public:
    explicit ManifestText(const std::map<std::string, uint64_t>& versions);

    // Mirrors versions[key] = version.
    void set(const std::string& key, uint64_t version);
    // The number of entries held.
    size_t count() const { return plain_ ? starts_.size() : fallback_.size(); }

    // `manifest`'s JSON, its deviceID, generation and headerHash as they are now and its versions from this text,
    // with room for `spareCapacity` more bytes.
    Bytes encode(const Manifest& manifest, size_t spareCapacity = 0) const;

  private:
    // The key of entry `index`, as written between its quotes.
    std::string_view keyAt(size_t index) const;
    // Where the digits of entry `index` begin, and how many there are.
    std::pair<size_t, size_t> digitsAt(size_t index) const;
    // Moves the starts of the entries from `index` on by `delta` bytes.
    void shift(size_t index, std::ptrdiff_t delta);

    // Keys that would need escaping make every encoding a full one (they never occur in a vault this program
    // writes, whose keys are UUID texts).
    bool plain_ = true;
    std::map<std::string, uint64_t> fallback_;  // the versions, only when !plain_
    std::string text_;                           // "key":version entries joined by ',' in key order
    std::vector<size_t> starts_;                 // the offset of each entry's opening quote, in key order
};

}  // namespace drovane
