#pragma once
// The secret half of an item: its detail fields by key and the history of earlier values of its secret fields,
// newest first. A plain value; texts compare, and keys are looked up, by Unicode canonical equivalence.
// Values are wiped when a details value is destroyed.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Model/CanonicalText.h"
#include "Model/JSONCoding.h"
#include "Model/SecretRevision.h"
#include "Model/Timestamp.h"

namespace drovane {

// Detail fields by key. Keys are stored as given; a key finds its entry in either normal form.
using ItemFields = std::map<std::string, std::string, CanonicalText::Less>;

struct ItemDetails {
    // The most revisions a continued history keeps.
    static constexpr size_t historyCap = 10;

    ItemFields fields;
    std::vector<SecretRevision> history;  // newest first

    ItemDetails() = default;
    ItemDetails(ItemFields fields, std::vector<SecretRevision> history);
    ItemDetails(const ItemDetails&) = default;
    ItemDetails(ItemDetails&&) = default;
    ItemDetails& operator=(const ItemDetails&) = default;
    ItemDetails& operator=(ItemDetails&&) = default;
    ~ItemDetails();

    // These details (about to be saved) with `previous.history` continued: for every secret field key whose
    // non-empty previous value differs from the new one (a missing key counts as empty), a revision holding the
    // previous value at `date` goes in front, and the history is cut to `historyCap` entries. With no change the
    // previous history is kept as it is, even when it is longer. Either way the save shows every value: none stays
    // unseen. This value's own history is not consulted.
    ItemDetails recordingChanges(const ItemDetails& previous, Timestamp date) const;

    // A history continued: `revisions` (newest first) in front of `earlier`, cut to `historyCap` entries.
    static std::vector<SecretRevision> continuedHistory(std::vector<SecretRevision> revisions,
                                                        const std::vector<SecretRevision>& earlier);

    bool operator==(const ItemDetails& other) const;

    // Both members are written and required. Decoding throws JSONCoding::Error.
    JSONCoding::JSON toJSON() const;
    static ItemDetails fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane
