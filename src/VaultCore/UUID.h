#pragma once
// 128-bit identifiers. Text form: 36-character canonical 8-4-4-4-12, written upper case, parsed in either case.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace drovane {

struct UUID {
    std::array<uint8_t, 16> bytes{};

    // A fresh random (version 4) identifier.
    static UUID random();
    // Parses the canonical text in either case; nullopt for anything else.
    static std::optional<UUID> parse(std::string_view text);
    // Upper-case canonical text.
    std::string uuidString() const;

    auto operator<=>(const UUID&) const = default;
};

}  // namespace drovane

template <>
struct std::hash<drovane::UUID> {
    size_t operator()(const drovane::UUID& id) const noexcept {
        size_t h = 0;
        for (uint8_t b : id.bytes) h = h * 131 + b;
        return h;
    }
};
