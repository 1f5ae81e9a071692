// The installed copy of the unpacked extension, refreshed from the installation's folder in temporary folders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Bridge/ExtensionFiles.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using ExtensionFiles::FileSet;

// Makes every missing parent folder first, so a test can drop a file at any depth inside a fresh
// temporary folder.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::writeBytes(path, asBytes(text));
}

// Builds the expected result of files() from path and text pairs. Keys carry the leading slash
// that files() reports, as the expectation in the first test shows, and a repeated key keeps its
// last text.
FileSet setOf(std::initializer_list<std::pair<std::string, std::string>> entries) {
    FileSet set;
    for (const auto& [key, text] : entries) set[key] = toBytes(text);
    return set;
}

// The inode of a folder: a replaced copy gets a new one.
ino_t inodeOf(const fs::path& path) {
    // Zero-initialised so that a failed stat, such as on a missing folder, returns inode 0 rather
    // than garbage.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets a fresh temporary folder holding a bundled source of three files in two
// subfolders. There is no installed copy until installCopy() or refresh() makes one.
class ExtensionFilesTest : public ::testing::Test {
  protected:
    ExtensionFilesTest() {
        put(source / "manifest.json", "{\"manifest_version\": 3}");
        put(source / "popup/popup.js", "fill();");
        // The explicit length of 6 keeps the embedded zero byte, which the C-string constructor
        // would stop at, so binary content is compared as well as text.
        put(source / "icons/16.png", std::string("\x89PNG\0\x01", 6));
    }

    // Stands for an earlier refresh. fs::copy creates the target folder but not its parent, so the
    // support folder is made first.
    void installCopy() {
        fs::create_directories(support);
        fs::copy(source, installed, fs::copy_options::recursive);
    }

    // Declared before the paths because members initialise in declaration order and every path is
    // built from dir.
    test::TempDir dir;
    const fs::path source = dir / "share/drovane/extension";
    const fs::path support = dir / "data/Drovane";
    const fs::path installed = support / "extension";
    const fs::path staging = support / "extension.new";
};

// Adds a hidden file, an empty folder and links to a file and to a folder. The expected set holds
// only the regular files, so neither link is followed or listed, and empty folders leave no trace.
TEST_F(ExtensionFilesTest, FileSetHoldsEveryRegularFileByItsPathInTheFolder) {
    put(source / ".hidden", "h");
    fs::create_directories(source / "empty");
    fs::create_symlink(source / "manifest.json", source / "link.json");
    fs::create_directory_symlink(source / "popup", source / "linked-folder");

    EXPECT_EQ(ExtensionFiles::files(source), setOf({{"/.hidden", "h"},
                                                    {"/icons/16.png", std::string("\x89PNG\0\x01", 6)},
                                                    {"/manifest.json", "{\"manifest_version\": 3}"},
                                                    {"/popup/popup.js", "fill();"}}));
    // A missing folder yields an empty set rather than an error.
    EXPECT_EQ(ExtensionFiles::files(dir / "missing"), FileSet{});
}

// Neither the support folder nor the copy exists yet, so refresh has to create both.
TEST_F(ExtensionFilesTest, FirstRefreshCreatesTheSupportFolderAndTheCopy) {
    ExtensionFiles::refresh(source, installed);
    EXPECT_EQ(ExtensionFiles::files(installed), ExtensionFiles::files(source));
    EXPECT_FALSE(fs::exists(staging));
}

// Backdating one file by an hour and noting the folder's inode means a rewrite of that file or a
// swap of the folder would both show.
TEST_F(ExtensionFilesTest, EqualCopyIsNotTouched) {
    installCopy();
    const auto lastHour = fs::last_write_time(installed / "manifest.json") - std::chrono::hours(1);
    fs::last_write_time(installed / "manifest.json", lastHour);
    const ino_t folder = inodeOf(installed);

    ExtensionFiles::refresh(source, installed);

    EXPECT_EQ(inodeOf(installed), folder);
    EXPECT_EQ(fs::last_write_time(installed / "manifest.json"), lastHour);
}

// Each case starts from a fresh copy plus a stray folder. The copy must then equal the source
// exactly and the stray folder must be gone, so replacement is whole and never a merge.
TEST_F(ExtensionFilesTest, AnyDifferenceReplacesTheWholeCopy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& installed)> change;
    };
    const Case cases[] = {
        {"one byte changed", [](const fs::path& s, const fs::path&) { put(s / "popup/popup.js", "fill()!"); }},
        {"a file added", [](const fs::path& s, const fs::path&) { put(s / "popup/popup.css", "body{}"); }},
        {"a file removed", [](const fs::path& s, const fs::path&) { fs::remove(s / "icons/16.png"); }},
        {"a file renamed",
         [](const fs::path& s, const fs::path&) { fs::rename(s / "popup/popup.js", s / "popup/main.js"); }},
        {"a hidden file in the copy", [](const fs::path&, const fs::path& i) { put(i / ".DS_Store", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fs::copy without overwrite options fails on files that already exist, so the previous
        // case's copy is cleared first.
        fs::remove_all(installed);
        installCopy();
        put(installed / "stray-folder/left.txt", "");  // anything of the old copy goes with it
        c.change(source, installed);

        ExtensionFiles::refresh(source, installed);

        EXPECT_EQ(ExtensionFiles::files(installed), ExtensionFiles::files(source));
        EXPECT_FALSE(fs::exists(installed / "stray-folder"));
        EXPECT_FALSE(fs::exists(staging));
    }
}

// A staging folder left by an interrupted refresh must not leak into the new copy. Here
// half-copied.js would break the equality check.
TEST_F(ExtensionFilesTest, LeftoverStagingFolderIsRemovedFirst) {
    put(staging / "half-copied.js", "half");
    ExtensionFiles::refresh(source, installed);
    EXPECT_EQ(ExtensionFiles::files(installed), ExtensionFiles::files(source));
    EXPECT_FALSE(fs::exists(staging));
}

// An absent source and a source path that does not exist both leave the copy untouched; a
// replacement would have deleted local.js.
TEST_F(ExtensionFilesTest, NoBundledFolderLeavesTheCopyAlone) {
    installCopy();
    put(installed / "local.js", "kept");
    ExtensionFiles::refresh(std::nullopt, installed);
    ExtensionFiles::refresh(dir / "share/drovane/missing", installed);
    EXPECT_EQ(test::readText(installed / "local.js"), "kept");
}

// A source with folders but no regular files has an empty file set, so no installed folder is
// made, not even an empty one.
TEST_F(ExtensionFilesTest, BundledFolderWithoutFilesAndNoCopyCopiesNothing) {
    fs::remove_all(source);
    fs::create_directories(source / "only-a-folder");
    ExtensionFiles::refresh(source, installed);
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(staging));
}

TEST_F(ExtensionFilesTest, FailedCopyLeavesNoStagingFolder) {
    // The support folder cannot be made: a file stands in its place.
    put(support, "not a folder");
    // refresh reports nothing here, since a throw would fail the test, and the file in the support
    // folder's place keeps its text.
    ExtensionFiles::refresh(source, installed);
    EXPECT_EQ(test::readText(support), "not a folder");

    // The copy cannot finish: a named pipe in the bundled folder is nothing a copy can make.
    fs::remove(support);
    // Recreates the support folder and an old copy holding one file.
    put(installed / "old.js", "old");
    const fs::path fifo = source / "popup/pipe";
    // The pipe must exist, or the failure under test never happens.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExtensionFiles::refresh(source, installed);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_EQ(test::readText(installed / "old.js"), "old") << "the old copy stays until a new one is complete";
}

}  // namespace
}  // namespace drovane
