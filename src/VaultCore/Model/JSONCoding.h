#pragma once
// The one JSON coding of every vault file: compact, keys sorted, timestamps as whole milliseconds since 1970,
// bytes as standard Base64, UUIDs as upper-case text. Readers ignore members they do not know.
// Coding failures throw JSONCoding::Error (or nlohmann's own exceptions); the caller maps them to a VaultError.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Crypto/WipingAllocator.h"
#include "Model/Timestamp.h"
#include "UUID.h"

namespace drovane::JSONCoding {

using JSON = nlohmann::json;  // std::map-backed: members come out sorted by key

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Containers nested deeper than this are refused when JSON is parsed: copying, printing, converting and wiping a
// tree recurse once per level, so a deeper document from outside could overflow the stack.
constexpr size_t maxNestingDepth = 512;

// Compact text with sorted keys. Throws on text that is not valid UTF-8. A tree may hold secrets (item details, a
// bridge reply's password): the text is written once, into memory that wipes every block it outgrows, the writer's
// own buffer included, and then copied into a buffer of its exact size, the one copy the caller wipes.
Bytes encode(const JSON& value);
// The same text, left in memory that is wiped when freed (for text that goes on into guarded memory, say).
WipingBytes encodeWiping(const JSON& value);
// Any valid JSON nested at most maxNestingDepth deep; throws Error otherwise.
JSON decode(ByteView bytes);
// decode() into any nlohmann JSON type (one with its own allocator, for instance).
template <class BasicJSON>
BasicJSON parse(ByteView bytes);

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

namespace detail {

// nlohmann's own tree builder, stopped at the first container one level too deep. The parser itself keeps its
// state on the heap, so only the walks over the finished tree need the bound.
template <class BasicJSON>
class NestingLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<BasicJSON> {
    using Builder = nlohmann::detail::json_sax_dom_parser<BasicJSON>;

  public:
    explicit NestingLimitedBuilder(BasicJSON& root) : Builder(root, true) {}
    bool start_object(std::size_t size) { return ++depth_ <= maxNestingDepth && Builder::start_object(size); }
    bool start_array(std::size_t size) { return ++depth_ <= maxNestingDepth && Builder::start_array(size); }
    bool end_object() {
        --depth_;
        return Builder::end_object();
    }
    bool end_array() {
        --depth_;
        return Builder::end_array();
    }

  private:
    size_t depth_ = 0;
};

}  // namespace detail

template <class BasicJSON>
BasicJSON parse(ByteView bytes) {
    BasicJSON root;
    detail::NestingLimitedBuilder<BasicJSON> builder(root);
    try {
        // nlohmann's JSON parser with our builder (its sax_parse would also instantiate the binary formats).
        auto input = nlohmann::detail::input_adapter(bytes.begin(), bytes.end());
        nlohmann::detail::parser<BasicJSON, decltype(input)> parser(std::move(input));
        if (parser.sax_parse(&builder, true)) return root;
    } catch (const typename BasicJSON::exception& e) {
        throw Error(std::string("invalid JSON: ") + e.what());
    }
    throw Error("invalid JSON: nested deeper than " + std::to_string(maxNestingDepth) + " levels");
}

}  // namespace drovane::JSONCoding
