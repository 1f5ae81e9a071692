#pragma once
// The user's settings: typed reads and writes of the user defaults (UserDefaults, one JSON file) with a change
// signal. Nothing is cached: every read asks the store, so a change made anywhere (the settings window, another
// process) takes effect at the next read.
//
// A stored value of the wrong type (text where a number belongs, a number too large for its type, ...) reads as the
// key's default, never as 0 or false by accident: a damaged "clipboardSeconds" must not mean "never clear".
//
// Three defaults are registered with the store (registerDefaults, once at start-up); the others are the fallbacks
// of the readers below. Main thread only (the change signal is emitted on the caller's thread).

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace drovane {

class UserDefaults;

class AppSettings : public QObject {
    Q_OBJECT
  public:
    // Keys in the user defaults, with their stored types.
    static constexpr std::string_view autoLockMinutesKey = "autoLockMinutes";        // integer, minutes
    static constexpr std::string_view clipboardSecondsKey = "clipboardSeconds";      // integer, seconds
    static constexpr std::string_view hotKeyEnabledKey = "hotKeyEnabled";            // Boolean
    static constexpr std::string_view hotKeyShortcutKey = "hotKeyShortcut";          // text, JSON (Shortcut)
    static constexpr std::string_view autoTypeEnabledKey = "autoTypeEnabled";        // Boolean
    static constexpr std::string_view allowScreenCaptureKey = "allowScreenCapture";  // Boolean
    static constexpr std::string_view settingsTabKey = "settingsTab";                // text, a settings page
    static constexpr std::string_view vaultPathKey = "vaultPath";                    // text, a folder path
    static constexpr std::string_view workspacesKey = "workspaces";                  // text, JSON (WorkspaceStore)
    static constexpr std::string_view activeWorkspaceKey = "activeWorkspace";        // text, a UUID
    static constexpr std::string_view remoteConfigKey = "remoteConfig";              // left by earlier versions

    // The registered defaults.
    static constexpr int64_t defaultAutoLockMinutes = 10;
    static constexpr int64_t defaultClipboardSeconds = 30;
    static constexpr bool defaultHotKeyEnabled = true;
    // The settings pages "settingsTab" may name; anything else reads as the first.
    static constexpr std::string_view settingsTabs[] = {"general", "security", "sync", "browsers", "vault"};

    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);

    UserDefaults& defaults() const { return defaults_; }

    // Registers exactly "autoLockMinutes" = 10, "clipboardSeconds" = 30 and "hotKeyEnabled" = true. Registered
    // values are never written to the file; a stored value wins.
    void registerDefaults();

    int64_t autoLockMinutes() const;
    // The idle limit of the auto-lock: autoLockMinutes × 60; 0 or less means no locking for idleness.
    double idleLimitSeconds() const;
    // The delay after which a concealed copy is cleared; 0 or less means never.
    int64_t clipboardSeconds() const;
    bool hotKeyEnabled() const;
    bool autoTypeEnabled() const;     // false unless set
    bool allowScreenCapture() const;  // false unless set
    std::string settingsTab() const;  // one of settingsTabs; "general" unless a known page is stored
    // The default vault's folder: "vaultPath" when it is non-empty text (used unchanged, whether or not the folder
    // exists), else AppIdentity::defaultVaultURL().
    std::filesystem::path vaultURL() const;

    // Each writes its key and emits changed(); throws VaultError::io when the file cannot be written (the stored
    // value is then unchanged and nothing is emitted).
    void setAutoLockMinutes(int64_t minutes);
    void setClipboardSeconds(int64_t seconds);
    void setHotKeyEnabled(bool enabled);
    void setAutoTypeEnabled(bool enabled);
    void setAllowScreenCapture(bool allowed);
    void setSettingsTab(std::string_view tab);

    // Typed reads for the keys other screens own: the stored (or registered) value when it has the type, else
    // `fallback` (absent for text). A number with a fraction reads as an integer truncated; one out of range of
    // int64_t reads as `fallback`.
    int64_t integer(std::string_view key, int64_t fallback) const;
    bool boolean(std::string_view key, bool fallback) const;
    std::optional<std::string> string(std::string_view key) const;
    // The stored value, else the registered one, else absent.
    std::optional<nlohmann::json> value(std::string_view key) const;

    // Stores `value` under `key` (null removes it) and emits changed(key). Throws like UserDefaults::set.
    void set(std::string_view key, nlohmann::json value);
    void remove(std::string_view key);

  signals:
    // A key was written or removed through this object.
    void changed(const QString& key);

  private:
    UserDefaults& defaults_;
};

}  // namespace drovane
