#pragma once
// The key combination of the global hot key, as the settings keep it and the interface shows it.
//
// "hotKeyShortcut" holds the compact JSON text of {"keyCode", "modifiers", "label"} (members in that order). Readers
// take the members in any order, ignore unknown ones, and need all three: "keyCode" and "modifiers" whole numbers
// from 0 to 2^32 - 1, "label" text. Anything else reads as the default, and the stored value is left as it is.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drovane {

class AppSettings;

struct Shortcut {
    // Modifier bits of `modifiers`.
    static constexpr uint32_t ctrl = 0x100;
    static constexpr uint32_t shift = 0x200;
    static constexpr uint32_t alt = 0x800;
    static constexpr uint32_t meta = 0x1000;  // the Super (Windows) key

    uint32_t keyCode = 0;    // the X11 keysym of the key
    uint32_t modifiers = 0;  // the held modifiers' bits
    QString label;           // what the interface shows; stored and shown as recorded, never recomputed

    bool operator==(const Shortcut&) const = default;

    // Ctrl+Alt+Space: keysym 0x20, Ctrl and Alt. Alt+Space alone opens the window menu on most desktops.
    static Shortcut defaultShortcut();

    // The stored form.
    std::string encoded() const;
    // The shortcut a stored text holds; none when it does not hold one (see above).
    static std::optional<Shortcut> decoded(std::string_view text);

    // The shortcut under "hotKeyShortcut", else the default. Writes nothing.
    static Shortcut stored(const AppSettings& settings);
    // Writes the shortcut under "hotKeyShortcut". Throws VaultError::io when the settings cannot be written.
    void store(AppSettings& settings) const;
};

}  // namespace drovane
