/*
 * Tests a JSON-backed preferences store that keeps one object per file. Each change is written to
 * disk at once, with owner-only modes on the file and its folder, and a second store on the same
 * path sees those changes. Registered defaults fill in keys the file lacks but are never written,
 * and typed reads give an empty value when the stored type does not match. Further tests cover
 * unreadable, corrupt or overly nested files, paths blocked by other entries, text that is not
 * UTF-8, and many threads writing at once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "Model/JSONCoding.h"
#include "Platform/UserDefaults.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

using namespace drovane;
using nlohmann::json;
namespace fs = std::filesystem;
using test::modeOf;
using test::readText;

namespace {

// Each test gets a fresh temporary folder, and the store's file sits two folders below it, so the
// first write has to create both folders.
class UserDefaultsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    fs::path file = dir / "config/com.qorvanti.drovane/defaults.json";
};

}  // namespace

TEST_F(UserDefaultsTest, ChangesPersistInAPrivateFileInAPrivateFolder) {
    {
        // The inner scope ends this store's life before the file is reopened, so the second store
        // can only see what reached the disk.
        UserDefaults defaults(file);
        defaults.set("lockAfter", 300);
        defaults.set("theme", "dark");
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.integer("lockAfter"), 300);
    EXPECT_EQ(reopened.string("theme"), "dark");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(json::parse(readText(file)), (json{{"lockAfter", 300}, {"theme", "dark"}}));
    // Only the file itself: no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerOnlyWhatTheFileDoesNotHoldAndAreNeverWritten) {
    UserDefaults defaults(file);
    defaults.registerDefaults({{"clearClipboard", true}, {"lockAfter", 60}});
    EXPECT_TRUE(defaults.boolean("clearClipboard"));
    EXPECT_EQ(defaults.integer("lockAfter"), 60);

    defaults.set("lockAfter", 900);
    EXPECT_EQ(defaults.integer("lockAfter"), 900);
    // The file holds only what was set, while dictionaryRepresentation adds the registered keys
    // the file lacks.
    EXPECT_EQ(json::parse(readText(file)), (json{{"lockAfter", 900}}));
    EXPECT_EQ(defaults.dictionaryRepresentation(), (json{{"clearClipboard", true}, {"lockAfter", 900}}));

    // Removing the stored key uncovers the registered 60 again and leaves an empty object in the
    // file, not a deleted file.
    defaults.remove("lockAfter");
    EXPECT_EQ(defaults.integer("lockAfter"), 60);
    EXPECT_EQ(json::parse(readText(file)), json::object());
}

TEST_F(UserDefaultsTest, TypedReadsGiveTheirEmptyValueForAnotherType) {
    UserDefaults defaults(file);
    defaults.set("text", "5");
    defaults.set("flag", true);
    defaults.set("whole", -7);
    defaults.set("real", 2.75);
    defaults.set("huge", 1e300);

    EXPECT_EQ(defaults.string("whole"), std::nullopt);
    EXPECT_EQ(defaults.string("missing"), std::nullopt);
    EXPECT_FALSE(defaults.boolean("text"));
    EXPECT_EQ(defaults.integer("text"), 0);
    EXPECT_EQ(defaults.integer("flag"), 0);
    EXPECT_EQ(defaults.integer("whole"), -7);
    // A stored 2.75 reads as integer 2, so the fraction is dropped. 1e300 lies outside any integer
    // range and reads as 0.
    EXPECT_EQ(defaults.integer("real"), 2);
    EXPECT_EQ(defaults.integer("huge"), 0);
    EXPECT_DOUBLE_EQ(defaults.number("whole"), -7.0);
    EXPECT_DOUBLE_EQ(defaults.number("real"), 2.75);
    EXPECT_DOUBLE_EQ(defaults.number("text"), 0.0);
}

TEST_F(UserDefaultsTest, SettingNullRemovesTheKey) {
    UserDefaults defaults(file);
    defaults.set("a", 1);
    defaults.set("a", nullptr);
    EXPECT_EQ(defaults.object("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, SeesChangesMadeThroughAnotherStoreAndKeepsThemWhenWriting) {
    UserDefaults first(file);
    UserDefaults second(file);
    first.set("a", 1);
    // Neither store answers from a stale copy: a value set through one is visible through the
    // other, and a write from either keeps the keys the other wrote.
    EXPECT_EQ(second.integer("a"), 1);
    second.set("b", 2);
    EXPECT_EQ(first.integer("b"), 2);
    first.set("c", 3);
    EXPECT_EQ(json::parse(readText(file)), (json{{"a", 1}, {"b", 2}, {"c", 3}}));
}

namespace {

// A preferences object whose member "deep" holds arrays nested so that the file's deepest level is `depth`.
std::string nestedTo(size_t depth) {
    // For example, nestedTo(3) gives {"theme": "dark", "deep": [[]]}, where the object is level
    // one and each bracket pair adds a level. depth must be at least 1, since depth - 1 is
    // unsigned.
    return "{\"theme\": \"dark\", \"deep\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

}  // namespace

TEST_F(UserDefaultsTest, ACorruptFileReadsAsEmptyAndIsMovedAsideNotOverwritten) {
    fs::create_directories(file.parent_path());
    // Nesting past the bound would overflow the stack when the values are copied or written back.
    for (const std::string& contents :
         {std::string("{\"theme\": \"dark\""), std::string("[1, 2]"), std::string("\xff\xfe"),
          nestedTo(JSONCoding::maxNestingDepth + 1), nestedTo(200'000)}) {
        { std::ofstream(file, std::ios::binary) << contents; }
        // Each round writes one bad text and reads it as if the file were empty, so the registered
        // default answers. After one key is set, the bad text sits under the same name plus
        // .corrupt and the file holds only the new key. Removing the file lets the next round
        // start clean.
        UserDefaults defaults(file);
        defaults.registerDefaults({{"theme", "light"}});
        EXPECT_EQ(defaults.string("theme"), "light") << contents.substr(0, 40);

        defaults.set("lockAfter", 60);
        EXPECT_EQ(readText(fs::path(file.string() + ".corrupt")), contents);
        EXPECT_EQ(json::parse(readText(file)), (json{{"lockAfter", 60}}));
        fs::remove(file);
    }
}

// Nesting exactly at the bound is accepted, so writing a key neither moves the file aside nor
// loses its deep member.
TEST_F(UserDefaultsTest, AFileNestedAsDeepAsAllowedReadsAndIsKept) {
    fs::create_directories(file.parent_path());
    { std::ofstream(file, std::ios::binary) << nestedTo(JSONCoding::maxNestingDepth); }
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.string("theme"), "dark");
    defaults.set("lockAfter", 60);
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".corrupt")));
    EXPECT_EQ(defaults.dictionaryRepresentation()["deep"], json::parse(nestedTo(JSONCoding::maxNestingDepth))["deep"]);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadFailsChangesWithIOAndStaysAsItIs) {
    fs::create_directories(file);  // a folder where the file should be
    fs::create_directories(file / "keep");
    // A folder at the file's path reads like an empty store, so the registered default answers;
    // only the write fails.
    UserDefaults defaults(file);
    defaults.registerDefaults({{"a", 1}});
    EXPECT_EQ(defaults.integer("a"), 1);
    try {
        defaults.set("a", 2);
        FAIL() << "set succeeded";
    } catch (const VaultError& error) {
        EXPECT_EQ(error.kind(), VaultError::Kind::io);
        EXPECT_NE(error.text().find("defaults.json"), std::string::npos) << error.text();
    }
    // After the failed write the store still answers the registered 1, not the 2 it could not
    // save, and the folder's contents stay untouched.
    EXPECT_EQ(defaults.integer("a"), 1);
    EXPECT_TRUE(fs::is_directory(file / "keep"));
}

TEST_F(UserDefaultsTest, AFolderThatCannotBeCreatedFailsWithIO) {
    fs::create_directories(dir / "config");
    { std::ofstream(dir / "config/com.qorvanti.drovane") << "in the way"; }
    UserDefaults defaults(file);
    EXPECT_THROW(defaults.set("a", 1), VaultError);
    EXPECT_EQ(defaults.object("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, RefusesTextThatIsNotUTF8AndLeavesTheFileAlone) {
    UserDefaults defaults(file);
    defaults.set("a", 1);
    // The two bytes are refused with std::invalid_argument before anything is written, so both the
    // file and the store keep only a.
    EXPECT_THROW(defaults.set("b", std::string("\xc3\x28")), std::invalid_argument);
    EXPECT_EQ(json::parse(readText(file)), (json{{"a", 1}}));
    EXPECT_EQ(defaults.object("b"), std::nullopt);
}

TEST_F(UserDefaultsTest, ConcurrentChangesFromManyThreadsAreAllKept) {
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    // Eight threads each set eight distinct keys, 64 in all, and each checks every key right after
    // setting it. The file must then hold all 64, and a fresh store must read the same object.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 8; ++i) {
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                defaults.set(key, i);
                EXPECT_EQ(defaults.integer(key), i);
            }
        });
    for (auto& thread : threads) thread.join();
    json stored = json::parse(readText(file));
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(UserDefaults(file).dictionaryRepresentation(), stored);
}
