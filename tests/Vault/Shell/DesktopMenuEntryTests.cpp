// The menu entry an installation in a folder of its own keeps in the user's data home: written when missing, written
// again when it names another copy (the folder moved), kept with the user's changes while it names this one, never
// written over another program's entry, and its icon following the installation's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "AppIdentity.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Shell/DesktopMenuEntry.h"
#include "Support/FileContents.h"
#include "Support/ReadOnlyMount.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "VaultError.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

using Outcome = DesktopMenuEntry::Outcome;

const std::string id(AppIdentity::bundleID);

class DesktopMenuEntryTest : public ::testing::Test {
  protected:
    // An installation as `cmake --install` or a release archive lays it out, with `icon` as its icon.
    InstallLayout install(const fs::path& folder, const std::string& icon = "<svg>one</svg>") {
        fs::create_directories(folder / "share" / "drovane");
        test::writeExecutable(folder / "bin" / "drovane");
        test::writeExecutable(folder / "bin" / "drovane-host");
        test::writeBytes(folder / "share" / "drovane" / "bundle.json",
                         asBytes(R"({"identifier":")" + id + R"(","version":"1.0"})"));
        InstallLayout layout(folder);
        fs::create_directories(layout.iconFile().parent_path());
        test::writeBytes(layout.iconFile(), asBytes(icon));
        return layout;
    }
    DesktopMenuEntry entryOf(const InstallLayout& installation) const {
        return DesktopMenuEntry(installation, dataHome);
    }
    std::string execOf(const fs::path& file) const {
        return DesktopEntryText::valueOf(test::readText(file), "Exec").value_or("");
    }

    test::TempDir dir;
    fs::path dataHome = dir / "home" / ".local" / "share";
};

TEST_F(DesktopMenuEntryTest, AMissingEntryIsWrittenValidStartingTheInstalledProgramWithItsIcon) {
    // A folder whose path the Exec line must quote: blanks, quotes, a dollar and a percent sign.
    const InstallLayout installation = install(dir / "my \"apps\" $HOME 100%" / "drovane");
    const DesktopMenuEntry entry = entryOf(installation);
    EXPECT_EQ(entry.entryFile(), dataHome / "applications" / (id + ".desktop"));
    EXPECT_EQ(entry.iconFile(), dataHome / "icons" / "hicolor" / "scalable" / "apps" / (id + ".svg"));

    EXPECT_EQ(entry.refresh(), Outcome::written);
    const auto validation = test::runProgram({"desktop-file-validate", entry.entryFile().string()});
    EXPECT_EQ(validation.exitStatus, 0) << validation.output;
    EXPECT_EQ(validation.output.find("error"), std::string::npos) << validation.output;
    EXPECT_EQ(validation.output.find("warning"), std::string::npos) << validation.output;
    const std::string text = test::readText(entry.entryFile());
    EXPECT_EQ(DesktopEntryText::valueOf(text, "Exec"),
              DesktopEntryText::valueOf(AutostartEntry::text(installation.applicationExecutable()), "Exec"));
    EXPECT_EQ(DesktopEntryText::valueOf(text, "Icon"), id);
    EXPECT_EQ(DesktopEntryText::valueOf(text, DesktopMenuEntry::markKey), "true");
    EXPECT_EQ(test::readText(entry.iconFile()), "<svg>one</svg>");

    EXPECT_EQ(entry.refresh(), Outcome::unchanged);
}

// The folder moved, or another copy was started last: the entry follows the copy that runs.
TEST_F(DesktopMenuEntryTest, OursNamingAnotherCopyIsWrittenForThisOne) {
    const InstallLayout before = install(dir / "opt" / "drovane");
    ASSERT_EQ(entryOf(before).refresh(), Outcome::written);
    fs::rename(dir / "opt" / "drovane", dir / "opt" / "moved");
    const InstallLayout after(dir / "opt" / "moved");
    EXPECT_EQ(entryOf(after).refresh(), Outcome::written);
    EXPECT_EQ(execOf(entryOf(after).entryFile()),
              AutostartEntry::quotedExecArgument((dir / "opt" / "moved" / "bin" / "drovane").string()));
}

