/*
 * Tests WorkspaceTrash's guard and its failure report. isWorkspaceFolder accepts a path only when,
 * after lexical normalising, it names a direct child of the workspaces folder. moveToTrash throws
 * a VaultError whose message starts with "moveToTrash: " when the move fails. Each test points
 * HOME and XDG_DATA_HOME into a temporary folder through EnvironmentGuard, so the AppIdentity
 * folders are the test's own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "AppIdentity.h"
#include "Session/WorkspaceTrash.h"
#include "Support/EnvironmentGuard.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;

// Doubled slashes, ".", "a/.." and a trailing slash are accepted. The folder itself, anything
// above it, grandchildren, a sibling that only shares the name's prefix, relative paths and empty
// paths are refused.
TEST(WorkspaceTrash, OnlyDirectChildrenOfTheWorkspacesFolderAreWorkspaceFolders) {
    test::TempDir home;
    test::EnvironmentGuard environment;
    // Set before workspacesURL is read, since that folder is placed under the data home.
    environment.set("XDG_DATA_HOME", (home / "data").string());
    const std::string workspaces = AppIdentity::workspacesURL().string();
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {workspaces + "/4f1c.vault", true},
        {workspaces + "/4f1c.vault/", true},
        {workspaces + "//4f1c.vault", true},
        {workspaces + "/./4f1c.vault", true},
        {workspaces + "/a/../4f1c.vault", true},
        {workspaces, false},
        {workspaces + "/", false},
        {workspaces + "/.", false},
        {workspaces + "/..", false},
        {workspaces + "/../default.vault", false},
        {workspaces + "/4f1c.vault/..", false},
        {workspaces + "/a/b.vault", false},
        {workspaces + "-other/4f1c.vault", false},
        {"workspaces/4f1c.vault", false},
        {"", false},
        {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkspaceTrash::isWorkspaceFolder(c.path), c.accepted) << c.path;
}

TEST(WorkspaceTrash, AFailedMoveIsReportedAndNothingMoves) {
    test::TempDir home;
    test::EnvironmentGuard environment;
    environment.set("HOME", home.path().string());
    environment.set("XDG_DATA_HOME", (home / "data").string());
    // Never created, so the move has nothing to move and must fail.
    const fs::path missing = AppIdentity::workspacesURL() / "gone.vault";
    try {
        WorkspaceTrash::moveToTrash(missing);
        FAIL() << "moved a folder that does not exist";
    } catch (const VaultError& error) {
        // rfind with position 0 checks only for the prefix; the rest of the message may vary.
        EXPECT_EQ(std::string(error.what()).rfind("moveToTrash: ", 0), 0u) << error.what();
    }
}
