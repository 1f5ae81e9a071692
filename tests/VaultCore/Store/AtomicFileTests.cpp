#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Store/AtomicFile.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
namespace fs = std::filesystem;
using test::modeOf;
using test::readText;

TEST(AtomicFile, ReplacesContentsAndLeavesMode0600WithNoTemporaryFile) {
    test::TempDir dir;
    auto target = dir / "vault.vhdr";
    { std::ofstream(target) << "old contents that are longer"; }
    ::chmod(target.c_str(), 0644);

    AtomicFile::write(asBytes("new"), target);

    EXPECT_EQ(readText(target), "new");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, WritingIntoAMissingFolderFailsWithIOAndCreatesNothing) {
    test::TempDir dir;
    try {
        AtomicFile::write(asBytes("x"), dir / "missing" / "file");
        FAIL() << "expected an error";
    } catch (const VaultError& e) {
        EXPECT_EQ(e.kind(), VaultError::Kind::io);
        EXPECT_FALSE(e.text().empty());
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(AtomicFile, FailedRenameRemovesTheTemporaryFile) {
    test::TempDir dir;
    fs::create_directory(dir / "target");
    fs::create_directory(dir / "target" / "occupied");  // a non-empty folder cannot be replaced by a file
    try {
        AtomicFile::write(asBytes("x"), dir / "target");
        FAIL() << "expected an error";
    } catch (const VaultError& e) {
        EXPECT_EQ(e.text().rfind("rename failed: ", 0), 0u) << e.text();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, CreateWritesOnlyWhereNothingIs) {
    test::TempDir dir;
    EXPECT_TRUE(AtomicFile::create(asBytes("first"), dir / "new"));
    EXPECT_EQ(readText(dir / "new"), "first");
    EXPECT_EQ(modeOf(dir / "new"), 0600u);

    EXPECT_FALSE(AtomicFile::create(asBytes("second"), dir / "new"));
    EXPECT_EQ(readText(dir / "new"), "first");
    // Any entry counts as something there, even a symbolic link to nowhere; it is left as it was.
    fs::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_FALSE(AtomicFile::create(asBytes("x"), dir / "link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2) << "no temporary file";
}

// A test stops a thread between two writes through the hook: it runs before anything of the write exists, only on the
// thread that installed it, and an inner hook gives way to the outer one again when it goes out of scope.
TEST(AtomicFile, WriteHookRunsBeforeEachWriteOfItsOwnThreadOnly) {
    test::TempDir dir;
    std::vector<std::string> seen;
    AtomicFile::ScopedWriteHook outer(
        [&](const fs::path& path) { seen.push_back("outer " + path.filename().string()); });
    {
        AtomicFile::ScopedWriteHook inner([&](const fs::path& path) {
            seen.push_back("inner " + path.filename().string());
            throw std::runtime_error("stopped");
        });
        EXPECT_THROW(AtomicFile::write(asBytes("x"), dir / "stopped"), std::runtime_error);
        EXPECT_THROW(AtomicFile::create(asBytes("x"), dir / "created"), std::runtime_error);
        std::thread([&] { AtomicFile::write(asBytes("x"), dir / "other-thread"); }).join();
    }
    EXPECT_TRUE(fs::exists(dir / "other-thread"));
    EXPECT_FALSE(fs::exists(dir / "stopped"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary file

    AtomicFile::write(asBytes("y"), dir / "after");
    EXPECT_EQ(readText(dir / "after"), "y");
    EXPECT_EQ(seen, (std::vector<std::string>{"inner stopped", "inner created", "outer after"}));
}
