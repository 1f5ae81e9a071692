// The applications the item editor offers to link, on a real X server with a window manager: an xterm started with
// its own window class is named by the desktop file that claims that class and shows that file's icon; an id that
// nothing runs or installs has no icon.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "Platform/DesktopEntries.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "Support/TempDir.h"
#include "UI/ItemEditor/DesktopLinkableApps.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

TEST(DesktopLinkableApps, ARunningAppIsOfferedUnderItsDesktopFileWithItsIcon) {
    TempDir folder;
    const std::filesystem::path icon = folder.path() / "terminal.png";
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(icon.string())));
    std::ofstream(folder.path() / "drovane-test-terminal.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test Terminal\nExec=xterm\nIcon=" << icon.string()
        << "\nStartupWMClass=DrovaneTestTerm\n";

    X11ApplicationWorkspace workspace({folder.path().string()});
    DesktopEntries entries({folder.path().string()});
    DesktopLinkableApps desktop(workspace, entries);

    QProcess xterm;
    xterm.start("xterm", {"-class", "DrovaneTestTerm", "-geometry", "40x5+10+10", "-e", "sleep", "60"});
    const LinkableApp expected{"drovane-test-terminal.desktop", "Test Terminal"};
    const bool listed = waitUntil([&] {
        const auto apps = desktop.apps();
        return std::find(apps.begin(), apps.end(), expected) != apps.end();
    });
    EXPECT_TRUE(listed) << "the xterm was not offered under its desktop file";
    EXPECT_FALSE(desktop.icon(expected.id).isNull());
    EXPECT_TRUE(desktop.icon("org.example.NotInstalled").isNull());
    xterm.kill();
    xterm.waitForFinished();
}

}  // namespace
}  // namespace drovane::test
