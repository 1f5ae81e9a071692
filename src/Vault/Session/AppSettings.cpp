/*
 * Gives each setting a typed read with a fallback and a write that emits changed(). Every read
 * goes through value(), which asks UserDefaults for the stored or registered value. integer(),
 * boolean() and string() then accept only the matching JSON type. Writes change the store before
 * emitting, so a throw from UserDefaults leaves no signal behind.
 */
#include "Session/AppSettings.h"

#include <algorithm>

#include "AppIdentity.h"
#include "Platform/UserDefaults.h"

namespace drovane {

using nlohmann::json;

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

void AppSettings::registerDefaults() {
    defaults_.registerDefaults(json{{autoLockMinutesKey, defaultAutoLockMinutes},
                                    {clipboardSecondsKey, defaultClipboardSeconds},
                                    {hotKeyEnabledKey, defaultHotKeyEnabled}});
}

int64_t AppSettings::autoLockMinutes() const { return integer(autoLockMinutesKey, defaultAutoLockMinutes); }

// For example, the default of 10 minutes gives 600 seconds. A zero or negative setting stays 0 or
// less.
double AppSettings::idleLimitSeconds() const { return double(autoLockMinutes()) * 60; }

int64_t AppSettings::clipboardSeconds() const { return integer(clipboardSecondsKey, defaultClipboardSeconds); }

bool AppSettings::hotKeyEnabled() const { return boolean(hotKeyEnabledKey, defaultHotKeyEnabled); }

bool AppSettings::autoTypeEnabled() const { return boolean(autoTypeEnabledKey, false); }

bool AppSettings::allowScreenCapture() const { return boolean(allowScreenCaptureKey, false); }

std::string AppSettings::settingsTab() const {
    std::optional<std::string> stored = string(settingsTabKey);
    // The stored name is checked against settingsTabs, so an unknown page reads as
    // settingsTabs[0], "general".
    if (stored && std::ranges::find(settingsTabs, *stored) != std::end(settingsTabs)) return *stored;
    return std::string(settingsTabs[0]);
}

std::filesystem::path AppSettings::vaultURL() const {
    std::optional<std::string> path = string(vaultPathKey);
    // An empty string counts the same as no value.
    if (path && !path->empty()) return std::filesystem::path(*path);
    return AppIdentity::defaultVaultURL();
}

void AppSettings::setAutoLockMinutes(int64_t minutes) { set(autoLockMinutesKey, minutes); }

void AppSettings::setClipboardSeconds(int64_t seconds) { set(clipboardSecondsKey, seconds); }

void AppSettings::setHotKeyEnabled(bool enabled) { set(hotKeyEnabledKey, enabled); }

void AppSettings::setAutoTypeEnabled(bool enabled) { set(autoTypeEnabledKey, enabled); }

void AppSettings::setAllowScreenCapture(bool allowed) { set(allowScreenCaptureKey, allowed); }

void AppSettings::setSettingsTab(std::string_view tab) { set(settingsTabKey, std::string(tab)); }

int64_t AppSettings::integer(std::string_view key, int64_t fallback) const {
    std::optional<json> stored = value(key);
    if (!stored) return fallback;
    // nlohmann stores non-negative integers parsed from JSON as unsigned, so signed and unsigned
    // values take separate branches here.
    if (stored->is_number_integer() && !stored->is_number_unsigned()) return stored->get<int64_t>();
    if (stored->is_number_unsigned()) {
        uint64_t number = stored->get<uint64_t>();
        // For example, 2^63 stored as unsigned is above INT64_MAX and reads as the fallback.
        return number <= uint64_t(INT64_MAX) ? int64_t(number) : fallback;
    }
    if (stored->is_number_float()) {
        double number = stored->get<double>();
        // NaN and values beyond int64_t have no integer value.
        return number > -9.2e18 && number < 9.2e18 ? int64_t(number) : fallback;
    }
    return fallback;
}

bool AppSettings::boolean(std::string_view key, bool fallback) const {
    std::optional<json> stored = value(key);
    return stored && stored->is_boolean() ? stored->get<bool>() : fallback;
}

std::optional<std::string> AppSettings::string(std::string_view key) const {
    std::optional<json> stored = value(key);
    if (stored && stored->is_string()) return stored->get<std::string>();
    return std::nullopt;
}

std::optional<json> AppSettings::value(std::string_view key) const { return defaults_.object(key); }

void AppSettings::set(std::string_view key, json value) {
    defaults_.set(key, std::move(value));
    // The key is decoded from UTF-8 into the signal's QString so listeners can react to one
    // setting at a time.
    emit changed(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

void AppSettings::remove(std::string_view key) {
    defaults_.remove(key);
    emit changed(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

}  // namespace drovane
