/*
 * Writes JSON text into wiping memory and copies it into SecureBytes. Parses text into a tree
 * whose strings and containers use WipingAllocator, then copies that tree into the ordinary JSON
 * type; the wiping tree is gone when decode returns.
 */
#include "Model/SecretJSON.h"

#include <string>

#include "Crypto/WipingAllocator.h"

namespace drovane::SecretJSON {

namespace {

using WipingJSON =
    nlohmann::basic_json<std::map, std::vector, WipingString, bool, int64_t, uint64_t, double, WipingAllocator>;
using JSON = JSONCoding::JSON;

// The same tree in the other JSON type (ordinary or wiping memory).
template <class To, class From>
To converted(const From& value) {
    using ToString = typename To::string_t;
    // Copies node by node through recursion: objects and arrays rebuild each member, strings are
    // copied into the target's string type, and numbers keep their integer, unsigned or floating
    // kind.
    switch (value.type()) {
        case nlohmann::detail::value_t::object: {
            To object = To::object();
            for (const auto& [key, member] : value.items())
                object[ToString(key.begin(), key.end())] = converted<To>(member);
            return object;
        }
        case nlohmann::detail::value_t::array: {
            To array = To::array();
            for (const From& element : value) array.push_back(converted<To>(element));
            return array;
        }
        case nlohmann::detail::value_t::string: {
            const auto& text = value.template get_ref<const typename From::string_t&>();
            return ToString(text.begin(), text.end());
        }
        case nlohmann::detail::value_t::boolean:
            return value.template get<bool>();
        case nlohmann::detail::value_t::number_integer:
            return value.template get<int64_t>();
        case nlohmann::detail::value_t::number_unsigned:
            return value.template get<uint64_t>();
        case nlohmann::detail::value_t::number_float:
            return value.template get<double>();
        default:
            // Any other kind, null among them, becomes null.
            return nullptr;
    }
}

}  // namespace

SecureBytes encode(const JSON& value) {
    const WipingBytes text = JSONCoding::encodeWiping(value);
    return SecureBytes(ByteView(text.data(), text.size()));
}

// The wiping tree is a temporary, destroyed once converted returns its copy.
JSON decode(ByteView text) { return converted<JSON>(JSONCoding::parse<WipingJSON>(text)); }

}  // namespace drovane::SecretJSON
