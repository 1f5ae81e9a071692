// Journey: Drovane on a Wayland desktop, where it runs through XWayland. A person whose session says Wayland
// (XDG_SESSION_TYPE, WAYLAND_DISPLAY) opens the settings: General says beside the shortcut and auto-type that they
// reach X11 applications only, and Security says beside locking when idle that only input to X11 applications
// counts. In an X11 session neither note is there. What the windows show is read as a screen reader reads it, from
// the accessibility bus of the person's desktop session.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "PersonsBus.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

const QString generalNote = QStringLiteral(
    "On Wayland, the shortcut works only while an X11 application is in front, and auto-type types only into X11 "
    "applications.");
const QString securityNote = QStringLiteral(
    "On Wayland, only input to X11 applications counts as activity, so the vault may lock while you work in other "
    "applications.");
// Texts the two pages always show, so that a missing note is not a page that was never read.
const QString generalText = QStringLiteral("Open from anywhere with a shortcut");
const QString securityText = QStringLiteral("Master password");

struct Session {
    const char* name;
    std::vector<std::pair<QString, QString>> variables;
    bool wayland;
};

TEST(WaylandJourney, TheSettingsSayWhatReachesX11ApplicationsOnly) {
    const Session sessions[] = {
        // GNOME on Wayland sets both; the program asks Qt for X11 itself, as no platform is chosen.
        {"wayland", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"x11", {{"XDG_SESSION_TYPE", "x11"}}, false},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        TempDir dir;
        DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
        ASSERT_FALSE(drovane.program().empty());
        // The session's folders are the person's before its bus starts.
        OrdinaryUser::give(dir.path(), dir.path());
            drovane.unsetEnvironment("QT_QPA_PLATFORM");
        drovane.unsetEnvironment("WAYLAND_DISPLAY");
        for (const auto& [name, value] : session.variables) drovane.setEnvironment(name, value);
        std::unique_ptr<PersonsBus> bus;
        ASSERT_NO_THROW(bus = std::make_unique<PersonsBus>(dir / "bus", drovane.environment()));
        drovane.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
        drovane.setEnvironment("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        ASSERT_TRUE(drovane.start());
        ASSERT_TRUE(createVault(drovane, "correct horse battery"));

        // The settings open on General, with the keyboard on the tab bar.
        ASSERT_TRUE(openSettings(drovane));
        QStringList texts;
        auto shows = [&](const QString& text) {
            return waitUntil([&] { return (texts = bus->showingTexts(drovane.processID())).contains(text); }, 60000);
        };
        ASSERT_TRUE(shows(generalText)) << texts.join('\n').toStdString();
        EXPECT_EQ(texts.contains(generalNote), session.wayland) << texts.join('\n').toStdString();
        for (const QString& text : texts) EXPECT_FALSE(text.trimmed().isEmpty()) << "a label that reads as nothing";
        milestone(QStringLiteral("wayland-%1-general").arg(session.name));

        ASSERT_TRUE(press({"Right"}));
        ASSERT_TRUE(shows(securityText)) << texts.join('\n').toStdString();
        EXPECT_EQ(texts.contains(securityNote), session.wayland) << texts.join('\n').toStdString();
        EXPECT_FALSE(texts.contains(generalText)) << "the General page is still showing";
        milestone(QStringLiteral("wayland-%1-security").arg(session.name));
        ASSERT_TRUE(quit(drovane));
    }
}

}  // namespace
}  // namespace drovane::test
