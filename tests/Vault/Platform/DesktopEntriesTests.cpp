/*
 * Tests how DesktopEntries picks the desktop entry for a window from its instance and class, using
 * two folders in a temporary directory: "home", listed first, and "system". SetUp writes one entry
 * for each matching rule. The table test checks each rule's expected id and name. A second test
 * adds a file after the object exists and moves the folder's time forward, then expects the same
 * object to find it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/DesktopEntries.h"
#include "Support/TempDir.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;

// Puts the keys inside an application group between a comment line and a trailing action group
// with its own Name, so a reader that runs past the main group would report "Not this"; it creates
// parent folders so that sub-folders such as kde4 work.
void writeEntry(const fs::path& path, const std::string& keys) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "# comment\n[Desktop Entry]\nType=Application\n"
                        << keys << "\n[Desktop Action New]\nName=Not this\n";
}

class DesktopEntriesTest : public testing::Test {
  protected:
    void SetUp() override {
        const fs::path home = folder / "home", system = folder / "system";
        writeEntry(system / "firefox-esr.desktop", "Name=Firefox ESR\nIcon=firefox-esr\nStartupWMClass=Firefox-esr");
        // Lives in the sub-folder kde4, so the expected id joins folder and file with a dash:
        // "kde4-kate.desktop".
        writeEntry(system / "kde4" / "kate.desktop", "Name=Kate\nStartupWMClass=kate");
        writeEntry(system / "xterm.desktop", "Name=XTerm\nIcon=mini.xterm");
        // Its file name matches the class "TermClass" ignoring case, but other.desktop names that
        // class in StartupWMClass and is expected to win.
        writeEntry(system / "termclass.desktop", "Name=By file name");
        writeEntry(system / "other.desktop", "Name=By window class\nStartupWMClass=TermClass");
        writeEntry(system / "hidden-app.desktop", "Name=Hidden app\nStartupWMClass=HiddenApp");
        // Same file name as a system entry; Hidden=true here is expected to make the lookup for
        // "HiddenApp" find nothing at all.
        writeEntry(home / "hidden-app.desktop", "Hidden=true");
        writeEntry(system / "editor.desktop", "Name=System editor\nStartupWMClass=Editor");
        // The "\s" escape is expected to come back as a space, giving "My editor".
        writeEntry(home / "editor.desktop", "Name=My\\seditor\nStartupWMClass=Editor");
        // Type=Link and no action group; it must never be returned even though its StartupWMClass
        // matches.
        std::ofstream(system / "link.desktop") << "[Desktop Entry]\nType=Link\nName=Link\nStartupWMClass=Linky\n";
        // Folder order decides precedence: home comes before system, so a home file shadows a
        // system file of the same name.
        entries = std::make_unique<DesktopEntries>(std::vector<std::string>{home.string(), system.string()});
    }

    test::TempDir folder;
    std::unique_ptr<DesktopEntries> entries;
};

struct WindowCase {
    const char* instance;
    const char* windowClass;
    const char* id;  // "" when no entry matches
    const char* name;
};

TEST_F(DesktopEntriesTest, FindsTheEntryOfAWindowClass) {
    const WindowCase cases[] = {
        {"Navigator", "Firefox-esr", "firefox-esr.desktop", "Firefox ESR"},  // StartupWMClass equals the class
        {"kate", "Kate", "kde4-kate.desktop", "Kate"},              // equals the instance; id from the sub-folder
        {"xterm", "XTerm", "xterm.desktop", "XTerm"},               // file name, ignoring case
        {"term", "TermClass", "other.desktop", "By window class"},  // StartupWMClass before file names
        {"editor", "Editor", "editor.desktop", "My editor"},        // the user's entry hides the system's
        {"hidden", "HiddenApp", "", ""},                            // the user hid it
        {"linky", "Linky", "", ""},                                 // not an application
        {"unknown", "Unknown", "", ""},
        {"", "", "", ""},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(std::string(c.instance) + " / " + c.windowClass);
        const auto entry = entries->find(c.instance, c.windowClass);
        ASSERT_EQ(entry.has_value(), *c.id != '\0');
        if (!entry) continue;
        EXPECT_EQ(entry->id, c.id);
        EXPECT_EQ(entry->name, c.name);
    }
    // Checked outside the table because only the Firefox entry sets Icon.
    EXPECT_EQ(entries->find("Navigator", "Firefox-esr")->iconName, "firefox-esr");
}

TEST_F(DesktopEntriesTest, SeesEntriesAddedLater) {
    EXPECT_FALSE(entries->find("fresh", "Fresh"));
    writeEntry(folder / "home" / "org.example.Fresh.desktop", "Name=Fresh\nStartupWMClass=Fresh");
    // The folder's change time moves with the new file (at the file system's resolution).
    fs::last_write_time(folder / "home", fs::file_time_type::clock::now() + std::chrono::seconds(2));
    // The same object as before the write, so the new file must be seen without rebuilding it; the
    // id keeps the dots of the file name.
    const auto entry = entries->find("fresh", "Fresh");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.example.Fresh.desktop");
}

}  // namespace
}  // namespace drovane
