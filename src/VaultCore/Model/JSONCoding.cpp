/*
 * Turns JSON trees into the vault's text and back, and converts single members to and from
 * timestamps, Base64 bytes, UUIDs, strings and integers. Encoding runs nlohmann's serializer
 * directly into a WipingBytes buffer, so no plain string holds the text, while decode goes through
 * the depth-limited parse template. The member readers check the JSON type first and throw Error,
 * rather than letting the library convert the value or throw its own type_error.
 */
#include "Model/JSONCoding.h"

#include <cmath>
#include <memory>

namespace drovane::JSONCoding {

namespace {

// Where the JSON library's writer puts the text: a buffer that wipes each block it grows out of.
class WipingOutput : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    // Holds only a reference, so the buffer must outlive the writer that writes into it, as it
    // does inside encodeWiping.
    explicit WipingOutput(WipingBytes& text) : text_(text) {}
    void write_character(char c) override { text_.push_back(static_cast<uint8_t>(c)); }
    void write_characters(const char* s, size_t length) override { text_.insert(text_.end(), s, s + length); }

  private:
    WipingBytes& text_;
};

}  // namespace

WipingBytes encodeWiping(const JSON& value) {
    using Writer = nlohmann::detail::serializer<JSON>;
    WipingBytes text;
    // dump() would write into a string that frees what it outgrows as it was. The writer escapes each string in a
    // buffer inside itself, so it lives in wiping memory too, not on the stack.
    const auto writer = std::allocate_shared<Writer>(WipingAllocator<Writer>(), std::make_shared<WipingOutput>(text),
                                                     ' ', JSON::error_handler_t::strict);
    // The arguments ask for no pretty printing, no ASCII escaping of non-ASCII characters and an
    // indent step of zero.
    writer->dump(value, false, false, 0);
    return text;
}

Bytes encode(const JSON& value) {
    const WipingBytes text = encodeWiping(value);
    // The copy is sized to the text, and the wiping buffer is wiped when it is freed at the end of
    // this scope.
    return Bytes(text.begin(), text.end());
}

JSON decode(ByteView bytes) { return parse<JSON>(bytes); }

JSON timestamp(Timestamp seconds) {
    auto ms = millisecondsSince1970(seconds);
    if (!ms) throw Error("timestamp out of range");
    return *ms;
}

JSON bytes(ByteView data) { return base64Encode(data); }

JSON uuid(const UUID& id) { return id.uuidString(); }

// Integers are milliseconds and divide down to seconds, so 1500 reads as 1.5. A float is accepted
// only when it is whole and inside the int64_t range, so 1500.0 also reads as 1.5, while 1500.5,
// infinities and NaN fall through to the throw.
Timestamp toTimestamp(const JSON& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            throw Error("timestamp out of range");
        return static_cast<double>(value.get<int64_t>()) / 1000.0;
    }
    if (value.is_number_float()) {
        double ms = value.get<double>();
        // The lower bound is exactly -2^63, which is representable and so inclusive; 2^63 itself
        // does not fit int64_t, so it is excluded.
        if (std::isfinite(ms) && std::floor(ms) == ms && ms >= -9223372036854775808.0 && ms < 9223372036854775808.0)
            return static_cast<double>(static_cast<int64_t>(ms)) / 1000.0;
    }
    throw Error("timestamp is not a whole number of milliseconds");
}

Bytes toBytes(const JSON& value) {
    if (!value.is_string()) throw Error("bytes are not a string");
    auto data = base64Decode(value.get_ref<const std::string&>());
    if (!data) throw Error("bytes are not Base64");
    return *data;
}

UUID toUUID(const JSON& value) {
    if (!value.is_string()) throw Error("UUID is not a string");
    auto id = UUID::parse(value.get_ref<const std::string&>());
    if (!id) throw Error("not a UUID");
    return *id;
}

std::string toString(const JSON& value) {
    if (!value.is_string()) throw Error("not a string");
    return value.get<std::string>();
}

std::vector<std::string> toStrings(const JSON& value) {
    if (!value.is_array()) throw Error("not an array");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const JSON& element : value) texts.push_back(toString(element));
    return texts;
}

bool toBool(const JSON& value) {
    if (!value.is_boolean()) throw Error("not a Boolean");
    return value.get<bool>();
}

uint64_t toUInt64(const JSON& value) {
    // nlohmann reads every non-negative integer as unsigned.
    if (!value.is_number_unsigned()) throw Error("not an unsigned integer");
    return value.get<uint64_t>();
}

int64_t toInt64(const JSON& value) {
    // Non-negative numbers are stored unsigned, so values of 2^63 and above arrive here and are
    // refused rather than wrapping to negative.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(value.get<uint64_t>());
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    throw Error("not a signed 64-bit integer");
}

void wipeStrings(JSON& value) {
    // A walk with its own stack: a tree built in code (not by parse) may be nested deeper than the thread's stack.
    std::vector<JSON*> pending{&value};
    while (!pending.empty()) {
        // The reference is taken before pop_back, which removes only the pointer and not the
        // element it points to.
        JSON& next = *pending.back();
        pending.pop_back();
        if (next.is_string())
            wipe(next.get_ref<std::string&>());
        else if (next.is_structured())
            for (JSON& element : next) pending.push_back(&element);
    }
}

const JSON& required(const JSON& object, const char* key) {
    if (!object.is_object()) throw Error("not an object");
    auto it = object.find(key);
    if (it == object.end()) throw Error(std::string("missing member ") + key);
    return *it;
}

const JSON* optional(const JSON& object, const char* key) {
    if (!object.is_object()) throw Error("not an object");
    auto it = object.find(key);
    // A null member counts as absent here, unlike in required, which returns a null member as it
    // stands.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace drovane::JSONCoding
