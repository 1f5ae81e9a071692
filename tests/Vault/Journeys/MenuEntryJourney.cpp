// Journey: installing as the README says, into a folder of its own that the program can update, and finding Drovane
// in the desktop's menu. The person installs with `cmake --install` into ~/.local/opt/drovane and starts
// ~/.local/opt/drovane/bin/drovane once, in a session that sets no XDG folders: the menu entry and its icon are then
// in ~/.local/share, valid, starting the installed program. After the folder moved, the next start points the entry
// at the new place; an entry of the person's own is never replaced.

#include <gtest/gtest.h>

#include <filesystem>

#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "Platform/InstallLayout.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// A session as the person's desktop starts it: HOME and nothing of the journey's XDG folders, so the program takes
// the usual ones below the home folder.
void asInAPlainSession(DrovaneCopy& drovane) {
    drovane.runAsPerson();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) drovane.unsetEnvironment(name);
}

// Starts the program until it has dealt with its menu entry, then quits it as the person would.
testing::AssertionResult startOnce(DrovaneCopy& drovane, const QString& expected) {
    const qsizetype mark = drovane.mark();
    if (!drovane.start()) return testing::AssertionFailure() << "the program did not start";
    if (!drovane.waitFor(expected, mark))
        return testing::AssertionFailure()
               << "no \"" << expected.toStdString() << "\": " << drovane.log().toStdString();
    if (!drovane.terminateAndWait())
        return testing::AssertionFailure() << "the program did not quit: " << drovane.log().toStdString();
    return testing::AssertionSuccess();
}

std::string execOf(const fs::path& entry) { return DesktopEntryText::valueOf(readText(entry), "Exec").value_or(""); }

TEST(MenuEntryJourney, AnInstallThatUpdatesItselfIsInTheDesktopsMenu) {
    TempDir dir;
    const fs::path home = dir / "ada";
    // The README's steps: cmake --install into a folder of its own, then the program started from there.
    const fs::path program = installDrovane(home / ".local" / "opt" / "drovane");
    ASSERT_FALSE(program.empty());
    handOver(dir.path());
    DrovaneCopy drovane(program, home);
    asInAPlainSession(drovane);
    ASSERT_TRUE(startOnce(drovane, "menu entry written"));

    const fs::path entry = home / ".local" / "share" / "applications" / "com.qorvanti.drovane.desktop";
    const fs::path icon =
        home / ".local" / "share" / "icons" / "hicolor" / "scalable" / "apps" / "com.qorvanti.drovane.svg";
    ASSERT_TRUE(fs::is_regular_file(entry));
    const ProgramResult validation = runProgram({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validation.exitStatus, 0) << validation.output;
    EXPECT_EQ(validation.output.find("error"), std::string::npos) << validation.output;
    EXPECT_EQ(execOf(entry), AutostartEntry::quotedExecArgument(program.string()));
    EXPECT_EQ(DesktopEntryText::valueOf(readText(entry), "Icon"), "com.qorvanti.drovane");
    EXPECT_EQ(readBytes(icon), readBytes(InstallLayout(home / ".local" / "opt" / "drovane").iconFile()));
    // The install is one the updater replaces as a whole, and the files are the person's.
    EXPECT_TRUE(InstallLayout(home / ".local" / "opt" / "drovane").holdsOnlyItself());
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::owner_read, fs::perms::owner_read);

    // Started again, nothing changes.
    ASSERT_TRUE(startOnce(drovane, "menu entry up to date"));

    // The folder moved: the next start puts the new place in the entry.
    const fs::path moved = home / ".local" / "opt" / "drovane-moved";
    fs::rename(home / ".local" / "opt" / "drovane", moved);
    DrovaneCopy fromThere(moved / "bin" / "drovane", home);
    asInAPlainSession(fromThere);
    ASSERT_TRUE(startOnce(fromThere, "menu entry written"));
    EXPECT_EQ(execOf(entry), AutostartEntry::quotedExecArgument((moved / "bin" / "drovane").string()));

    // The person's own entry stays as it is.
    const std::string own = "[Desktop Entry]\nType=Application\nName=Vault\nExec=/usr/bin/true\n";
    writeBytes(entry, asBytes(own));
    ASSERT_TRUE(startOnce(fromThere, "menu entry of another program left as it is"));
    EXPECT_EQ(readText(entry), own);
}

}  // namespace
}  // namespace drovane::test
