// Journey: quick access. Working in a terminal (xterm), the person presses the hot key, types a few letters of the
// login and Shift+Return: the panel closes and the password is typed into the terminal. And before there is any
// vault, the hot key's panel says so, as a screen reader reads it, and Return brings up the main window where the
// vault is made.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <memory>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "PersonsBus.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// An xterm whose shell writes every key it receives, as it arrives, to a file.
class Terminal {
  public:
    Terminal(const QString& title, const std::filesystem::path& received) : received_(received) {
        const QString script = "stty -icanon -echo; exec cat > '" + QString::fromStdString(received.string()) + "'";
        process_.start("xterm", {"-title", title, "-e", "sh", "-c", script});
        window_ = waitForWindow(title);
    }
    ~Terminal() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& window() const { return window_; }
    QString received() const {
        QFile file(QString::fromStdString(received_.string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    static QString waitForWindow(const QString& title) {
        QString found;
        waitUntil([&] { return !(found = visibleWindows("^" + title + "$").value(0)).isEmpty(); }, 30000);
        return found;
    }
    std::filesystem::path received_;
    QProcess process_;
    QString window_;
};

TEST(QuickAccessJourney, TheHotKeyOverATerminalTypesThePassword) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    // The person turned auto-type on in Settings > Security earlier.
    drovane.preset("autoTypeEnabled", true);
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(createVault(drovane, masterPassword));
    ASSERT_TRUE(addLogin(drovane, mailLogin));
    ASSERT_TRUE(addLogin(drovane, bankLogin));

    Terminal terminal("journey-terminal", dir / "typed");
    ASSERT_FALSE(terminal.window().isEmpty());
    ASSERT_TRUE(activate(terminal.window()));
    ASSERT_TRUE(settle(terminal.window()));

    ASSERT_TRUE(press({"ctrl+alt+space"}));
    const QString panel = drovane.waitForWindow("Quick Access");
    ASSERT_FALSE(panel.isEmpty()) << drovane.log().toStdString();
    // The panel takes the keyboard itself (the window manager does not count it as the active window).
    ASSERT_TRUE(steady(panel));
    ASSERT_TRUE(type("mail"));
    milestone("quick-access-panel");
    ASSERT_TRUE(press({"shift+Return"}));
    EXPECT_TRUE(waitUntil([&] { return drovane.window("Quick Access").isEmpty(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return terminal.received().size() >= mailLogin.password.size(); }, 30000));
    EXPECT_EQ(terminal.received(), mailLogin.password);
    EXPECT_EQ(activeWindow(), terminal.window());
    milestone("quick-access-typed");

    ASSERT_TRUE(quit(drovane));
}

TEST(QuickAccessJourney, BeforeTheFirstVaultTheHotKeyLeadsToTheMainWindow) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    // The session's folders are the person's before its bus starts.
    OrdinaryUser::give(dir.path(), dir.path());
    std::unique_ptr<PersonsBus> bus;
    ASSERT_NO_THROW(bus = std::make_unique<PersonsBus>(dir / "bus", drovane.environment()));
    drovane.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
    drovane.setEnvironment("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    ASSERT_TRUE(drovane.start());
    ASSERT_FALSE(drovane.waitForWindow().isEmpty()) << drovane.log().toStdString();

    // The person has not made a vault yet and works in a terminal.
    Terminal terminal("journey-terminal", dir / "typed");
    ASSERT_FALSE(terminal.window().isEmpty());
    ASSERT_TRUE(activate(terminal.window()));
    ASSERT_TRUE(settle(terminal.window()));

    ASSERT_TRUE(press({"ctrl+alt+space"}));
    const QString panel = drovane.waitForWindow("Quick Access");
    ASSERT_FALSE(panel.isEmpty()) << drovane.log().toStdString();
    ASSERT_TRUE(steady(panel));
    QStringList texts;
    EXPECT_TRUE(waitUntil([&] { return (texts = bus->showingTexts(drovane.processID())).contains("No vault yet"); },
                          60000))
        << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains("Create one, or connect one you already have, in the main window."));
    EXPECT_TRUE(texts.contains("Open Drovane"));
    EXPECT_FALSE(texts.contains("Master password to unlock")) << "a field that takes a password with no vault to open";
    milestone("quick-access-no-vault");

    ASSERT_TRUE(press({"Return"}));
    EXPECT_TRUE(waitUntil([&] { return drovane.window("Quick Access").isEmpty(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == drovane.window(); }, 20000))
        << "in front: " << windowName(activeWindow()).toStdString();
    ASSERT_TRUE(quit(drovane));
}

}  // namespace
}  // namespace drovane::test
