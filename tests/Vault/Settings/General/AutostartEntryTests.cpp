/*
 * Exercises AutostartEntry, which writes, reads and removes a desktop autostart file for a given
 * executable in a given folder. Each fixture test works in a temporary directory, with an
 * EntryFolders record so the entry can tell whether it created the autostart folder itself. The
 * tests cover the exact file text, how isOn reads files that the desktop or a person changed, when
 * takeOver rewrites another copy's entry, how the executable path is quoted, and which inputs
 * throw VaultError.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Settings/AutostartEntry.h"
#include "Support/FileContents.h"
#include "Support/TempDir.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

using test::readText;

// Creates the parent folders first, so a test can plant a file at the entry's path before the
// entry has made its folder.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    test::writeBytes(path, asBytes(text));
}

class AutostartEntryTest : public testing::Test {
  protected:
    test::TempDir dir;
    // The folder does not exist when a test starts, so the first setOn(true) has to create it.
    fs::path folder = dir.path() / "config" / "autostart";
    // The record of folders the entry created; turning the entry off consults it before removing
    // the folder.
    const EntryFolders madeFolders{dir.path() / "data" / "entry-folders"};
    AutostartEntry entry{folder, "/opt/Drovane/bin/drovane", madeFolders};
};

TEST_F(AutostartEntryTest, OnWritesTheEntryAndOffRemovesIt) {
    EXPECT_FALSE(entry.isOn());
    entry.setOn(true);  // the folder does not exist yet
    // The file name inside the folder is fixed, whatever the executable is.
    EXPECT_EQ(entry.path(), folder / "com.qorvanti.drovane.desktop");
    EXPECT_TRUE(entry.isOn());
    EXPECT_EQ(readText(entry.path()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Drovane\n"
              "Comment=Start Drovane at login\n"
              "Exec=\"/opt/Drovane/bin/drovane\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    entry.setOn(false);
    EXPECT_FALSE(fs::exists(entry.path()));
    EXPECT_FALSE(entry.isOn());
    EXPECT_NO_THROW(entry.setOn(false));  // nothing to remove is no error
}

TEST_F(AutostartEntryTest, OffTakesTheFolderOnlyWhenOnMadeIt) {
    // Made for the entry: it goes with it.
    entry.setOn(true);
    EXPECT_TRUE(madeFolders.made(folder));
    entry.setOn(false);
    EXPECT_FALSE(fs::exists(folder));
    // Only the autostart folder is removed; its parent config folder stays.
    EXPECT_TRUE(fs::is_directory(folder.parent_path()));

    // The desktop's own, empty once the entry is gone: it stays.
    fs::create_directories(folder);
    entry.setOn(true);
    // A folder that already existed is not recorded as made, so turning the entry off leaves it
    // even when it is empty.
    EXPECT_FALSE(madeFolders.made(folder));
    entry.setOn(false);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(AutostartEntryTest, OnReplacesAnEntryTheDesktopSwitchedOff) {
    // An entry the desktop switched off reads as off; setOn(true) rewrites the file for this
    // executable rather than only flipping the flag.
    write(entry.path(), "[Desktop Entry]\nExec=/elsewhere/drovane\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_FALSE(entry.isOn());
    entry.setOn(true);
    EXPECT_TRUE(entry.isOn());
    EXPECT_NE(readText(entry.path()).find("Exec=\"/opt/Drovane/bin/drovane\""), std::string::npos);
}

TEST_F(AutostartEntryTest, AnEntryThatSwitchesItselfOffReadsOff) {
    struct Case {
        std::string text;
        bool on;
    };
    // isOn reads keys only from the Desktop Entry group and ignores comments. It accepts spaces
    // around '=' and treats Hidden=true or X-GNOME-Autostart-enabled=false as off; a file with
    // neither key reads as on.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nType=Application\n[Desktop Action quit]\nHidden=true\n", true},  // another group's key
        {"# Hidden=true\n[Desktop Entry]\n", true},
    };
    for (const Case& c : cases) {
        write(entry.path(), c.text);
        EXPECT_EQ(entry.isOn(), c.on) << c.text;
    }
}

TEST_F(AutostartEntryTest, TakesOverOnlyAnEntryAnotherCopyWroteAsItWroteIt) {
    // Another copy's entry (the build folder's, say), as that copy wrote it: this copy's from then on.
    const std::string other = "/home/ann/drovane/build/bin/drovane";
    // A second entry for another executable writes the file exactly as that copy would. takeOver
    // then rewrites it for this copy and returns true.
    AutostartEntry(folder, other, madeFolders).setOn(true);
    EXPECT_TRUE(entry.takeOver());
    EXPECT_EQ(readText(entry.path()), AutostartEntry::text("/opt/Drovane/bin/drovane"));
    EXPECT_FALSE(entry.takeOver()) << "already this copy's";

    // Anything else stays as it is.
    const std::string written = AutostartEntry::text(other);
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no entry
        bool linked;                       // a symbolic link to a file holding the text
    };
    const Case cases[] = {
        {"no entry", std::nullopt, false},
        {"switched off by the desktop", written + "Hidden=true\n", false},
        {"changed by the person",
         written.substr(0, written.find("X-GNOME-Autostart-enabled=true")) + "X-GNOME-Autostart-enabled=false\n",
         false},
        {"an entry of the person's own", "[Desktop Entry]\nType=Application\nExec=" + other + " --minimized\n", false},
        {"another copy's, through a link", written, true},
        {"too large to be ours", written + std::string(1 << 16, '#'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(entry.path());
        if (c.text) {
            write(c.linked ? dir.path() / "elsewhere.desktop" : entry.path(), *c.text);
            if (c.linked) fs::create_symlink(dir.path() / "elsewhere.desktop", entry.path());
        }
        // Every case must come out untouched: the same link status, the same text, or still no
        // file.
        EXPECT_FALSE(entry.takeOver());
        EXPECT_EQ(fs::is_symlink(entry.path()), c.linked);
        if (c.text) EXPECT_EQ(readText(entry.path()), *c.text);
        else EXPECT_FALSE(fs::exists(entry.path()));
    }
}

TEST(AutostartEntryQuoting, ExecNamesExactlyTheExecutable) {
    struct Case {
        std::string path;
        std::string exec;  // as written in the file
    };
    // The path is always wrapped in double quotes. A quote, $, backquote or backslash gets a
    // backslash that is itself doubled in the file, so a backslash ends up as four, and % becomes
    // %%. ;, | and & pass through unchanged.
    const Case cases[] = {
        {"/opt/Drovane/bin/drovane", R"("/opt/Drovane/bin/drovane")"},
        {"/home/ann/My Apps/drovane", R"("/home/ann/My Apps/drovane")"},
        {R"(/tmp/"q"/drovane)", R"("/tmp/\\"q\\"/drovane")"},
        {"/tmp/$HOME/drovane", R"("/tmp/\\$HOME/drovane")"},
        {"/tmp/`id`/drovane", R"("/tmp/\\`id\\`/drovane")"},
        {R"(/tmp/a\b/drovane)", R"("/tmp/a\\\\b/drovane")"},
        {"/tmp/100%/%f", R"("/tmp/100%%/%%f")"},
        {"/tmp/a;b|c&d/drovane", R"("/tmp/a;b|c&d/drovane")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutostartEntry::quotedExecArgument(c.path), c.exec) << c.path;
        // The same quoted form must also appear as the whole Exec line of text().
        EXPECT_NE(AutostartEntry::text(c.path).find("\nExec=" + c.exec + "\n"), std::string::npos) << c.path;
    }
}

TEST_F(AutostartEntryTest, APathWithAControlCharacterWritesNothing) {
    // A newline, carriage return or tab in the path throws before anything is written, so no extra
    // key can get into the entry.
    for (const std::string path : {"/tmp/a\nX-Injected=1/drovane", "/tmp/a\rb", "/tmp/a\tb"}) {
        AutostartEntry broken(folder, path, madeFolders);
        EXPECT_THROW(broken.setOn(true), VaultError) << path;
        EXPECT_FALSE(fs::exists(broken.path()));
    }
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeMadeIsAnError) {
    // A plain file sits where the autostart folder belongs, so the folder cannot be created. The
    // error reaches the caller and the entry still reads as off.
    write(dir.path() / "config" / "autostart", "a file where the folder belongs");
    EXPECT_THROW(entry.setOn(true), VaultError);
    EXPECT_FALSE(entry.isOn());
}

}  // namespace
}  // namespace drovane
