#pragma once
// Texts of the item model compare by Unicode canonical equivalence: a precomposed letter equals its decomposed
// form. These helpers give that comparison (through NFC, Unicode.h) for equality, ordered maps and hashing.

#include <cstddef>
#include <string_view>

namespace drovane::CanonicalText {

// True when both texts have the same NFC form.
bool equal(std::string_view a, std::string_view b);
// Orders texts by their NFC forms, so a map keyed with it finds a key in either form.
struct Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
// A hash that agrees with `equal`.
size_t hash(std::string_view text);

}  // namespace drovane::CanonicalText
