#pragma once
// A temporary home for the Browsers page's tests: $HOME and the XDG folders point into it, so the browsers'
// manifest folders, the support folder and the bridge socket are the test's own. Which browsers count as installed
// is the test's choice.

#include <filesystem>
#include <set>
#include <string>

#include "Settings/BrowserConnections.h"
#include "Support/EnvironmentGuard.h"
#include "Support/TempDir.h"

namespace drovane::test {

class BrowserHome {
  public:
    using Browser = BrowserConnections::Browser;

    // This copy's host, which the manifests of this copy name.
    static inline const std::filesystem::path host = "/opt/Drovane/bin/drovane-host";
    // Another copy's host.
    static inline const std::filesystem::path otherHost = "/home/ann/Old Drovane/bin/drovane-host";

    BrowserHome();

    BrowserConnections::Installation installation();
    // The manifest's "path", or "" when the file is missing or has none.
    static std::string manifestHost(Browser browser);

    std::set<Browser> installed{Browser::chromium, Browser::firefox};

  private:
    TempDir dir_;
    EnvironmentGuard environment_;
};

}  // namespace drovane::test
