// Unpacking release archives: what an install folder holds comes out as it was packed, and every entry that could
// reach outside the folder or carry privileges is refused with nothing left behind.

#include <gtest/gtest.h>

#include <climits>

#include "ReleaseFixtures.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "Update/ReleaseArchive.h"
#include "Update/UpdateError.h"
#include "VaultError.h"

namespace drovane {
namespace {

using test::ArchiveEntry;
namespace fs = std::filesystem;

TEST(ReleaseArchive, UnpacksFilesFoldersAndLinksInsideWithSafeModes) {
    test::TempDir dir;
    // "./" and "./bin/..." test that a leading "./" is accepted. "later" points at nothing, and
    // dangling links are still unpacked. "program" climbs two levels from share/drovane, which
    // stays inside the folder.
    const std::vector<ArchiveEntry> entries = {
        ArchiveEntry::folder("./"),
        ArchiveEntry::file("./bin/drovane", "program", 0775),
        ArchiveEntry::folder("share", 0700),
        ArchiveEntry::file("share/drovane/notes.txt", "notes", 0666),
        ArchiveEntry::link("share/drovane/current", "notes.txt"),
        ArchiveEntry::link("share/drovane/program", "../../bin/drovane"),
        ArchiveEntry::link("share/drovane/later", "not-there-yet"),
        ArchiveEntry::file("share/empty", "", 0600),
    };
    const fs::path out = dir / "out";
    ReleaseArchive::unpack(test::makeArchive(entries), out);

    // Modes are given in decimal: 493 = 0755, 420 = 0644, 448 = 0700, 384 = 0600, 511 = 0777. For
    // example, 0775 becomes 0755 and 0666 becomes 0644 with group and other write removed, while
    // 0700 and 0600 stay as packed.
    const std::map<std::string, std::string> expected = {
        {"bin", "folder 493 "},               // 0755, made for the file in it
        {"bin/drovane", "file 493 program"},  // group write dropped
        {"share", "folder 448 "},             // 0700 as packed
        {"share/drovane", "folder 493 "},
        {"share/drovane/notes.txt", "file 420 notes"},  // 0644
        {"share/drovane/current", "link 511 notes.txt"},
        {"share/drovane/program", "link 511 ../../bin/drovane"},
        {"share/drovane/later", "link 511 not-there-yet"},
        {"share/empty", "file 384 "},
    };
    EXPECT_EQ(test::snapshot(out), expected);
    // The install folder itself is made with mode 0700.
    EXPECT_EQ(test::modeOf(out), 0700u);
}

// A file name of `levels` components: "d/d/.../f".
std::string deepName(size_t levels) {
    // `levels - 1` "d/" components come before "f", so `deepName(3)` is "d/d/f". Both 0 and 1 give
    // "f".
    std::string name;
    for (size_t level = 1; level < levels; ++level) name += "d/";
    return name + "f";
}

TEST(ReleaseArchive, RefusesEveryEntryThatCouldReachOutsideOrCarryPrivileges) {
    // Most cases put a valid entry first, so the refusal has to come from the unsafe entry and not
    // from the archive as a whole.
    const auto good = [] { return ArchiveEntry::file("bin/drovane", "program", 0755); };
    const struct {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string name;  // the entry the message names
    } cases[] = {
        {"absolute name", {good(), ArchiveEntry::file("/tmp/drovane-planted", "x")}, "/tmp/drovane-planted"},
        {"climbs out", {good(), ArchiveEntry::file("bin/../../planted", "x")}, "bin/../../planted"},
        {"dot-dot inside", {good(), ArchiveEntry::file("share/../bin/other", "x")}, "share/../bin/other"},
        {"absolute link", {good(), ArchiveEntry::link("bin/shell", "/bin/sh")}, "bin/shell"},
        {"link leading out", {good(), ArchiveEntry::link("share/up", "../../..")}, "share/up"},
        {"link leading out through a link",
         {ArchiveEntry::link("here", "."), ArchiveEntry::link("out", "here/..")},
         "out"},
        {"entry under a link",
         {ArchiveEntry::link("share", "bin"), ArchiveEntry::file("share/planted", "x")},
         "share/planted"},
        {"hard link", {good(), {"bin/copy", ArchiveEntry::Type::hardLink, 0755, {}, "bin/drovane"}}, "bin/copy"},
        {"character device", {{"bin/null", ArchiveEntry::Type::characterDevice, 0666, {}, {}}}, "bin/null"},
        {"fifo", {{"bin/pipe", ArchiveEntry::Type::fifo, 0644, {}, {}}}, "bin/pipe"},
        {"set-user-ID file", {ArchiveEntry::file("bin/drovane", "program", 04755)}, "bin/drovane"},
        {"set-group-ID file", {ArchiveEntry::file("bin/drovane", "program", 02755)}, "bin/drovane"},
        {"set-group-ID folder", {ArchiveEntry::folder("share", 02755)}, "share/"},
        {"a name twice", {good(), good()}, "bin/drovane"},
        {"a folder over a file", {good(), ArchiveEntry::folder("bin/drovane")}, "bin/drovane/"},
        {"file under a file", {good(), ArchiveEntry::file("bin/drovane/x", "x")}, "bin/drovane/x"},
        // Names that would make folder trees out of all proportion to the archive; the message shows their start.
        {"name longer than a path",
         {good(), ArchiveEntry::file("bin/" + std::string(PATH_MAX, 'n'), "x")},
         "bin/" + std::string(196, 'n') + "..."},
        {"name deeper than the bound", {good(), ArchiveEntry::file(deepName(ReleaseArchive::maxDepth + 1), "x")},
         deepName(ReleaseArchive::maxDepth + 1)},
        {"component longer than a file name",
         {good(), ArchiveEntry::file("bin/" + std::string(NAME_MAX + 1, 'c'), "x")},
         "bin/" + std::string(196, 'c') + "..."},
    };
    // Each case unpacks into its own temporary folder, so leftovers from one case cannot hide or
    // cause a failure in another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path out = dir / "out";
        try {
            ReleaseArchive::unpack(test::makeArchive(c.entries), out);
            ADD_FAILURE() << "unpacked";
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.kind(), UpdateError::Kind::installFailed);
            // The message names the entry as packed, with a trailing "/" for folders. Overlong
            // names are cut to their first 200 characters ("bin/" plus 196) followed by "...".
            EXPECT_EQ(e.text(), std::string("The update contains an unsafe entry: ") + c.name + ".");
        }
        // Nothing may be left: not the output folder, not anything else in the temporary folder,
        // and not the file at the absolute path one case tries to plant.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists("/tmp/drovane-planted"));
    }
}

