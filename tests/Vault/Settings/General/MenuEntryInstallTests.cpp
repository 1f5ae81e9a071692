// The desktop's menu entry as `cmake --install` lays it out: it validates, starts the installed program as the
// start-at-login entry does, and its icon is in the hicolor theme.

#include <gtest/gtest.h>

#include <sstream>

#include "AppIdentity.h"
#include "Platform/InstallLayout.h"
#include "Settings/AutostartEntry.h"
#include "Shell/DesktopMenuEntry.h"
#include "Support/FileContents.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

// The value of `key` in the entry's text, or an empty string.
std::string valueOf(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return {};
}

TEST(MenuEntry, InstalledEntryValidatesStartsTheInstalledProgramAndFindsItsIcon) {
    test::TempDir dir;
    // A prefix whose path the Exec line must quote: blanks, quotes, a dollar and a percent sign.
    const fs::path prefix = dir / "my \"apps\" $HOME 100%" / "Drovane";
    const auto install = test::runProgram({DROVANE_CMAKE, "--install", DROVANE_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.exitStatus, 0) << install.output;

    const InstallLayout layout(prefix);
    ASSERT_TRUE(fs::is_regular_file(layout.menuEntryFile()));
    EXPECT_EQ(layout.menuEntryFile().filename(), std::string(AppIdentity::bundleID) + ".desktop");
    const auto validation = test::runProgram({"desktop-file-validate", layout.menuEntryFile().string()});
    EXPECT_EQ(validation.exitStatus, 0) << validation.output;
    // Hints (other categories the entry could name) are no faults.
    EXPECT_EQ(validation.output.find("error"), std::string::npos) << validation.output;
    EXPECT_EQ(validation.output.find("warning"), std::string::npos) << validation.output;

    const std::string entry = test::readText(layout.menuEntryFile());
    EXPECT_EQ(valueOf(entry, "Type"), "Application");
    EXPECT_EQ(valueOf(entry, "Name"), "Drovane");
    EXPECT_EQ(valueOf(entry, "Exec"), valueOf(AutostartEntry::text(layout.applicationExecutable()), "Exec"));
    EXPECT_TRUE(fs::is_regular_file(layout.applicationExecutable()));

    const std::string icon = valueOf(entry, "Icon");
    ASSERT_FALSE(icon.empty());
    const fs::path iconFile = prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / (icon + ".svg");
    ASSERT_TRUE(fs::is_regular_file(iconFile));
    EXPECT_EQ(test::readBytes(iconFile),
              test::readBytes(fs::path(DROVANE_TEST_SOURCE_DIR) / ".." / "src" / "Vault" / "UI" / "Icons" / "AppIcon.svg"));
    // The menu entry and icon are the installation's own: the updater may still replace the folder.
    EXPECT_TRUE(layout.isReplaceable());
    // The entry the program writes for its user when it runs from such a folder is this one, marked as its own.
    EXPECT_EQ(DesktopMenuEntry::text(layout.applicationExecutable()), entry + DesktopMenuEntry::markKey + "=true\n");
}

}  // namespace
}  // namespace drovane
