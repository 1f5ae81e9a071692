#pragma once
// The pages of the settings window, in the order the tab bar shows them, and the choice of the visible one. The
// choice lives in the user defaults under "settingsTab" as the page's raw value, so the window reopens on the page
// seen last and other parts of the program (the footer menu, the browser bridge) pick the page by writing it before
// they show the window. A stored text that names no page (any case but the exact raw values, an empty text) reads as
// General and stays stored until the user picks a page. Main thread only.

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace drovane {

class AppSettings;

enum class SettingsTab { general, security, sync, browsers, vault };

namespace SettingsTabs {

inline constexpr std::array<SettingsTab, 5> all = {SettingsTab::general, SettingsTab::security, SettingsTab::sync,
                                                   SettingsTab::browsers, SettingsTab::vault};

// "general", "security", "sync", "browsers", "vault".
std::string_view rawValue(SettingsTab tab);
// The tab whose raw value equals `text` exactly; none for any other text.
std::optional<SettingsTab> fromRawValue(std::string_view text);
// "General", "Security", "Sync", "Browsers", "Vault".
QString label(SettingsTab tab);

// The stored choice; General when nothing or nothing known is stored.
SettingsTab stored(const AppSettings& settings);
// Stores the choice (AppSettings::setSettingsTab, which emits changed and throws VaultError::io when it cannot
// write).
void store(AppSettings& settings, SettingsTab tab);

}  // namespace SettingsTabs
}  // namespace drovane
