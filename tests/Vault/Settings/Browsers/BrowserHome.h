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

    BrowserHome();

    BrowserConnections::Installation installation();
    // The manifest's "path", or "" when the file is missing or has none.
    static std::string manifestHost(Browser browser);

    std::set<Browser> installed{Browser::chromium, Browser::firefox};

  private:
    TempDir dir_;
    EnvironmentGuard environment_;

  public:
    // This copy's host, which the manifests of this copy name, and another copy's: executable files in the home.
    const std::filesystem::path host;
    const std::filesystem::path otherHost;
};

}  // namespace drovane::test
