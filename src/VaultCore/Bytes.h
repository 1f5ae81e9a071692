#pragma once
// Plain byte buffers and their standard Base64 text (alphabet with "+" and "/", "=" padding, no line breaks).
// Buffers that held a secret are wiped with wipe() before they are dropped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drovane {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string toString(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }
inline ByteView asBytes(std::string_view text) {
    return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string base64Encode(ByteView bytes);
// nullopt when the text is not valid standard Base64.
std::optional<Bytes> base64Decode(std::string_view text);
// Lower-case hexadecimal.
std::string hexEncode(ByteView bytes);
// The value (0 to 15) of one hexadecimal digit of either case; -1 when `c` is not one.
int hexDigitValue(char c);

// Overwrites the buffer's contents with zeros in a way the compiler cannot drop.
void wipe(Bytes& bytes);
// The text's whole room, past its end too: a string keeps a short text inside itself, and one moved from or cut
// short keeps what it held there.
void wipe(std::string& text);
// Overwrites 64 KiB of this thread's stack below the caller's frame: frames a secret went through keep what they
// held after they return.
void wipeStackBelow();

}  // namespace drovane
