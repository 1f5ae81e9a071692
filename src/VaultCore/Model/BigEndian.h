#pragma once
// Unsigned numbers written most significant byte first, as the vault's binary files hold them.

#include <cstddef>
#include <cstdint>

#include "Bytes.h"

namespace drovane::BigEndian {

// The number in the `length` bytes of `data` from `offset`; the caller has checked that they are there.
template <class Number>
Number read(ByteView data, size_t offset, size_t length = sizeof(Number)) {
    Number value = 0;
    for (size_t i = 0; i < length; ++i) value = static_cast<Number>(value << 8 | data[offset + i]);
    return value;
}

// Appends the low `length` bytes of `value`.
template <class Number>
void append(Bytes& out, Number value, size_t length = sizeof(Number)) {
    for (size_t i = length; i-- > 0;) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace drovane::BigEndian
