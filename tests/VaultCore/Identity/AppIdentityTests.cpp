/*
 * Checks the app's identity constants and the paths derived from them. The support folder hangs
 * off XDG_DATA_HOME, and config and caches hang off XDG_CONFIG_HOME and XDG_CACHE_HOME. Each falls
 * back to a folder under HOME when its variable is unset, empty or relative. Paths are recomputed
 * from the environment on every call, and creating folders is left to ensureDirectory, which makes
 * missing levels with mode 0700 and reports a file in the way as an io error. EnvironmentGuard
 * limits each change to the environment to one test or case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "AppIdentity.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;
using test::modeOf;

TEST(AppIdentity, NamesAgreeWithEachOther) {
    EXPECT_EQ(AppIdentity::name, "Drovane");
    // The native host name must equal the bundle ID, and the extension ID must be 16 characters
    // containing exactly one @.
    EXPECT_EQ(AppIdentity::nativeHostName, AppIdentity::bundleID);
    EXPECT_EQ(AppIdentity::bundleID, "com.qorvanti.drovane");
    EXPECT_EQ(AppIdentity::hostExecutableName, "drovane-host");
    EXPECT_EQ(AppIdentity::firefoxExtensionID.size(), 16u);
    EXPECT_EQ(std::count(AppIdentity::firefoxExtensionID.begin(), AppIdentity::firefoxExtensionID.end(), '@'), 1);
}

TEST(AppIdentity, PathsHangOffTheSupportFolderWithTheirOwnLastComponent) {
    test::EnvironmentGuard env;
    env.set("XDG_DATA_HOME", "/srv/data");
    fs::path support = AppIdentity::supportDirectory();
    EXPECT_EQ(support, fs::path("/srv/data/Drovane"));
    EXPECT_EQ(AppIdentity::defaultVaultURL(), support / "default.vault");
    EXPECT_EQ(AppIdentity::workspacesURL(), support / "workspaces");
    EXPECT_EQ(AppIdentity::bridgeSocketURL(), support / "bridge.sock");
    // The socket sits directly in the support folder, not in a subfolder.
    EXPECT_EQ(AppIdentity::bridgeSocketURL().parent_path(), support);
}

TEST(AppIdentity, BaseFoldersFollowTheXDGRules) {
    struct Case {
        std::optional<std::string> dataHome, configHome, cacheHome;
        const char* support;
        const char* config;
        const char* caches;
    };
    // The support folder is named after the app name, while config and caches use the bundle ID.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "/home/u/.local/share/Drovane",
         "/home/u/.config/com.qorvanti.drovane", "/home/u/.cache/com.qorvanti.drovane"},
        {"", "", "", "/home/u/.local/share/Drovane", "/home/u/.config/com.qorvanti.drovane",
         "/home/u/.cache/com.qorvanti.drovane"},
        // Relative values are invalid under the XDG rules and ignored.
        {"data", "conf", "cache", "/home/u/.local/share/Drovane", "/home/u/.config/com.qorvanti.drovane",
         "/home/u/.cache/com.qorvanti.drovane"},
        {"/d", "/c", "/k", "/d/Drovane", "/c/com.qorvanti.drovane", "/k/com.qorvanti.drovane"},
    };
    for (const Case& c : cases) {
        test::EnvironmentGuard env;
        env.set("HOME", "/home/u");
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("XDG_CONFIG_HOME", c.configHome);
        env.set("XDG_CACHE_HOME", c.cacheHome);
        EXPECT_EQ(AppIdentity::supportDirectory(), fs::path(c.support));
        EXPECT_EQ(AppIdentity::configDirectory(), fs::path(c.config));
        EXPECT_EQ(AppIdentity::cachesDirectory(), fs::path(c.caches));
    }
}

TEST(AppIdentity, PathsAreComputedAfreshAndCreateNothing) {
    test::TempDir home;
    test::EnvironmentGuard env;
    // With XDG_DATA_HOME removed, HOME decides the path, and changing HOME between calls must
    // change the result, so nothing is cached.
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", (home / "one").string());
    EXPECT_EQ(AppIdentity::bridgeSocketURL(), home / "one/.local/share/Drovane/bridge.sock");
    env.set("HOME", (home / "two").string());
    EXPECT_EQ(AppIdentity::bridgeSocketURL(), home / "two/.local/share/Drovane/bridge.sock");
    // Computing the paths created nothing inside the temporary home.
    EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST(AppIdentity, EnsureDirectoryCreatesMissingFoldersPrivate) {
    test::TempDir dir;
    fs::path folder = dir / "a/b/Drovane";
    AppIdentity::ensureDirectory(folder);
    AppIdentity::ensureDirectory(folder);  // already there: no error
    EXPECT_TRUE(fs::is_directory(folder));
    // Both the leaf and an intermediate level get mode 0700, so every created level is private,
    // not only the last.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
}

TEST(AppIdentity, EnsureDirectoryRefusesAFileInTheWay) {
    test::TempDir dir;
    { std::ofstream(dir / "Drovane") << "x"; }
    // A file at the path itself and a file in place of a parent must both throw an io VaultError;
    // ADD_FAILURE flags any call that returns normally.
    for (const fs::path& folder : {dir / "Drovane", dir / "Drovane/inner"}) {
        try {
            AppIdentity::ensureDirectory(folder);
            ADD_FAILURE() << folder;
        } catch (const VaultError& error) {
            EXPECT_EQ(error.kind(), VaultError::Kind::io);
        }
    }
}
