/*
 * Writes, checks and removes the per-user native-messaging manifests that let Chromium, Google
 * Chrome and Firefox start the host executable. Each browser's fixed facts come from one static
 * table through facts(). Manifests name the host by its absolute path and allow only our
 * extension, as a Chromium origin or as the Firefox add-on id. install() checks the host before
 * writing atomically, and refreshStalePaths() rewrites only manifests that exist and name a
 * different host path, so browsers the user never set up stay untouched.
 */
#include "Bridge/NativeMessagingInstaller.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "AppIdentity.h"
#include "Bridge/BrowserIntegration.h"
#include "Bytes.h"
#include "Model/JSONCoding.h"
#include "Platform/InstallLayout.h"
#include "Shell/EntryFolders.h"
#include "Store/AtomicFile.h"
#include "Store/SafeFile.h"
#include "VaultError.h"

namespace drovane::NativeMessagingInstaller {

namespace fs = std::filesystem;
using JSON = nlohmann::json;

namespace {

struct BrowserFacts {
    std::string_view rawValue;
    std::string_view displayName;
    std::vector<fs::path> executables;  // where its packages install the program
    bool firefoxFormat;                 // allow-list of add-on ids instead of Chromium origins
};

// The statics are built once, on first call; any value outside the first two cases gets Firefox's
// facts.
const BrowserFacts& facts(Browser browser) {
    static const BrowserFacts chromium{"chromium", "Chromium", {"/usr/lib/chromium/chromium"}, false};
    static const BrowserFacts chrome{"chrome", "Google Chrome", {"/opt/google/chrome/chrome"}, false};
    static const BrowserFacts firefox{
        "firefox", "Firefox", {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox/firefox"}, true};
    switch (browser) {
        case Browser::chromium:
            return chromium;
        case Browser::chrome:
            return chrome;
        case Browser::firefox:
            break;
    }
    return firefox;
}

// The manifest's object; nullopt when the file cannot be read or holds no JSON object.
std::optional<JSON> readManifest(const fs::path& path) {
    try {
        const std::optional<Bytes> bytes = SafeFile::readRegular(path);
        if (!bytes) return std::nullopt;
        JSON object = JSONCoding::decode(*bytes);
        if (!object.is_object()) return std::nullopt;
        return object;
    } catch (...) {
        return std::nullopt;  // unreadable, not a plain file, or not JSON
    }
}

}  // namespace

std::string_view rawValue(Browser browser) { return facts(browser).rawValue; }

std::optional<Browser> browserNamed(std::string_view value) {
    // Exact match on the raw value, so "Chromium" or "chrome " gives nullopt.
    for (Browser browser : allBrowsers)
        if (rawValue(browser) == value) return browser;
    return std::nullopt;
}

std::string_view displayName(Browser browser) { return facts(browser).displayName; }

fs::path manifestDirectory(Browser browser) {
    switch (browser) {
        case Browser::chromium:
            return AppIdentity::userConfigHome() / "chromium" / "NativeMessagingHosts";
        case Browser::chrome:
            return AppIdentity::userConfigHome() / "google-chrome" / "NativeMessagingHosts";
        case Browser::firefox:
            break;
    }
    // Firefox, and any value outside the switch, lands under the home folder rather than the
    // config home.
    return AppIdentity::homeDirectory() / ".mozilla" / "native-messaging-hosts";
}

fs::path manifestPath(Browser browser) {
    return manifestDirectory(browser) / (std::string(AppIdentity::nativeHostName) + ".json");
}

const std::vector<fs::path>& executables(Browser browser) { return facts(browser).executables; }

bool isInstalled(Browser browser) {
    std::error_code error;
    for (const fs::path& executable : facts(browser).executables)
        if (fs::is_regular_file(executable, error)) return true;
    return false;
}

// Each known path is resolved through links before comparing, or taken as written when it cannot
// be resolved; `executable` is compared as given, so a linked install matches only its resolved
// target.
std::optional<Browser> browserWithExecutable(const fs::path& executable) {
    for (Browser browser : allBrowsers)
        for (const fs::path& installed : facts(browser).executables) {
            std::error_code error;
            const fs::path resolved = fs::canonical(installed, error);
            if ((error ? installed : resolved) == executable) return browser;
        }
    return std::nullopt;
}

// The host is looked for beside the running program, not on PATH.
fs::path hostPath() {
    return InstallLayout::runningExecutable().parent_path() / std::string(AppIdentity::hostExecutableName);
}

std::optional<std::string> hostProblem(const fs::path& host) {
    const std::string name(AppIdentity::hostExecutableName);
    std::error_code error;
    // A missing host and one that is not a regular file or lacks execute permission for the real
    // user give different messages, each with the path.
    if (!fs::exists(host, error)) return name + " is missing: " + host.string();
    if (!fs::is_regular_file(host, error) || ::access(host.c_str(), X_OK) != 0)
        return name + " cannot be run: " + host.string();
    return std::nullopt;
}

std::optional<std::string> manifestHost(Browser browser) {
    const std::optional<JSON> object = readManifest(manifestPath(browser));
    if (!object) return std::nullopt;
    const auto path = object->find("path");
    // A manifest without a string "path" names no host, so manifestStale counts it as not stale.
    if (path == object->end() || !path->is_string()) return std::nullopt;
    return path->get<std::string>();
}

JSON manifest(Browser browser, const fs::path& host) {
    const bool firefox = facts(browser).firefoxFormat;
    JSON object = JSON::object();
    if (firefox)
        object["allowed_extensions"] = JSON::array({std::string(AppIdentity::firefoxExtensionID)});
    else
        object["allowed_origins"] = JSON::array({BrowserIntegration::chromiumOrigin()});
    object["description"] = std::string(AppIdentity::name) + " native messaging host";
    object["name"] = std::string(AppIdentity::nativeHostName);
    object["path"] = host.string();
    object["type"] = "stdio";
    return object;
}

void install(Browser browser, const fs::path& host) {
    if (const std::optional<std::string> problem = hostProblem(host)) throw VaultError::io(*problem);
    // The manifests' folder must exist before the file is written into it.
    EntryFolders::ofThisUser().ensure(manifestDirectory(browser));
    // nlohmann's objects keep their keys sorted, so the allow-list comes first.
    const std::string text = manifest(browser, host).dump(2) + "\n";
    AtomicFile::write(asBytes(text), manifestPath(browser));
}

void remove(Browser browser) noexcept {
    std::error_code error;
    // When no manifest was removed, with or without an error, the folders are left alone.
    if (!fs::remove(manifestPath(browser), error)) return;
    // The manifests' folder and the browser's above it go when install() made them (for a browser that had never
    // run) and nothing else is in them.
    EntryFolders::ofThisUser().removeIfMadeAndEmpty(manifestDirectory(browser), 1);
}

bool manifestStale(Browser browser, const fs::path& host) {
    const std::optional<std::string> named = manifestHost(browser);
    // True only when a manifest names some other path; an absent or unreadable one is not stale.
    return named && *named != host.string();
}

void refreshStalePaths(const fs::path& host) noexcept {
    // With an unusable host nothing is rewritten, since install() would throw for every browser.
    if (hostProblem(host)) return;
    for (Browser browser : allBrowsers) {
        try {
            std::error_code error;
            if (fs::exists(manifestPath(browser), error) && manifestStale(browser, host)) install(browser, host);
        } catch (...) {
            // A browser whose manifest cannot be rewritten keeps the old one; the others are still visited.
        }
    }
}

}  // namespace drovane::NativeMessagingInstaller
