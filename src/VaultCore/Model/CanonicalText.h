#pragma once
// Texts of the item model compare by Unicode canonical equivalence: a precomposed letter equals its decomposed
// form. These helpers give that comparison (through NFC) and the Unicode lower-casing of hosts.
// Text that is not valid UTF-8 is used byte for byte. Secrets are compared here too (a password against its earlier
// value): the copies made only to compare are wiped, and a result is the caller's to wipe.

#include <cstddef>
#include <string>
#include <string_view>

namespace drovane::CanonicalText {

// The NFC form of the text.
std::string normalized(std::string_view text);
// True when both texts have the same NFC form.
bool equal(std::string_view a, std::string_view b);
// Orders texts by their NFC forms, so a map keyed with it finds a key in either form.
struct Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
// A hash that agrees with `equal`.
size_t hash(std::string_view text);
// Full Unicode lower case (simple case mapping per code point).
std::string lowercased(std::string_view text);

}  // namespace drovane::CanonicalText
