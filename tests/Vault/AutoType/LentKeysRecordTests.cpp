// How the keys auto-type lent are written down for a later run: which records a run takes over (those whose run has
// ended, told by the lock its run held) and which it leaves alone, and what a record says. With real files and locks;
// a run that ends is a record object that goes away, which closes its file as the end of a process does.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "AutoType/LentKeysRecord.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using Keys = LentKeysRecord::Keys;

const Keys someKeys = {{93, {{0x7e1, 0x7c1}, {0x1200007}}}, {97, {{0x7d9, 0x7d9}, {0x1200007, 0x1400003}}}};

size_t filesIn(const fs::path& folder) {
    std::error_code error;
    return size_t(std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
}

class LentKeysRecordTest : public testing::Test {
  protected:
    void SetUp() override { fs::permissions(temporary.path(), fs::perms::owner_all, fs::perm_options::replace); }

    test::TempDir temporary;
    const fs::path folder = temporary / "records";
};

TEST_F(LentKeysRecordTest, ARunThatEndedLeavesWhatItLentToTheNextWhichTakesItOnce) {
    std::optional<LentKeysRecord> ended(std::in_place, ":0.0", folder);
    ASSERT_TRUE(ended->write(someKeys));
    LentKeysRecord next(":0", folder);
    EXPECT_TRUE(next.takeEnded().empty()) << "the first run goes on";
    ended.reset();

    LentKeysRecord::Ended taken = next.takeEnded();
    EXPECT_EQ(taken.keys, someKeys);
    // While one run takes it over, another finds nothing to take.
    LentKeysRecord third(":0", folder);
    EXPECT_TRUE(third.takeEnded().empty());
    taken.remove();
    EXPECT_EQ(filesIn(folder), 0u);
    EXPECT_TRUE(LentKeysRecord(":0", folder).takeEnded().empty());
}

TEST_F(LentKeysRecordTest, ATakeOverNotFinishedLeavesTheRecordForALaterRun) {
    std::optional<LentKeysRecord> ended(std::in_place, ":0", folder);
    ASSERT_TRUE(ended->write(someKeys));
    ended.reset();
    LentKeysRecord next(":0", folder);
    EXPECT_EQ(next.takeEnded().keys, someKeys);  // dropped without remove(), as by a run that ended meanwhile
    EXPECT_EQ(next.takeEnded().keys, someKeys);
}

TEST_F(LentKeysRecordTest, EachWriteReplacesTheRecordAndNothingLentRemovesIt) {
    std::optional<LentKeysRecord> record(std::in_place, ":0", folder);
    ASSERT_TRUE(record->write(someKeys));
    const Keys fewer = {{97, {{0x7d9, 0x7d9}, {}}}};
    ASSERT_TRUE(record->write(fewer));
    EXPECT_EQ(filesIn(folder), 1u);
    EXPECT_TRUE(LentKeysRecord(":0", folder).takeEnded().empty()) << "the replaced file is held as the first was";
    ASSERT_TRUE(record->write({}));
    EXPECT_EQ(filesIn(folder), 0u);
    ASSERT_TRUE(record->write(fewer));
    record.reset();
    EXPECT_EQ(LentKeysRecord(":0", folder).takeEnded().keys, fewer);
}

TEST_F(LentKeysRecordTest, OnlyTheRecordsOfTheSameDisplayAreTaken) {
    for (const char* display : {":1", "otherhost:0", "localhost:10.0"}) {
        LentKeysRecord other(display, folder);
        ASSERT_TRUE(other.write(someKeys));
    }
    EXPECT_TRUE(LentKeysRecord(":0", folder).takeEnded().empty());
    EXPECT_EQ(LentKeysRecord("localhost:10", folder).takeEnded().keys, someKeys);
}

TEST_F(LentKeysRecordTest, DisplaysNameTheirServerWhateverTheScreen) {
    const struct {
        const char* display;
        const char* key;
    } cases[] = {{":0", ":0"},
                 {":0.1", ":0"},
                 {"unix:0", ":0"},
                 {"unix/:0.0", ":0"},
                 {":10", ":10"},
                 {"localhost:10.0", "localhost:10"},
                 {"tcp/host:2", "host:2"},
                 {"/tmp/launch/org.x:0", "tmp_launch_org.x:0"}};
    for (const auto& c : cases) EXPECT_EQ(LentKeysRecord::displayKey(c.display), c.key) << c.display;
}

TEST_F(LentKeysRecordTest, ARecordReadsBackAndLinesThatAreNotOursAreSkipped) {
    EXPECT_EQ(LentKeysRecord::parse(LentKeysRecord::format(someKeys)), someKeys);
    const std::string text = LentKeysRecord::format(someKeys) +
                             "key 7 1 1\n"             // below the keycodes a map has
                             "key 300 1 1\n"           // above them
                             "key 100 65\n"            // a symbol missing
                             "key 101 65 65 0\n"       // no window is 0
                             "key 102 65 65 12x\n"     // not a number
                             "keys 103 65 65\n"        // not a key line
                             "key 104 65 65 4 5 6\n";  // read
    Keys expected = someKeys;
    expected[104] = {{65, 65}, {4, 5, 6}};
    EXPECT_EQ(LentKeysRecord::parse(text), expected);
    EXPECT_TRUE(LentKeysRecord::parse("key 93 1 1\n").empty()) << "without the header it is not a record";
}

TEST_F(LentKeysRecordTest, ARuntimeFolderOthersMayEnterKeepsNothing) {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    const fs::path runtime = temporary / "runtime";
    fs::create_directory(runtime);
    for (const auto& [mode, kept] :
         {std::pair{fs::perms::owner_all, true},
          std::pair{fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false},
          std::pair{fs::perms::all, false}}) {
        fs::permissions(runtime, mode, fs::perm_options::replace);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        EXPECT_EQ(LentKeysRecord::defaultFolder().empty(), !kept) << int(mode);
    }
    setenv("XDG_RUNTIME_DIR", "relative/runtime", 1);
    EXPECT_TRUE(LentKeysRecord::defaultFolder().empty());
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(LentKeysRecord::defaultFolder().empty());
    LentKeysRecord nowhere(":0", {});
    EXPECT_FALSE(nowhere.write(someKeys));
    EXPECT_TRUE(nowhere.takeEnded().empty());
    if (before) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

// A file in the folder that is not this user's (only root can put one there) is never taken for a record.
TEST_F(LentKeysRecordTest, AFileOfAnotherUserIsNotTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    {
        LentKeysRecord ended(":0", folder);
        ASSERT_TRUE(ended.write(someKeys));
    }
    const uid_t other = test::OrdinaryUser::id();
    for (const auto& entry : fs::directory_iterator(folder)) ASSERT_EQ(::chown(entry.path().c_str(), other, other), 0);
    EXPECT_TRUE(LentKeysRecord(":0", folder).takeEnded().empty());
}

}  // namespace
}  // namespace drovane
