/*
 * Scans a desktop-entry text line by line, tracking whether the current group is [Desktop Entry],
 * and returns the trimmed value of the first matching key.
 */
#include "Settings/DesktopEntryText.h"

namespace drovane::DesktopEntryText {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> valueOf(std::string_view entry, std::string_view key) {
    bool inMainGroup = false;
    while (!entry.empty()) {
        const auto end = entry.find('\n');
        const std::string_view line = trimmed(entry.substr(0, end));
        // A last line with no newline leaves nothing after it, which ends the loop.
        entry = end == std::string_view::npos ? std::string_view() : entry.substr(end + 1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || line.starts_with('#') || equals == std::string_view::npos) continue;
        // Example: "  Exec = run --x \r" with key "Exec" yields "run --x". Keys compare exactly,
        // so "Exec[de]" does not match "Exec".
        if (trimmed(line.substr(0, equals)) == key) return std::string(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

}  // namespace drovane::DesktopEntryText
