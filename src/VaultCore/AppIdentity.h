#pragma once
// The product's names and the per-user paths that the application and drovane-host must agree on without talking
// to each other. The paths are computed afresh on every call from the XDG base-directory variables (so a test or a
// child process can point them elsewhere) and nothing is created on disk, except by ensureDirectory().
//
// All functions may be called from any thread.

#include <filesystem>
#include <string_view>

namespace drovane::AppIdentity {

// The display name, also the name of the support folder.
inline constexpr std::string_view name = "Drovane";
// The application's identifier: names the config and cache folders and the user-defaults keys.
inline constexpr std::string_view bundleID = "com.qorvanti.drovane";
// The native-messaging host's name in browser manifests.
inline constexpr std::string_view nativeHostName = bundleID;
// The host program's file name beside the application's main executable.
inline constexpr std::string_view hostExecutableName = "drovane-host";
// The product's Firefox add-on, allowed in the Firefox manifest and accepted by the bridge as an origin.
inline constexpr std::string_view firefoxExtensionID = "drovane@qorvanti";

// $XDG_DATA_HOME/Drovane, or ~/.local/share/Drovane when the variable is unset, empty or not absolute.
// Holds the default vault, the workspaces, the bridge socket and the unpacked browser extension.
// There is no fallback location: when neither $HOME nor the password database names a home folder the process
// stops with a fatal error.
std::filesystem::path supportDirectory();
// supportDirectory()/default.vault: the default vault folder.
std::filesystem::path defaultVaultURL();
// supportDirectory()/workspaces: the parent of the other workspaces' vault folders.
std::filesystem::path workspacesURL();
// supportDirectory()/bridge.sock: the bridge's Unix-domain socket.
std::filesystem::path bridgeSocketURL();
// supportDirectory()/instance.lock: the running application holds an exclusive lock on it (InstanceLock).
std::filesystem::path instanceLockURL();

// The user's home folder: $HOME, else the password database's entry (a fatal error when neither names one).
std::filesystem::path homeDirectory();
// $XDG_DATA_HOME, or ~/.local/share when the variable is unset, empty or not absolute: where the desktop reads the
// user's menu entries and icons.
std::filesystem::path userDataHome();
// $XDG_CONFIG_HOME, or ~/.config when the variable is unset, empty or not absolute: where other programs (browsers
// among them) keep their per-user settings.
std::filesystem::path userConfigHome();

// $XDG_CONFIG_HOME/com.qorvanti.drovane (default ~/.config/com.qorvanti.drovane): holds the user defaults.
std::filesystem::path configDirectory();
// $XDG_CACHE_HOME/com.qorvanti.drovane (default ~/.cache/com.qorvanti.drovane).
std::filesystem::path cachesDirectory();

// Creates `folder` and any missing parents, new folders with mode 0700; an existing folder is left as it is.
// Throws VaultError::io naming the step when a folder cannot be created or the path exists as something else.
void ensureDirectory(const std::filesystem::path& folder);

}  // namespace drovane::AppIdentity