TEST(ReleaseArchive, RefusesWhatIsNotAnIntactXzTar) {
    const std::vector<ArchiveEntry> entries = {ArchiveEntry::file("bin/drovane", std::string(100000, 'x'))};
    // The 100,000-byte payload gives the archive a middle to cut at or corrupt. XOR with 0xff
    // flips every bit of the middle byte.
    Bytes truncated = test::makeArchive(entries);
    truncated.resize(truncated.size() / 2);
    Bytes corrupted = test::makeArchive(entries);
    corrupted[corrupted.size() / 2] ^= 0xff;
    const struct {
        const char* what;
        Bytes archive;
    } cases[] = {
        {"uncompressed tar", test::makeArchive(entries, false)},
        {"truncated", truncated},
        {"corrupted", corrupted},
        {"not an archive", toBytes("plain text, not an archive at all")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        try {
            ReleaseArchive::unpack(c.archive, dir / "out");
            ADD_FAILURE() << "unpacked";
        } catch (const UpdateError& e) {
            // All four cases fail with the same "cannot be read" prefix, so a tar that is valid
            // but not compressed is refused just like damaged bytes.
            EXPECT_TRUE(e.text().starts_with("The update archive cannot be read: ")) << e.text();
        }
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// A few hundred bytes of archive can declare gigabytes or a flood of entries: refused from the headers, before
// anything of them is written.
TEST(ReleaseArchive, RefusesWhatUnpacksTooLargeOrToTooManyEntries) {
    // Sparse entries declare large sizes in only a few bytes of archive. The size check of 512 KiB
    // (512 << 10 bytes) below shows the refusal comes from the declared sizes. The two lambdas
    // below count entries: 3,334 files at "i/a/x" each bring the folders i and i/a, 3 entries
    // each, while 5,000 files at "i/x" bring one folder each, exactly 10,000 entries.
    const uint64_t bound = ReleaseArchive::maxUnpackedBytes;
    const std::string tooLarge = "The update is too large: it unpacks to more than 1 GiB.";
    const std::string tooMany = "The update is too large: it unpacks to more than 10,000 entries.";
    // Entries count whatever they name: one folder named again and again makes the count without a folder each.
    auto folders = [](size_t count) { return std::vector<ArchiveEntry>(count, ArchiveEntry::folder("bin")); };
    // Files each in folders of their own that no entry names: every such folder counts as an entry too.
    auto filesInFolders = [](size_t count, const std::string& below) {
        std::vector<ArchiveEntry> entries;
        for (size_t i = 0; i < count; ++i) entries.push_back(ArchiveEntry::file(std::to_string(i) + below, ""));
        return entries;
    };
    const struct {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string error;  // empty: unpacks
    } cases[] = {
        {"2.1 GB in one file", {ArchiveEntry::sparse("bin/drovane", 2'100'000'000)}, tooLarge},
        {"two files over the bound together",
         {ArchiveEntry::sparse("bin/a", int64_t(bound / 2)), ArchiveEntry::sparse("bin/b", int64_t(bound / 2) + 1)},
         tooLarge},
        {"exactly the bound", {ArchiveEntry::sparse("bin/a", int64_t(bound))}, ""},
        {"one entry too many", folders(ReleaseArchive::maxEntries + 1), tooMany},
        {"as many entries as allowed", folders(ReleaseArchive::maxEntries), ""},
        {"files and the folders made for them over the bound", filesInFolders(3'334, "/a/x"), tooMany},  // 10,002
        {"files and the folders made for them at the bound", filesInFolders(5'000, "/x"), ""},
        {"a name as deep as allowed", {ArchiveEntry::file(deepName(ReleaseArchive::maxDepth), "x")}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const Bytes archive = test::makeArchive(c.entries);
        EXPECT_LT(archive.size(), 512u << 10);
        try {
            ReleaseArchive::unpack(archive, dir / "out");
            // An empty expected error means the archive must unpack. Reaching this line for a case
            // that expects an error fails the test.
            EXPECT_EQ(c.error, "") << "unpacked";
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.text(), c.error);
            // On a size or count refusal, the output folder must not exist, so nothing was written
            // before the check.
            EXPECT_FALSE(fs::exists(dir / "out"));
        }
    }
}

// Refusals that the headers show come before anything is written, however late their entry stands: a name given
// twice would otherwise fail first, with a gigabyte possibly written before it.
TEST(ReleaseArchive, ChecksEveryHeaderBeforeWritingAnything) {
    // The same name appears twice before the last entry. Getting the last entry's error rather
    // than the duplicate's shows every header was checked before any file was written.
    const struct {
        const char* what;
        ArchiveEntry last;
        std::string error;
    } cases[] = {
        {"too large", ArchiveEntry::sparse("bin/big", int64_t(ReleaseArchive::maxUnpackedBytes) + 1),
         "The update is too large: it unpacks to more than 1 GiB."},
        {"too deep", ArchiveEntry::file(deepName(ReleaseArchive::maxDepth + 1), "x"),
         "The update contains an unsafe entry: " + deepName(ReleaseArchive::maxDepth + 1) + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const auto twice = ArchiveEntry::file("bin/drovane", "program", 0755);
        try {
            ReleaseArchive::unpack(test::makeArchive({twice, twice, c.last}), dir / "out");
            ADD_FAILURE() << "unpacked";
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.text(), c.error);
        }
        // The temporary folder is empty, so nothing was written before the refusal.
        EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{});
    }
}

TEST(ReleaseArchive, NeverUnpacksOverAnExistingFolder) {
    test::TempDir dir;
    // The output folder already exists with a file in it. Unpacking must throw VaultError rather
    // than UpdateError, and must leave the existing file's contents unchanged.
    fs::create_directory(dir / "out");
    test::writeBytes(dir / "out" / "kept", toBytes("kept"));
    EXPECT_THROW(ReleaseArchive::unpack(test::makeArchive({ArchiveEntry::file("kept", "new")}), dir / "out"),
                 VaultError);
    EXPECT_EQ(test::readText(dir / "out" / "kept"), "kept");
}

}  // namespace
}  // namespace drovane
