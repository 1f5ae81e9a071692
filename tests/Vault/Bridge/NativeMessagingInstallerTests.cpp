// The browsers' native-messaging manifests, written, checked, repaired and removed in a temporary home folder.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Bridge/BrowserIntegration.h"
#include "Bridge/NativeMessagingInstaller.h"
#include "Platform/InstallLayout.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using NativeMessagingInstaller::Browser;
namespace Installer = NativeMessagingInstaller;

// Each test runs with HOME pointing at a fresh temporary folder and both XDG variables unset, so
// every manifest path resolves below that home. Two executable hosts stand for this installation
// and for another one.
class NativeMessagingInstallerTest : public ::testing::Test {
  protected:
    // Declared before thisCopy and otherCopy, which are built from it during member
    // initialisation.
    test::TempDir copies;  // two installations' hosts
    const fs::path thisCopy = test::writeExecutable(copies / "opt/drovane/bin/drovane-host");
    const fs::path otherCopy = test::writeExecutable(copies / "home/someone/Downloads/drovane/bin/drovane-host");

    // The body runs after every member is initialised, including home and environment declared
    // below, so both are usable here.
    NativeMessagingInstallerTest() {
        environment.set("HOME", home.path().string());
        environment.set("XDG_CONFIG_HOME", std::nullopt);
        // With both XDG variables unset, the folders fall back to the defaults under HOME that the
        // cases below expect.
        environment.set("XDG_DATA_HOME", std::nullopt);  // the record of the folders install() made
    }

    // Makes missing parent folders before writing, as a manifest's folder usually does not exist
    // yet.
    static void writeText(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        test::writeBytes(path, asBytes(text));
    }

    test::TempDir home;
    test::EnvironmentGuard environment;
};

// The member names in the order they appear in the file.
std::vector<std::string> keysInFileOrder(const std::string& text) {
    // nlohmann::json's default object keeps its keys sorted, so the order in the text is visible
    // only to a parser callback. Depth 1 limits collection to top-level member names.
    std::vector<std::string> keys;
    // Returning true keeps every value, so parsing runs to the end.
    JSON::parser_callback_t collect = [&](int depth, JSON::parse_event_t event, JSON& value) {
        if (depth == 1 && event == JSON::parse_event_t::key) keys.push_back(value.get<std::string>());
        return true;
    };
    // Only the callback's effect is wanted. The parse still throws on text that is not JSON.
    [[maybe_unused]] const JSON parsed = JSON::parse(text, collect);
    return keys;
}

// For each browser, checks where its manifest goes, that install creates the folder chain, the
// exact content and key order, and that staleness depends on which host the manifest names.
TEST_F(NativeMessagingInstallerTest, WritesEachBrowsersManifestInItsFolder) {
    const std::string chromiumOrigin = BrowserIntegration::chromiumOrigin();
    struct Case {
        Browser browser;
        fs::path folder;  // below the home folder
        std::string allowKey;
        std::string allowed;
    };
    const Case cases[] = {
        {Browser::chromium, ".config/chromium/NativeMessagingHosts", "allowed_origins", chromiumOrigin},
        {Browser::chrome, ".config/google-chrome/NativeMessagingHosts", "allowed_origins", chromiumOrigin},
        {Browser::firefox, ".mozilla/native-messaging-hosts", "allowed_extensions", "drovane@qorvanti"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Installer::rawValue(c.browser)));
        const fs::path file = home / c.folder / "com.qorvanti.drovane.json";
        EXPECT_EQ(Installer::manifestPath(c.browser), file);
        ASSERT_FALSE(fs::exists(file.parent_path()));

        Installer::install(c.browser, thisCopy);  // creates the whole folder chain

        const std::string text = test::readText(file);
        // The alphabetical order is the one nlohmann::json writes its default sorted objects in.
        EXPECT_EQ(keysInFileOrder(text), (std::vector<std::string>{c.allowKey, "description", "name", "path", "type"}));
        EXPECT_EQ(JSON::parse(text), (JSON{{c.allowKey, JSON::array({c.allowed})},
                                           {"description", "Drovane native messaging host"},
                                           {"name", "com.qorvanti.drovane"},
                                           {"path", thisCopy.string()},
                                           {"type", "stdio"}}));
        EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed";
        // Stale only when the manifest's path differs from the host passed in: not for thisCopy,
        // which was installed, but for otherCopy.
        EXPECT_FALSE(Installer::manifestStale(c.browser, thisCopy));
        EXPECT_TRUE(Installer::manifestStale(c.browser, otherCopy));
    }
    // Pins the Chromium origin value, so any change to it shows up here.
    EXPECT_EQ(chromiumOrigin, "chrome-extension://apmmkddingccbhegakbgcpmclfokodfj/");
}

