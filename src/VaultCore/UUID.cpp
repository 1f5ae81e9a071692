#include "UUID.h"

#include <sodium.h>

#include <array>

#include "Crypto/Sodium.h"

namespace drovane {

UUID UUID::random() {
    Sodium::ensureInitialized();
    UUID id;
    randombytes_buf(id.bytes.data(), id.bytes.size());
    id.bytes[6] = (id.bytes[6] & 0x0F) | 0x40;
    id.bytes[8] = (id.bytes[8] & 0x3F) | 0x80;
    return id;
}

namespace {

// The value of each hex digit, either case, and 0xFF for every other byte: vaults parse one identifier per item
// when they sync, so the digits are looked up rather than tested.
constexpr std::array<uint8_t, 256> hexValues = [] {
    std::array<uint8_t, 256> values{};
    values.fill(0xFF);
    for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<uint8_t>(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values['a' + digit] = static_cast<uint8_t>(10 + digit);
        values['A' + digit] = static_cast<uint8_t>(10 + digit);
    }
    return values;
}();

}  // namespace

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    // Where each byte's two digits begin.
    static constexpr std::array<uint8_t, 16> starts{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    UUID id;
    unsigned invalid = 0;
    for (size_t byte = 0; byte < 16; ++byte) {
        uint8_t hi = hexValues[static_cast<unsigned char>(text[starts[byte]])];
        uint8_t lo = hexValues[static_cast<unsigned char>(text[starts[byte] + 1])];
        invalid |= hi | lo;
        id.bytes[byte] = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (invalid & 0xF0) return std::nullopt;
    return id;
}

std::string UUID::uuidString() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out(36, '-');
    size_t at = 0;
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
        out[at++] = digits[bytes[i] >> 4];
        out[at++] = digits[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace drovane
