// Removing the updater's folders whatever they hold: trees deeper than std::filesystem::remove_all can walk, links
// that lead elsewhere, and parts that cannot be removed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ReleaseFixtures.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Update/FolderRemoval.h"

namespace drovane {
namespace {

using test::ArchiveEntry;
namespace fs = std::filesystem;

TEST(FolderRemoval, RemovesATreeDeeperThanRemoveAllCanWalk) {
    // The chain is 5,000 folders deep. `remove_all` is first tried under a 1,024-descriptor limit,
    // and the following assert makes sure it really failed, so the case has something to show.
    test::TempDir dir;
    const test::DeepChain chain(dir / "deep", 5'000);
    {
        // The limit only lasts for this block. The second limit of 64 below then applies to
        // FolderRemoval alone.
        const test::DescriptorLimit desktops(1024);  // the usual limit of a desktop session
        std::error_code error;
        fs::remove_all(dir / "deep", error);
    }
    ASSERT_TRUE(fs::exists(dir / "deep")) << "remove_all took the whole chain: the case shows nothing";

    const test::DescriptorLimit few(64);
    EXPECT_TRUE(FolderRemoval::removeAll(dir / "deep"));
    EXPECT_FALSE(fs::exists(dir / "deep"));
    // A depth of 0 means every level of the chain is gone, not just the top folder.
    EXPECT_EQ(chain.depth(), 0u);
}

TEST(FolderRemoval, RemovesWhatIsThereAndNothingALinkLeadsTo) {
    // The tree holds a folder link and a file link that both point into "elsewhere", and a folder
    // with mode 0 that still has a file inside. The loop also covers a plain file and a path that
    // never existed, which also counts as success.
    test::TempDir dir;
    test::writeFolder(dir / "elsewhere", {ArchiveEntry::file("kept", "kept")});
    test::writeFolder(dir / "tree", {ArchiveEntry::file("bin/drovane", "program", 0755),
                                     ArchiveEntry::file("share/drovane/notes.txt", "notes"),
                                     ArchiveEntry::folder("share/empty"), ArchiveEntry::folder("locked", 0700)});
    fs::create_directory_symlink(dir / "elsewhere", dir / "tree" / "share" / "outside");
    fs::create_symlink(dir / "elsewhere" / "kept", dir / "tree" / "bin" / "kept");
    test::writeBytes(dir / "tree" / "locked" / "inside", toBytes("x"));
    ::chmod((dir / "tree" / "locked").c_str(), 0);  // not searchable by its owner
    test::writeBytes(dir / "file", toBytes("x"));

    for (const char* name : {"tree", "file", "never-there"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FolderRemoval::removeAll(dir / name));
        // `symlink_status` does not follow links, so a link left behind, even a dangling one,
        // would still count as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name)));
    }
    // Only "elsewhere" is left, and the file it holds still has its contents, so the links were
    // removed without touching their targets.
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"elsewhere"});
    EXPECT_EQ(test::readText(dir / "elsewhere" / "kept"), "kept");
}

// Two folders that cannot be emptied side by side: the walk passes both by instead of going back into them forever.
TEST(FolderRemoval, RemovesAllItCanAroundWhatStays) {
    // "a", "c" and "b/gone" can be removed. "b/stuck1" and "b/stuck2" are made unwritable, so the
    // files inside them stay.
    test::TempDir dir;
    const fs::path tree = dir / "tree";
    test::writeFolder(tree, {ArchiveEntry::file("a/file", "x"), ArchiveEntry::file("b/stuck1/file", "x"),
                             ArchiveEntry::file("b/stuck2/file", "x"), ArchiveEntry::file("b/gone/file", "x"),
                             ArchiveEntry::file("c/file", "x")});
    {
        const test::UnwritableFolder first(tree / "b" / "stuck1");
        const test::UnwritableFolder second(tree / "b" / "stuck2");
        // The test is skipped where the file system will not let either folder be made unwritable,
        // since the case could not be shown there.
        if (!first.isUnwritable() || !second.isUnwritable())
            GTEST_SKIP() << "this file system cannot make a folder unwritable for us";
        // The call reports failure, yet removes everything else. Only "b" and its two stuck
        // folders remain.
        EXPECT_FALSE(FolderRemoval::removeAll(tree));
        EXPECT_EQ(test::namesIn(tree), std::vector<std::string>{"b"});
        EXPECT_EQ(test::namesIn(tree / "b"), (std::vector<std::string>{"stuck1", "stuck2"}));
        EXPECT_TRUE(fs::exists(tree / "b" / "stuck1" / "file"));
    }
    // Once the guards' scope has ended, a second call removes the whole tree.
    EXPECT_TRUE(FolderRemoval::removeAll(tree));
    EXPECT_FALSE(fs::exists(tree));
}

}  // namespace
}  // namespace drovane
