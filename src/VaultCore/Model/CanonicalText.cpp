#include "Model/CanonicalText.h"

#include <utf8proc.h>

#include <cstdlib>
#include <functional>

namespace drovane::CanonicalText {

namespace {

bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Runs utf8proc_map over the text; false when it is not valid UTF-8.
bool mapped(std::string_view text, int options, std::string& out) {
    utf8proc_uint8_t* result = nullptr;
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &result, static_cast<utf8proc_option_t>(options));
    if (length < 0) return false;
    out.assign(reinterpret_cast<const char*>(result), static_cast<size_t>(length));
    std::free(result);
    return true;
}

}  // namespace

std::string normalized(std::string_view text) {
    std::string out;
    // NFC of ASCII is itself; invalid UTF-8 stays as it is.
    if (isASCII(text) || !mapped(text, UTF8PROC_STABLE | UTF8PROC_COMPOSE, out)) return std::string(text);
    return out;
}

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return normalized(a) == normalized(b);
}

bool Less::operator()(std::string_view a, std::string_view b) const {
    if (isASCII(a) && isASCII(b)) return a < b;
    return normalized(a) < normalized(b);
}

size_t hash(std::string_view text) { return std::hash<std::string>()(normalized(text)); }

std::string lowercased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t offset = 0, size = static_cast<utf8proc_ssize_t>(text.size());
    while (offset < size) {
        utf8proc_int32_t point = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes + offset, size - offset, &point);
        if (used <= 0) {  // not UTF-8: keep the byte, lower-cased if it is ASCII
            unsigned char c = bytes[offset];
            out.push_back(static_cast<char>(c < 0x80 && c >= 'A' && c <= 'Z' ? c + 32 : c));
            ++offset;
            continue;
        }
        utf8proc_uint8_t encoded[4];
        utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_tolower(point), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
        offset += used;
    }
    return out;
}

}  // namespace drovane::CanonicalText
