/*
 * Converts the hot key's shortcut to and from the compact JSON text under "hotKeyShortcut".
 * stored() reads through decoded(), which turns any parse or type failure into no shortcut, so a
 * damaged setting falls back to defaultShortcut() without being rewritten; store() writes
 * encoded().
 */
#include "QuickAccess/Shortcut.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "Model/JSONCoding.h"
#include "Session/AppSettings.h"

namespace drovane {

namespace {

// toUInt64 accepts up to 2^64 - 1. Anything above 4294967295, for example 2^32, throws here, so
// decoded() gives no shortcut instead of a truncated value.
uint32_t toUInt32(const nlohmann::json& value) {
    const uint64_t number = JSONCoding::toUInt64(value);
    if (number > std::numeric_limits<uint32_t>::max()) throw JSONCoding::Error("number out of range");
    return uint32_t(number);
}

}  // namespace

Shortcut Shortcut::defaultShortcut() { return Shortcut{0x20, ctrl | alt, QStringLiteral("Ctrl+Alt+Space")}; }

std::string Shortcut::encoded() const {
    // ordered_json keeps insertion order, so the text always lists keyCode, modifiers and label in
    // that order.
    const nlohmann::ordered_json value = {
        {"keyCode", keyCode}, {"modifiers", modifiers}, {"label", label.toStdString()}};
    return value.dump();
}

std::optional<Shortcut> Shortcut::decoded(std::string_view text) {
    try {
        const auto value = nlohmann::json::parse(text);
        // Text that parses to an array, a number or a string holds no shortcut.
        if (!value.is_object()) return std::nullopt;
        return Shortcut{toUInt32(JSONCoding::required(value, "keyCode")),
                        toUInt32(JSONCoding::required(value, "modifiers")),
                        QString::fromStdString(JSONCoding::toString(JSONCoding::required(value, "label")))};
    } catch (const std::exception&) {  // nlohmann's parse errors and JSONCoding::Error alike
        return std::nullopt;
    }
}

Shortcut Shortcut::stored(const AppSettings& settings) {
    const std::optional<std::string> text = settings.string(AppSettings::hotKeyShortcutKey);
    std::optional<Shortcut> shortcut = text ? decoded(*text) : std::nullopt;
    return shortcut ? *shortcut : defaultShortcut();
}

void Shortcut::store(AppSettings& settings) const { settings.set(AppSettings::hotKeyShortcutKey, encoded()); }

}  // namespace drovane
