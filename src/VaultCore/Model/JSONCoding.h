#pragma once
// The one JSON coding of every vault file: compact, keys sorted, timestamps as whole milliseconds since 1970,
// bytes as standard Base64, UUIDs as upper-case text. Readers ignore members they do not know.
// Coding failures throw JSONCoding::Error (or nlohmann's own exceptions); the caller maps them to a VaultError.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane::JSONCoding {

using JSON = nlohmann::json;  // std::map-backed: members come out sorted by key

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compact text with sorted keys. Throws on text that is not valid UTF-8.
Bytes encode(const JSON& value);
// Any valid JSON; throws Error otherwise.
JSON decode(ByteView bytes);

JSON timestamp(Timestamp seconds);
JSON bytes(ByteView data);
JSON uuid(const UUID& id);

// Readers of one member's value; throw Error on a wrong type or form.
Timestamp toTimestamp(const JSON& value);
Bytes toBytes(const JSON& value);
UUID toUUID(const JSON& value);
std::string toString(const JSON& value);
std::vector<std::string> toStrings(const JSON& value);  // an array of strings
bool toBool(const JSON& value);
uint64_t toUInt64(const JSON& value);  // a JSON integer from 0 to 2^64 - 1
int64_t toInt64(const JSON& value);    // a JSON integer that fits signed 64 bits

// Overwrites every string value in the tree with zeros (member names stay); for trees that held secrets.
void wipeStrings(JSON& value);

// Member access: `required` throws Error when the member is missing; `optional` returns nullptr for a missing or
// null member.
const JSON& required(const JSON& object, const char* key);
const JSON* optional(const JSON& object, const char* key);

}  // namespace drovane::JSONCoding
