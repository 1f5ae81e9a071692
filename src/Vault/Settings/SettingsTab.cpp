/*
 * Maps each settings tab to its stored raw text and its label, and reads or writes the choice
 * through AppSettings. stored() goes through fromRawValue, so an unknown text reads as General
 * while the stored text itself is left alone.
 */
#include "Settings/SettingsTab.h"

#include "Session/AppSettings.h"

namespace drovane::SettingsTabs {

std::string_view rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return "general";
        case SettingsTab::security:
            return "security";
        case SettingsTab::sync:
            return "sync";
        case SettingsTab::browsers:
            return "browsers";
        case SettingsTab::vault:
            return "vault";
    }
    // Reached only for a value outside the enum.
    return "general";
}

std::optional<SettingsTab> fromRawValue(std::string_view text) {
    for (SettingsTab tab : all) {
        // The comparison is exact and case-sensitive: "Sync" matches no tab.
        if (rawValue(tab) == text) return tab;
    }
    return std::nullopt;
}

QString label(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general:
            return QStringLiteral("General");
        case SettingsTab::security:
            return QStringLiteral("Security");
        case SettingsTab::sync:
            return QStringLiteral("Sync");
        case SettingsTab::browsers:
            return QStringLiteral("Browsers");
        case SettingsTab::vault:
            return QStringLiteral("Vault");
    }
    return {};
}

SettingsTab stored(const AppSettings& settings) {
    return fromRawValue(settings.settingsTab()).value_or(SettingsTab::general);
}

// The text written here is the one fromRawValue reads back.
void store(AppSettings& settings, SettingsTab tab) { settings.setSettingsTab(rawValue(tab)); }

}  // namespace drovane::SettingsTabs
