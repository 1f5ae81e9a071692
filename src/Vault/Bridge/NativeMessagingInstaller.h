#pragma once
// The browsers' native-messaging manifests: the small JSON file, in a folder of each browser's own, that names
// drovane-host's executable and the one extension allowed to start it. A browser starts our host only through it.
//
// The file is <manifestDirectory>/com.qorvanti.drovane.json, one JSON object written pretty-printed with sorted keys:
// the allow-list ("allowed_origins" with our Chromium origin, or for Firefox "allowed_extensions" with our add-on
// id), "description", "name", "path" (the host executable) and "type" "stdio".
//
// The application calls refreshStalePaths() once at launch, so that manifests written by another copy of the
// program point at this one; the Browsers settings page installs and removes them on the user's request. Nothing
// here is logged. Synchronous file work on the caller's thread.

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drovane::NativeMessagingInstaller {

enum class Browser { chromium, chrome, firefox };

// Every browser, in the order the settings page lists them and refreshStalePaths visits them.
inline constexpr std::array<Browser, 3> allBrowsers{Browser::chromium, Browser::chrome, Browser::firefox};

// "chromium", "chrome", "firefox": the browser's identifier. browserNamed is its inverse; nullopt for any other text.
std::string_view rawValue(Browser browser);
std::optional<Browser> browserNamed(std::string_view rawValue);
// "Chromium", "Google Chrome", "Firefox".
std::string_view displayName(Browser browser);

// Where the browser looks for the user's manifests: $XDG_CONFIG_HOME/chromium/NativeMessagingHosts,
// $XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts (~/.config when the variable is unset) and
// ~/.mozilla/native-messaging-hosts. Computed; no file-system access.
std::filesystem::path manifestDirectory(Browser browser);
// manifestDirectory(browser)/com.qorvanti.drovane.json.
std::filesystem::path manifestPath(Browser browser);

// Where the browser's packages install its executable, as absolute paths.
const std::vector<std::filesystem::path>& executables(Browser browser);
// Whether the browser's executable is where its package installs it.
bool isInstalled(Browser browser);
// The browser whose package installs its executable at `executable` (a path as /proc names a running program's:
// symbolic links resolved); nullopt for any other program.
std::optional<Browser> browserWithExecutable(const std::filesystem::path& executable);

// The host the manifests name: drovane-host beside the running program, symbolic links not resolved beyond what
// /proc/self/exe already resolves.
std::filesystem::path hostPath();

// What keeps a browser from starting `host`: nullopt when it is an executable file; otherwise a sentence for the
// user saying what is wrong ("drovane-host is missing: <path>" or "... cannot be run: <path>").
std::optional<std::string> hostProblem(const std::filesystem::path& host);

// The manifest's "path"; nullopt when the file cannot be read, is not a JSON object or has no string "path".
std::optional<std::string> manifestHost(Browser browser);

// The manifest's five members for that host (hostPath() by default).
nlohmann::json manifest(Browser browser, const std::filesystem::path& host = hostPath());

// Writes the browser's manifest, creating its folder chain (new folders 0700, recorded in EntryFolders::ofThisUser()),
// replacing the file atomically whatever it held. Throws VaultError::io, with hostProblem's text when `host` cannot be started: a manifest never
// names a program that is not there. On failure the old file stays as it was.
void install(Browser browser, const std::filesystem::path& host = hostPath());

// Deletes the browser's manifest, then its folder and the browser's folder above it when install() made them (the
// record says so) and nothing else is left in them; every failure, a missing file included, is ignored.
void remove(Browser browser) noexcept;

// True exactly when the manifest file can be read, is a JSON object with a string "path", and that string differs
// from `host` as plain text (so another spelling of the same file counts as stale).
bool manifestStale(Browser browser, const std::filesystem::path& host = hostPath());

// Rewrites, for every browser whether installed or not, a manifest that exists and is stale; failures are ignored
// and the other browsers still visited. Creates no manifest where there is none, and rewrites none while `host`
// cannot be started (a build without its host must not take the browsers away from a working copy).
void refreshStalePaths(const std::filesystem::path& host = hostPath()) noexcept;

}  // namespace drovane::NativeMessagingInstaller
