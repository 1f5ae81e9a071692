#pragma once
// One earlier value of a secret field, kept in an item's history.

#include <string>

#include "Model/JSONCoding.h"
#include "Model/Timestamp.h"

namespace drovane {

struct SecretRevision {
    std::string field;  // the field key
    std::string value;  // the value before it changed
    Timestamp changedAt;

    // Rounds `changedAt` to whole milliseconds.
    SecretRevision(std::string field, std::string value, Timestamp changedAt);
    SecretRevision(const SecretRevision&) = default;
    SecretRevision(SecretRevision&&) = default;
    SecretRevision& operator=(const SecretRevision&) = default;
    SecretRevision& operator=(SecretRevision&&) = default;
    ~SecretRevision();  // wipes the value

    // Texts compare by canonical equivalence.
    bool operator==(const SecretRevision& other) const;

    // All three members are written and required. Decoding throws JSONCoding::Error.
    JSONCoding::JSON toJSON() const;
    static SecretRevision fromJSON(const JSONCoding::JSON& json);
};

}  // namespace drovane
