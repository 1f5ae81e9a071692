/*
 * Base64 and hex conversions plus memory wiping, all built on libsodium. The encoders return new
 * strings. The decoder either returns the whole decoded buffer or nothing. The wipe helpers zero
 * buffers, strings and a stretch of stack so that secrets do not linger.
 */
#include "Bytes.h"

#include <sodium.h>

namespace drovane {

std::string base64Encode(ByteView bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // drop the terminating zero
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    // Room for three bytes per full group of four characters, plus three for a trailing partial
    // group: 8 characters give 9 bytes, of which at most 6 are used.
    Bytes out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char* end = nullptr;
    // Decoding stops at the first character that is not Base64, so comparing `end` with the text's
    // end rejects trailing junk: for "QUJD!" end points at "!".
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string hexEncode(ByteView bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High nibble first, so 0xA5 becomes "a5".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void wipe(Bytes& bytes) {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

// Zeroes capacity(), not size(), so bytes past the current end are cleared too.
void wipe(std::string& text) { sodium_memzero(text.data(), text.capacity()); }

// noinline puts `area` in a frame below the caller's. The empty asm with a memory clobber makes
// the zeroed array look used, so the zeroing is not dropped as a dead store.
[[gnu::noinline]] void wipeStackBelow() {
    uint8_t area[65536];
    sodium_memzero(area, sizeof area);
    asm volatile("" : : "r"(area) : "memory");
}

}  // namespace drovane
