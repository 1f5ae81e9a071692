#include "Bridge/BridgeRequest.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Model/JSONCoding.h"
#include "Model/SecretJSON.h"

namespace drovane {

namespace {

using JSON = nlohmann::json;

// Signals a member of the wrong type or form; caught in decode().
struct Malformed {};

// A whole number in the signed 64-bit range, written as an integer (7) or with a zero fraction (7.0, 7e0).
int64_t wholeNumber(const JSON& value) {
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) throw Malformed{};
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is exactly representable; every double below it and at least -2^63 converts without overflow.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0)
            return static_cast<int64_t>(number);
    }
    throw Malformed{};
}

std::string text(const JSON& value) {
    if (!value.is_string()) throw Malformed{};
    return value.get<std::string>();
}

UUID uuid(const JSON& value) {
    auto id = UUID::parse(text(value));
    if (!id) throw Malformed{};
    return *id;
}

// Absent and null both read as an empty field.
template <typename T>
std::optional<T> optionalMember(const JSON& object, const char* name, T (*read)(const JSON&)) {
    auto member = object.find(name);
    if (member == object.end() || member->is_null()) return std::nullopt;
    return read(*member);
}

template <typename T>
T requiredMember(const JSON& object, const char* name, T (*read)(const JSON&)) {
    auto value = optionalMember(object, name, read);
    if (!value) throw Malformed{};
    return *value;
}

}  // namespace

BridgeRequest::~BridgeRequest() {
    if (password) wipe(*password);
}

std::optional<BridgeRequest> BridgeRequest::decode(ByteView payload) {
    // Invalid UTF-8, trailing text, comments and nesting past the bound make the parse fail. A "save" carries a
    // password: the parser's own buffers are wiped too.
    JSON json;
    try {
        json = SecretJSON::decode(payload);
    } catch (const JSONCoding::Error&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    struct WipeOnExit {
        JSON& json;
        ~WipeOnExit() { JSONCoding::wipeStrings(json); }  // "save" carries a password
    } wipeOnExit{json};
    try {
        BridgeRequest request;
        request.id = requiredMember(json, "id", wholeNumber);
        request.type = requiredMember(json, "type", text);
        request.origin = optionalMember(json, "origin", text);
        request.url = optionalMember(json, "url", text);
        request.itemID = optionalMember(json, "itemID", uuid);
        request.username = optionalMember(json, "username", text);
        request.password = optionalMember(json, "password", text);
        request.title = optionalMember(json, "title", text);
        request.query = optionalMember(json, "query", text);
        request.field = optionalMember(json, "field", text);
        request.target = optionalMember(json, "target", text);
        request.limit = optionalMember(json, "limit", wholeNumber);
        return request;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

}  // namespace drovane
