#include "Model/SecretJSON.h"

#include <sodium.h>

#include <memory>
#include <string>

namespace drovane::SecretJSON {

namespace {

// Wipes every block before handing it back.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* pointer, size_t count) {
        sodium_memzero(pointer, count * sizeof(T));
        std::allocator<T>().deallocate(pointer, count);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

using WipingString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
using WipingJSON =
    nlohmann::basic_json<std::map, std::vector, WipingString, bool, int64_t, uint64_t, double, WipingAllocator>;
using JSON = JSONCoding::JSON;

WipingJSON toWiping(const JSON& value) {
    switch (value.type()) {
        case JSON::value_t::object: {
            WipingJSON object = WipingJSON::object();
            for (const auto& [key, member] : value.items())
                object[WipingString(key.begin(), key.end())] = toWiping(member);
            return object;
        }
        case JSON::value_t::array: {
            WipingJSON array = WipingJSON::array();
            for (const JSON& element : value) array.push_back(toWiping(element));
            return array;
        }
        case JSON::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            return WipingString(text.begin(), text.end());
        }
        case JSON::value_t::boolean:
            return value.get<bool>();
        case JSON::value_t::number_integer:
            return value.get<int64_t>();
        case JSON::value_t::number_unsigned:
            return value.get<uint64_t>();
        case JSON::value_t::number_float:
            return value.get<double>();
        default:
            return nullptr;
    }
}

JSON toOrdinary(const WipingJSON& value) {
    switch (value.type()) {
        case WipingJSON::value_t::object: {
            JSON object = JSON::object();
            for (const auto& [key, member] : value.items())
                object[std::string(key.begin(), key.end())] = toOrdinary(member);
            return object;
        }
        case WipingJSON::value_t::array: {
            JSON array = JSON::array();
            for (const WipingJSON& element : value) array.push_back(toOrdinary(element));
            return array;
        }
        case WipingJSON::value_t::string: {
            const WipingString& text = value.get_ref<const WipingString&>();
            return std::string(text.begin(), text.end());
        }
        case WipingJSON::value_t::boolean:
            return value.get<bool>();
        case WipingJSON::value_t::number_integer:
            return value.get<int64_t>();
        case WipingJSON::value_t::number_unsigned:
            return value.get<uint64_t>();
        case WipingJSON::value_t::number_float:
            return value.get<double>();
        default:
            return nullptr;
    }
}

}  // namespace

SecureBytes encode(const JSON& value) {
    WipingString text = toWiping(value).dump(-1, ' ', false, WipingJSON::error_handler_t::strict);
    return SecureBytes(asBytes(std::string_view(text.data(), text.size())));
}

JSON decode(ByteView text) {
    try {
        return toOrdinary(WipingJSON::parse(text.begin(), text.end()));
    } catch (const WipingJSON::exception& e) {
        throw JSONCoding::Error(std::string("invalid JSON: ") + e.what());
    }
}

}  // namespace drovane::SecretJSON
