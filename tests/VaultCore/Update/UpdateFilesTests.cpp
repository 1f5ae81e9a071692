/*
 * Tests UpdateFiles, which manages update archives in a cache folder. createDownloadFile makes a
 * new private download file. keep moves a finished download into the kept folder under keptName
 * and removes the archive kept before. removeLeftoverDownloads deletes unfinished downloads and
 * leaves other files alone. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Update/UpdateFiles.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// Sorted, so comparisons do not depend on the order of directory iteration.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UpdateFiles, DownloadsArePrivateNewFilesInTheCacheFolder) {
    test::TempDir dir;
    // This folder does not exist yet, so createDownloadFile must create it; its mode is checked
    // below.
    const fs::path cache = dir / "cache" / "com.qorvanti.drovane";
    auto first = UpdateFiles::createDownloadFile(cache);
    auto second = UpdateFiles::createDownloadFile(cache);
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(test::modeOf(cache), 0700u);
    for (const auto& file : {first.path, second.path}) {
        EXPECT_EQ(file.parent_path(), cache);
        EXPECT_EQ(test::modeOf(file), 0600u);
        EXPECT_EQ(fs::file_size(file), 0u);
        const std::string name = file.filename().string();
        EXPECT_TRUE(name.starts_with("drovane-update-") && name.ends_with(".tar.xz")) << name;
        // The middle part is exactly 36 characters, so names of new downloads all have one fixed
        // length.
        EXPECT_EQ(name.size(), std::string("drovane-update-").size() + 36 + std::string(".tar.xz").size()) << name;
    }
    // The returned descriptor is open, ready for the download to be written through it.
    EXPECT_TRUE(first.descriptor.isOpen());
}

TEST(UpdateFiles, KeepingAnArchiveReplacesTheOneKeptBefore) {
    test::TempDir cache;
    EXPECT_EQ(UpdateFiles::keptName(*AppVersion::parse("v2.01")), "Drovane-2.1.tar.xz");
    for (const char* version : {"2.0", "2.1"}) {
        auto download = UpdateFiles::createDownloadFile(cache.path());
        test::writeBytes(download.path, asBytes(version));
        fs::path kept =
            UpdateFiles::keep(download.path, UpdateFiles::keptName(*AppVersion::parse(version)), cache.path());
        EXPECT_EQ(kept, UpdateFiles::keptFolder(cache.path()) / UpdateFiles::keptName(*AppVersion::parse(version)));
        EXPECT_EQ(test::readText(kept), version);
        EXPECT_FALSE(fs::exists(download.path));
    }
    // Only the latest kept archive remains: keeping 2.1 removed 2.0.
    EXPECT_EQ(namesIn(UpdateFiles::keptFolder(cache.path())), std::vector<std::string>{"Drovane-2.1.tar.xz"});
    EXPECT_EQ(test::modeOf(UpdateFiles::keptFolder(cache.path())), 0700u);
}

TEST(UpdateFiles, LeftoverDownloadsAreRemovedAndNothingElse) {
    test::TempDir cache;
    auto leftover = UpdateFiles::createDownloadFile(cache.path());
    // Unrelated files must survive the cleanup, even one whose name shares the download prefix but
    // not its .tar.xz ending.
    test::writeBytes(cache / "defaults-note.txt", asBytes("keep"));
    test::writeBytes(cache / "drovane-update-notes.txt", asBytes("keep"));
    fs::create_directories(UpdateFiles::keptFolder(cache.path()));
    test::writeBytes(UpdateFiles::keptFolder(cache.path()) / "Drovane-2.0.tar.xz", asBytes("kept"));
    UpdateFiles::removeLeftoverDownloads(cache.path());
    EXPECT_FALSE(fs::exists(leftover.path));
    EXPECT_EQ(namesIn(cache.path()),
              (std::vector<std::string>{"Updates", "defaults-note.txt", "drovane-update-notes.txt"}));
    EXPECT_EQ(namesIn(UpdateFiles::keptFolder(cache.path())), std::vector<std::string>{"Drovane-2.0.tar.xz"});
    UpdateFiles::removeLeftoverDownloads(cache / "missing");  // nothing to do, no failure
}

}  // namespace
}  // namespace drovane
