/*
 * Parses, prints and orders dotted versions. parse trims blanks, drops one leading v or V, and
 * splits on '.'; it hands each piece to component, which accepts only decimal digits with an
 * optional sign. Comparison pads the shorter version with zeros.
 */
#include "Update/AppVersion.h"

#include <charconv>

#include "Unicode.h"

namespace drovane {

namespace {

std::optional<int64_t> component(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    uint64_t magnitude = 0;
    // from_chars reports values past 64 bits as out of range, which gives nullopt.
    // 9223372036854775808 fits in uint64_t but fails the INT64_MAX check below.
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    if (negative) {
        // "-0" is zero, not negative; every other signed value is refused.
        if (magnitude != 0) return std::nullopt;
        return 0;
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

}  // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view untrimmed) {
    // Spaces and tabs as Unicode counts them, not line breaks.
    std::string trimmed = Unicode::trimmed(untrimmed, Unicode::isBlank);
    std::string_view text = trimmed;
    // An empty text or a bare "v" reaches component as an empty piece and fails.
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    AppVersion version;
    for (;;) {
        size_t dot = text.find('.');
        auto value = component(text.substr(0, dot));
        if (!value) return std::nullopt;
        version.parts.push_back(*value);
        // Checked right after each push, so a fifth component fails before the rest of the text is
        // read.
        if (version.parts.size() > 4) return std::nullopt;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return version;
}

std::string AppVersion::description() const {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(parts[i]);
    }
    return text;
}

std::weak_ordering operator<=>(const AppVersion& a, const AppVersion& b) {
    size_t count = std::max(a.parts.size(), b.parts.size());
    for (size_t i = 0; i < count; ++i) {
        int64_t left = i < a.parts.size() ? a.parts[i] : 0;
        int64_t right = i < b.parts.size() ? b.parts[i] : 0;
        if (left != right) return left < right ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
}

}  // namespace drovane