// Only the Chromium-family folders move with XDG_CONFIG_HOME; Firefox's stays under HOME.
TEST_F(NativeMessagingInstallerTest, ChromiumFoldersFollowXDGConfigHome) {
    environment.set("XDG_CONFIG_HOME", (home / "elsewhere").string());
    EXPECT_EQ(Installer::manifestDirectory(Browser::chromium), home / "elsewhere/chromium/NativeMessagingHosts");
    EXPECT_EQ(Installer::manifestDirectory(Browser::chrome), home / "elsewhere/google-chrome/NativeMessagingHosts");
    EXPECT_EQ(Installer::manifestDirectory(Browser::firefox), home / ".mozilla/native-messaging-hosts");
}

// Existing content is overwritten without being parsed, even when it is not JSON.
TEST_F(NativeMessagingInstallerTest, InstallReplacesWhateverWasThere) {
    writeText(Installer::manifestPath(Browser::chromium), "not json at all");
    Installer::install(Browser::chromium, thisCopy);
    EXPECT_EQ(JSON::parse(test::readText(Installer::manifestPath(Browser::chromium)))["path"], thisCopy.string());
}

// A plain file where the browser folder belongs makes folder creation fail; install throws
// VaultError and leaves the blocking file untouched.
TEST_F(NativeMessagingInstallerTest, InstallFailureIsReportedAndLeavesNoFile) {
    writeText(home / ".config/chromium", "a file where the browser's folder belongs");
    EXPECT_THROW(Installer::install(Browser::chromium, thisCopy), VaultError);
    EXPECT_EQ(test::readText(home / ".config/chromium"), "a file where the browser's folder belongs");
}

// Refresh only rewrites manifests that already exist, so with none it creates neither files nor
// folders.
TEST_F(NativeMessagingInstallerTest, RefreshCreatesNoManifestWhereThereIsNone) {
    Installer::refreshStalePaths(thisCopy);
    for (Browser browser : Installer::allBrowsers) EXPECT_FALSE(fs::exists(Installer::manifestDirectory(browser)));
}

// Chrome's manifest names another copy and must become exactly manifest(chrome, thisCopy).
// Firefox's is current, so its backdated time must survive. Chromium never had one and must still
// have none.
TEST_F(NativeMessagingInstallerTest, RefreshRewritesManifestsOfAnotherCopyOnly) {
    // Google Chrome is not installed here; its manifest is repaired all the same.
    Installer::install(Browser::chrome, otherCopy);
    Installer::install(Browser::firefox, thisCopy);
    const auto lastHour = fs::last_write_time(Installer::manifestPath(Browser::firefox)) - std::chrono::hours(1);
    fs::last_write_time(Installer::manifestPath(Browser::firefox), lastHour);

    Installer::refreshStalePaths(thisCopy);

    EXPECT_EQ(JSON::parse(test::readText(Installer::manifestPath(Browser::chrome))),
              Installer::manifest(Browser::chrome, thisCopy));
    EXPECT_EQ(fs::last_write_time(Installer::manifestPath(Browser::firefox)), lastHour)
        << "a current manifest is not rewritten";
    EXPECT_FALSE(fs::exists(Installer::manifestPath(Browser::chromium)));
}