// What a menu editor changed in our entry stays while it names this copy; a new icon of the installation (after an
// update) still comes.
TEST_F(DesktopMenuEntryTest, OursNamingThisCopyKeepsItsChangesAndTakesTheNewIcon) {
    InstallLayout installation = install(dir / "opt" / "drovane");
    const DesktopMenuEntry entry = entryOf(installation);
    ASSERT_EQ(entry.refresh(), Outcome::written);
    const std::string edited = test::readText(entry.entryFile()) + "NoDisplay=true\n";
    test::writeBytes(entry.entryFile(), asBytes(edited));
    installation = install(dir / "opt" / "drovane", "<svg>two</svg>");

    EXPECT_EQ(entry.refresh(), Outcome::unchanged);
    EXPECT_EQ(test::readText(entry.entryFile()), edited);
    EXPECT_EQ(test::readText(entry.iconFile()), "<svg>two</svg>");
}

// An entry without our mark is the user's or another installation's (`cmake --install --prefix ~/.local` lays one out
// there): neither it nor the icon beside it is touched, nor anything that is not a readable file.
TEST_F(DesktopMenuEntryTest, AnythingElseAtTheEntrysPlaceIsLeftAlone) {
    const DesktopMenuEntry entry = entryOf(install(dir / "opt" / "drovane"));
    const std::string usersOwn = "[Desktop Entry]\nType=Application\nName=My vault\nExec=/usr/bin/drovane\n";
    struct Case {
        const char* name;
        std::function<void()> place;
    };
    const Case cases[] = {
        {"another entry", [&] { test::writeBytes(entry.entryFile(), asBytes(usersOwn)); }},
        {"our mark in another group",
         [&] { test::writeBytes(entry.entryFile(), asBytes(usersOwn + "[Other]\nX-Drovane-Menu-Entry=true\n")); }},
        {"a folder", [&] { fs::create_directory(entry.entryFile()); }},
        {"a link to nowhere", [&] { fs::create_symlink(dir / "nowhere", entry.entryFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dataHome);
        fs::create_directories(entry.entryFile().parent_path());
        fs::create_directories(entry.iconFile().parent_path());
        test::writeBytes(entry.iconFile(), asBytes("<svg>theirs</svg>"));
        c.place();
        const fs::file_type type = fs::symlink_status(entry.entryFile()).type();
        const std::string before = type == fs::file_type::regular ? test::readText(entry.entryFile()) : "";

        EXPECT_EQ(entry.refresh(), Outcome::notOurs);
        EXPECT_EQ(fs::symlink_status(entry.entryFile()).type(), type);
        if (type == fs::file_type::regular) EXPECT_EQ(test::readText(entry.entryFile()), before);
        EXPECT_EQ(test::readText(entry.iconFile()), "<svg>theirs</svg>");
    }
}

// A menu folder that cannot take the entry (here a read-only data home) is named in the error, which the program logs.
TEST_F(DesktopMenuEntryTest, AFolderThatCannotTakeTheEntryIsNamed) {
    const DesktopMenuEntry entry = entryOf(install(dir / "opt" / "drovane"));
    fs::create_directories(entry.entryFile().parent_path());
    fs::create_directories(entry.iconFile().parent_path());
    test::writeBytes(entry.iconFile(), asBytes("<svg>one</svg>"));  // up to date: only the entry is to be written
    test::ReadOnlyMount readOnly(dataHome);
    if (!readOnly.ok()) GTEST_SKIP() << "this test program may not mount";
    try {
        entry.refresh();
        FAIL() << "wrote into a read-only folder";
    } catch (const VaultError& error) {
        const std::string expected = "cannot write into " + entry.entryFile().parent_path().string() + ": ";
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
    }
}

TEST_F(DesktopMenuEntryTest, AProgramPathNoEntryCanNameWritesNothing) {
    const DesktopMenuEntry entry = entryOf(install(dir / "line\nbreak"));
    EXPECT_THROW(entry.refresh(), VaultError);
    EXPECT_FALSE(fs::exists(dataHome));
}

}  // namespace
}  // namespace drovane
