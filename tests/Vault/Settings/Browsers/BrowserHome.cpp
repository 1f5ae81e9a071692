/*
 * Builds a temporary browser home. Two executable drovane-host files are created, this copy's and
 * another copy's under the home folder, and HOME and the XDG folders are pointed into the
 * temporary folder. installation reports browsers from the `installed` set as it is when asked.
 * manifestHost reads a written manifest's path.
 */
#include "BrowserHome.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "Support/FileContents.h"

namespace drovane::test {

// dir_ is declared before host and otherHost, so the folder exists when they are written.
BrowserHome::BrowserHome()
    : host(writeExecutable(dir_ / "Drovane/bin/drovane-host")),
      otherHost(writeExecutable(dir_ / "home/Old Drovane/bin/drovane-host")) {
    environment_.set("HOME", (dir_ / "home").string());
    environment_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    environment_.set("XDG_DATA_HOME", (dir_ / "data").string());
}

BrowserConnections::Installation BrowserHome::installation() {
    // The set is read at call time, so tests may change it after handing this out.
    return {.isInstalled = [this](Browser browser) { return installed.count(browser) > 0; }, .host = host};
}

std::string BrowserHome::manifestHost(Browser browser) {
    std::ifstream file(NativeMessagingInstaller::manifestPath(browser));
    if (!file) return {};
    // The non-throwing parse yields a discarded value on bad JSON, which then fails is_object.
    const nlohmann::json manifest = nlohmann::json::parse(file, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("path")) return {};
    return manifest["path"].get<std::string>();
}

}  // namespace drovane::test
