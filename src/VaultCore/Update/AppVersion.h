#pragma once
// Dotted release versions such as 1.2.3: the running program's and the update feed's.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drovane {

struct AppVersion {
    // 1 to 4 components, each 0 or more, most significant first.
    std::vector<int64_t> parts;

    // Parses "1.2.3", optionally with one leading "v" or "V" and surrounding spaces or tabs (not line breaks).
    // Each component is a decimal integer in signed 64 bits, optionally signed, never negative; empty components
    // (as in "1..2") and more than four components give nullopt.
    static std::optional<AppVersion> parse(std::string_view text);

    // The components in decimal joined by "." ("v1.02.0" prints as "1.2.0").
    std::string description() const;

    // Component by component, a missing component counting as 0: 1.2 == 1.2.0, 1.2 < 1.10.
    friend std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b);
    friend bool operator==(const AppVersion& a, const AppVersion& b) { return (a <=> b) == 0; }
};

}  // namespace drovane