// A manifest names only a program a browser can start: a build or an installation without its host writes none, and
// does not take the browsers of a working copy away at launch.
TEST_F(NativeMessagingInstallerTest, NoManifestIsWrittenOrRefreshedToAHostThatCannotRun) {
    // Three hosts that cannot run: a missing path, a regular file without execute permission, and
    // a folder standing at the host's path.
    const fs::path missing = copies / "build/bin/drovane-host";
    const fs::path notExecutable = copies / "plain/bin/drovane-host";
    fs::create_directories(notExecutable.parent_path());
    writeText(notExecutable, "not a program");
    // Writing an executable inside the host path makes that path a folder.
    const fs::path folder = test::writeExecutable(copies / "folder/bin/drovane-host/x").parent_path();
    struct Case {
        fs::path host;
        std::string error;
    };
    for (const Case& c : {Case{missing, "drovane-host is missing: " + missing.string()},
                          Case{notExecutable, "drovane-host cannot be run: " + notExecutable.string()},
                          Case{folder, "drovane-host cannot be run: " + folder.string()}}) {
        SCOPED_TRACE(c.host);
        // hostProblem's message is the same text install throws as VaultError::io.
        EXPECT_EQ(Installer::hostProblem(c.host), c.error);
        try {
            Installer::install(Browser::chromium, c.host);
            ADD_FAILURE() << "installed";
        } catch (const VaultError& error) {
            EXPECT_EQ(error, VaultError::io(c.error));
        }
        EXPECT_FALSE(fs::exists(Installer::manifestPath(Browser::chromium)));

        // Although this manifest is stale relative to c.host, a refresh toward a host that cannot
        // run must leave it naming otherCopy.
        Installer::install(Browser::firefox, otherCopy);  // the installed copy's working manifest
        Installer::refreshStalePaths(c.host);
        EXPECT_EQ(Installer::manifestHost(Browser::firefox), otherCopy.string()) << "rewritten to a missing host";
    }
    // An existing executable file has no problem.
    EXPECT_EQ(Installer::hostProblem(thisCopy), std::nullopt);
}

TEST_F(NativeMessagingInstallerTest, StalenessComparesThePathAsPlainText) {
    // Another spelling of this very file still counts as another copy and is rewritten.
    const std::string bin = thisCopy.parent_path().string();
    // Each spelling differs from thisCopy's path as text, whatever file it resolves to.
    const std::string spellings[] = {bin + "//drovane-host", bin + "/../bin/drovane-host", bin + "/drovane-host/"};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // A manifest with only a path member is enough for the staleness check.
        writeText(Installer::manifestPath(Browser::chromium), JSON{{"path", spelling}}.dump());
        EXPECT_TRUE(Installer::manifestStale(Browser::chromium, thisCopy));
        Installer::refreshStalePaths(thisCopy);
        EXPECT_EQ(JSON::parse(test::readText(Installer::manifestPath(Browser::chromium))),
                  Installer::manifest(Browser::chromium, thisCopy));
    }
}

TEST_F(NativeMessagingInstallerTest, ManifestWithoutAStringPathIsNeverStale) {
    // Covers a non-object, truncated JSON, a missing path, a number, null, a bare string and an
    // empty file.
    const std::string contents[] = {"[]", "{\"path\": ", "{}", "{\"path\": 7}", "{\"path\": null}", "\"/x\"", ""};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        writeText(Installer::manifestPath(Browser::firefox), content);
        EXPECT_FALSE(Installer::manifestStale(Browser::firefox, thisCopy));
        // Refresh must leave such a file byte for byte as it was.
        Installer::refreshStalePaths(thisCopy);
        EXPECT_EQ(test::readText(Installer::manifestPath(Browser::firefox)), content) << "left alone";
    }
    EXPECT_FALSE(Installer::manifestStale(Browser::chrome, thisCopy)) << "no file at all";
}

// Removing when nothing was installed neither throws nor creates the manifests' folder.
TEST_F(NativeMessagingInstallerTest, RemoveDeletesTheManifestAndIgnoresAMissingOne) {
    Installer::remove(Browser::firefox);
    EXPECT_FALSE(fs::exists(Installer::manifestDirectory(Browser::firefox)));
    Installer::install(Browser::firefox, thisCopy);
    Installer::remove(Browser::firefox);
    EXPECT_FALSE(fs::exists(Installer::manifestPath(Browser::firefox)));
}

