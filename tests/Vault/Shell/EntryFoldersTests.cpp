// The record of the folders the program made for its entries: what it names (in the form scripts/uninstall reads
// with `stat`), and that removal takes only empty folders the program made, each only while it is that very folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Shell/EntryFolders.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

class EntryFoldersTest : public ::testing::Test {
  protected:
    // The folder's identity as scripts/uninstall reads it.
    static std::string statIdentity(const fs::path& folder) {
        std::string said = test::runProgram({"stat", "--format=%d:%i:%W", "--", folder.string()}).output;
        while (!said.empty() && said.back() == '\n') said.pop_back();
        return said;
    }

    test::TempDir dir;
    const fs::path home = dir / "home";
    const EntryFolders folders{dir / "data/Drovane/entry-folders"};
};

TEST_F(EntryFoldersTest, RecordsTheFoldersItMadeAsStatNamesThem) {
    fs::create_directories(home / ".config");
    const fs::path manifests = home / ".config/chromium/NativeMessagingHosts";
    folders.ensure(manifests);
    ASSERT_TRUE(fs::is_directory(manifests));
    EXPECT_EQ(fs::status(manifests).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string record = test::readText(folders.record());
    EXPECT_NE(record.find("\nfolder " + statIdentity(home / ".config/chromium") + " " +
                          (home / ".config/chromium").string() + "\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("\nfolder " + statIdentity(manifests) + " " + manifests.string() + "\n"), std::string::npos)
        << record;
    EXPECT_EQ(record.find(" " + (home / ".config").string() + "\n"), std::string::npos) << "it was there before";
    EXPECT_TRUE(folders.made(manifests));
    EXPECT_FALSE(folders.made(home / ".config"));

    // Nothing made, nothing written; a folder gone drops out of the record at its next write.
    const fs::path autostart = home / ".config/autostart";
    fs::create_directories(autostart);
    folders.ensure(autostart);
    EXPECT_EQ(test::readText(folders.record()), record);
    fs::remove(manifests);
    folders.ensure(home / ".local/share/applications");
    EXPECT_EQ(test::readText(folders.record()).find(manifests.string()), std::string::npos);
}

TEST_F(EntryFoldersTest, RemovesOnlyEmptyFoldersItMadeWhileTheyAreTheSame) {
    const fs::path browser = home / ".mozilla";
    const fs::path manifests = browser / "native-messaging-hosts";
    struct Case {
        const char* name;
        bool browserThere;  // made by the browser before the program made the manifests' folder
        void (*after)(const fs::path& manifests);
        bool manifestsStay;
        bool browserStays;
    };
    const Case cases[] = {
        {"both made, both empty", false, [](const fs::path&) {}, false, false},
        {"the browser's own above", true, [](const fs::path&) {}, false, true},
        {"another program's manifest inside", false,
         [](const fs::path& folder) { test::writeBytes(folder / "org.example.other.json", asBytes("{}")); }, true,
         true},
        {"moved away and made again by another program", false,
         [](const fs::path& folder) {
             fs::rename(folder, folder.parent_path() / "moved");
             fs::create_directory(folder);
         },
         true, true},
        {"a link in its place to the folder made", false,
         [](const fs::path& folder) {
             fs::rename(folder, folder.parent_path() / "moved");
             fs::create_directory_symlink(folder.parent_path() / "moved", folder);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(browser);
        if (c.browserThere) fs::create_directories(browser);
        folders.ensure(manifests);
        c.after(manifests);
        folders.removeIfMadeAndEmpty(manifests, 1);
        EXPECT_EQ(fs::exists(fs::symlink_status(manifests)), c.manifestsStay);
        EXPECT_EQ(fs::exists(browser), c.browserStays);
    }
}

}  // namespace
}  // namespace drovane
