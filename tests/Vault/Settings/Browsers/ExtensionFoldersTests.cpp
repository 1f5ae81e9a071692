/*
 * Checks how ExtensionFolders lists one folder row per browser family for a given extension
 * folder. The rows helper flattens the listing into ordered title and path pairs, so each test can
 * build a folder tree in a temporary directory and compare the whole listing in one expectation.
 */
#include <gtest/gtest.h>

#include "Settings/ExtensionFolders.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

// Keeps the listing's order and reduces each folder to its title and path, so tests compare plain
// pairs rather than folder objects.
std::vector<std::pair<QString, fs::path>> rows(const std::optional<fs::path>& dist) {
    std::vector<std::pair<QString, fs::path>> rows;
    for (const auto& folder : ExtensionFolders::folders(dist)) rows.emplace_back(folder.title, folder.path);
    return rows;
}

TEST(ExtensionFolders, OneExtensionServesBothFamilies) {
    test::TempDir dir;
    const fs::path dist = dir / "extension";
    fs::create_directories(dist);
    // With only the top folder present, the Chromium/Chrome row and the Firefox row both point at
    // dist itself.
    EXPECT_EQ(rows(dist), (std::vector<std::pair<QString, fs::path>>{{QStringLiteral("Chromium, Chrome"), dist},
                                                                     {QStringLiteral("Firefox"), dist}}));
}

TEST(ExtensionFolders, AFamilysOwnSubfolderIsShownForIt) {
    test::TempDir dir;
    const fs::path dist = dir / "extension";
    fs::create_directories(dist / "firefox");
    // A firefox subfolder takes over the Firefox row only; the Chromium row still shows dist.
    EXPECT_EQ(rows(dist), (std::vector<std::pair<QString, fs::path>>{{QStringLiteral("Chromium, Chrome"), dist},
                                                                     {QStringLiteral("Firefox"), dist / "firefox"}}));
}

TEST(ExtensionFolders, NoFolderShowsNoRows) {
    test::TempDir dir;
    // No path and a path that does not exist both give an empty list rather than rows pointing
    // nowhere.
    EXPECT_TRUE(rows(std::nullopt).empty());
    EXPECT_TRUE(rows(dir / "missing").empty());
}

}  // namespace
}  // namespace drovane