TEST_F(NativeMessagingInstallerTest, RemoveLeavesNoEmptyFolderItMade) {
    // A browser that never ran: install made its folder and the manifests' folder, and removal takes both.
    Installer::install(Browser::chromium, thisCopy);
    // The manifest and the browser folder install made are removed, yet .config itself stays.
    Installer::remove(Browser::chromium);
    EXPECT_FALSE(fs::exists(home / ".config/chromium"));
    EXPECT_TRUE(fs::is_directory(home / ".config"));

    // A browser with a profile, and another program's manifest beside ours: what holds anything stays.
    writeText(home / ".mozilla/firefox/profiles.ini", "[General]\n");
    Installer::install(Browser::firefox, thisCopy);
    Installer::remove(Browser::firefox);
    EXPECT_FALSE(fs::exists(Installer::manifestDirectory(Browser::firefox)));
    EXPECT_TRUE(fs::exists(home / ".mozilla/firefox/profiles.ini"));

    // Another program's manifest keeps Chrome's manifests' folder in place after our manifest is
    // removed.
    const fs::path other = Installer::manifestDirectory(Browser::chrome) / "org.example.other.json";
    writeText(other, "{}");
    Installer::install(Browser::chrome, thisCopy);
    Installer::remove(Browser::chrome);
    EXPECT_FALSE(fs::exists(Installer::manifestPath(Browser::chrome)));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(NativeMessagingInstallerTest, RemoveKeepsAFolderItDidNotMakeThoughEmpty) {
    // The browser made its manifests' folder (or another program did, and took its manifest away since).
    const fs::path folder = Installer::manifestDirectory(Browser::chromium);
    // The folder exists before install, so install did not make it, and removal must keep it even
    // though it is empty afterwards.
    fs::create_directories(folder);
    Installer::install(Browser::chromium, thisCopy);
    Installer::remove(Browser::chromium);
    EXPECT_FALSE(fs::exists(Installer::manifestPath(Browser::chromium)));
    EXPECT_TRUE(fs::is_directory(folder));

    // Made by install(), then taken over: moved away and made again by another program.
    Installer::install(Browser::firefox, thisCopy);
    const fs::path firefox = Installer::manifestDirectory(Browser::firefox);
    // The folder now at that path is not the one install made, so the second install adopts it and
    // removal keeps it.
    fs::rename(firefox, firefox.parent_path() / "moved");
    fs::create_directory(firefox);
    Installer::install(Browser::firefox, thisCopy);
    Installer::remove(Browser::firefox);
    EXPECT_TRUE(fs::is_directory(firefox));
}

TEST_F(NativeMessagingInstallerTest, HostIsTheSiblingOfTheRunningProgram) {
    // With no host given, manifest() names hostPath(), which sits beside the running executable.
    EXPECT_EQ(Installer::hostPath(), InstallLayout::runningExecutable().parent_path() / "drovane-host");
    EXPECT_EQ(Installer::manifest(Browser::chromium)["path"], Installer::hostPath().string());
}

TEST_F(NativeMessagingInstallerTest, BrowsersAreNamedByTheirIdentifiers) {
    // browserNamed inverts rawValue for every browser. It is case-sensitive, so "Chromium" is
    // rejected, and unknown names give nullopt.
    for (Browser browser : Installer::allBrowsers)
        EXPECT_EQ(Installer::browserNamed(Installer::rawValue(browser)), browser);
    EXPECT_EQ(Installer::browserNamed("Chromium"), std::nullopt);
    EXPECT_EQ(Installer::browserNamed("arc"), std::nullopt);
    // Chromium counts as installed exactly when that executable path exists on this machine.
    EXPECT_EQ(Installer::isInstalled(Browser::chromium), fs::exists("/usr/lib/chromium/chromium"));
}

}  // namespace
}  // namespace drovane
