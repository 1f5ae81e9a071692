#pragma once
// One earlier value of a field, kept in an item's history.

#include <string>

#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"

namespace drovane {

struct SecretRevision {
    std::string field;  // the field key
    std::string value;  // the value before it changed
    Timestamp changedAt;
    // Put into the history by a merge (the value of a copy the merge overruled) and shown by no save since: such a
    // value stays in the history whatever its cap, until a save shows it.
    bool unseen = false;

    // Rounds `changedAt` to whole milliseconds.
    SecretRevision(std::string field, std::string value, Timestamp changedAt);
    SecretRevision(const SecretRevision&) = default;
    SecretRevision(SecretRevision&&) = default;
    SecretRevision& operator=(const SecretRevision&) = default;
    SecretRevision& operator=(SecretRevision&&) = default;
    ~SecretRevision();  // wipes the value

    // Texts compare by canonical equivalence; whether the value was seen is no part of it.
    bool operator==(const SecretRevision& other) const;

    // "field", "value" and "changedAt" are written and required; "unseen" is written only when set, and read when
    // there (older readers ignore it). Decoding throws JSONCoding::Error.
    JSONCoding::JSON toJSON() const;
    static SecretRevision fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane
