#include "Model/CanonicalText.h"

#include <sodium.h>
#include <utf8proc.h>

#include <functional>
#include <vector>

#include "Crypto/WipingAllocator.h"

namespace drovane::CanonicalText {

namespace {

bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// The NFC form of UTF-8 `text` into `out`; false when it is not valid UTF-8. The code points it goes through are
// kept in a buffer of our own, wiped when it goes (utf8proc_map would leave them in a block it shrinks), since the
// texts compared this way include secrets (a password against its earlier value).
bool composed(std::string_view text, std::string& out) {
    const auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    const utf8proc_ssize_t count = utf8proc_decompose(bytes, size, nullptr, 0, options);
    if (count < 0) return false;
    // Room for the code points, which the re-encoding overwrites with the UTF-8 in place (never longer).
    std::vector<utf8proc_int32_t, WipingAllocator<utf8proc_int32_t>> points(static_cast<size_t>(count) + 1);
    if (utf8proc_decompose(bytes, size, points.data(), count, options) != count) return false;
    const utf8proc_ssize_t length = utf8proc_reencode(points.data(), count, options);
    if (length < 0) return false;
    out.assign(reinterpret_cast<const char*>(points.data()), static_cast<size_t>(length));
    return true;
}

// A normalised copy made only to compare: wiped when it goes.
struct Normalized {
    std::string text;
    explicit Normalized(std::string_view from) : text(normalized(from)) {}
    ~Normalized() { sodium_memzero(text.data(), text.size()); }
};

// The size of `text` lower-cased: the bytes its code points' lower cases take, invalid bytes kept one for one.
size_t lowercasedSize(std::string_view text) {
    size_t total = 0;
    auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t offset = 0, size = static_cast<utf8proc_ssize_t>(text.size());
    while (offset < size) {
        utf8proc_int32_t point = 0;
        utf8proc_ssize_t used = utf8proc_iterate(bytes + offset, size - offset, &point);
        if (used <= 0) {
            ++total;
            ++offset;
            continue;
        }
        utf8proc_uint8_t encoded[4];
        total += static_cast<size_t>(utf8proc_encode_char(utf8proc_tolower(point), encoded));
        offset += used;
    }
    return total;
}

}  // namespace

std::string normalized(std::string_view text) {
    std::string out;
    // NFC of ASCII is itself; invalid UTF-8 stays as it is.
    if (isASCII(text) || !composed(text, out)) return std::string(text);
    return out;
}

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return Normalized(a).text == Normalized(b).text;
}

bool Less::operator()(std::string_view a, std::string_view b) const {
    if (isASCII(a) && isASCII(b)) return a < b;
    return Normalized(a).text < Normalized(b).text;
}

size_t hash(std::string_view text) { return std::hash<std::string>()(Normalized(text).text); }

std::string lowercased(std::string_view text) {
    std::string out;
    out.reserve(lowercasedSize(text));  // exactly: a string that grows leaves what it held in the block it gives back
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
