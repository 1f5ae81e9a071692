// Journey: quick access. Working in a terminal (xterm), the person presses the hot key, types a few letters of the
// login and Shift+Return: the panel closes and the password is typed into the terminal; with the panel called up
// again, Ctrl+Q quits the program, the vault locked first, as from any of its windows. And before there is any
// vault, the hot key's panel says so, as a screen reader reads it, and Return brings up the main window where the
// vault is made.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <csignal>
#include <functional>
#include <memory>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "PersonsBus.h"
#include "Support/OrdinaryUser.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "Support/VaultFixtures.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// An xterm whose shell writes every key it receives, as it arrives, to a file.
class Terminal {
  public:
    Terminal(const QString& title, const std::filesystem::path& received) : received_(received) {
        const QString script = "stty -icanon -echo; exec cat > '" + QString::fromStdString(received.string()) + "'";
        // In UTF-8, so that it passes on what the keyboard map has beyond ASCII.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        process_.setProcessEnvironment(environment);
        process_.start("xterm", {"-u8", "-title", title, "-e", "sh", "-c", script});
        window_ = waitForWindow(title);
    }
    ~Terminal() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& window() const { return window_; }
    // Ends the xterm; true once the X server has destroyed its window, as a program that checks finds it then.
    bool close() {
        process_.kill();
        process_.waitForFinished(5000);
        return waitUntil([&] { return runProgram({"xwininfo", "-id", window_.toStdString()}).exitStatus != 0; });
    }
    QString received() const {
        QFile file(QString::fromStdString(received_.string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    // Bounded for an xterm starting on a busy machine; over at once when it ended.
    QString waitForWindow(const QString& title) {
        QString found;
        waitUntil(
            [&] {
                return !(found = visibleWindows("^" + title + "$").value(0)).isEmpty() ||
                       process_.state() == QProcess::NotRunning;
            },
            300000);
        return found;
    }
    std::filesystem::path received_;
    QProcess process_;
    QString window_;
};

// Brings `terminal` to the front and presses the hot key over it: quick access comes, holding the keyboard.
void callUpQuickAccessOver(const Terminal& terminal, DrovaneCopy& drovane) {
    ASSERT_FALSE(terminal.window().isEmpty());
    ASSERT_TRUE(activate(terminal.window()));
    ASSERT_TRUE(settle(terminal.window()));
    ASSERT_TRUE(press({"ctrl+alt+space"}));
    const QString panel = drovane.waitForWindow("Quick Access");
    ASSERT_FALSE(panel.isEmpty()) << drovane.log().toStdString();
    // The panel takes the keyboard itself (the window manager does not count it as the active window).
    ASSERT_TRUE(steady(panel));
}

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
    callUpQuickAccessOver(terminal, drovane);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(type("mail"));
    milestone("quick-access-panel");
    ASSERT_TRUE(press({"shift+Return"}));
    EXPECT_TRUE(waitUntil([&] { return drovane.window("Quick Access").isEmpty(); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return terminal.received().size() >= mailLogin.password.size(); }, 30000));
    EXPECT_EQ(terminal.received(), mailLogin.password);
    EXPECT_EQ(activeWindow(), terminal.window());
    milestone("quick-access-typed");

    callUpQuickAccessOver(terminal, drovane);
    if (HasFatalFailure()) return;
    const qsizetype mark = drovane.mark();
    ASSERT_TRUE(press({"ctrl+q"}));
    EXPECT_TRUE(drovane.waitForExit(30000))
        << "Ctrl+Q in quick access did not end the program: " << drovane.log().toStdString();
    EXPECT_TRUE(drovane.said("quitting with the vault locked", mark)) << drovane.log().toStdString();
}

TEST(QuickAccessJourney, BeforeTheFirstVaultTheHotKeyLeadsToTheMainWindow) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    // The session's folders are the person's before its bus starts.
    OrdinaryUser::give(dir.path(), dir.path());
    std::unique_ptr<PersonsBus> bus;
    ASSERT_TRUE(startOnPersonsBus(drovane, dir / "bus", bus));
    ASSERT_FALSE(drovane.waitForWindow().isEmpty()) << drovane.log().toStdString();

    // The person has not made a vault yet and works in a terminal.
    Terminal terminal("journey-terminal", dir / "typed");
    callUpQuickAccessOver(terminal, drovane);
    if (testing::Test::HasFatalFailure()) return;
    QStringList texts;
    EXPECT_TRUE(
        waitUntil([&] { return (texts = bus->showingTexts(drovane.processID())).contains("No vault yet"); }, 60000))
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

// The keys the keyboard map leaves without symbols, as xmodmap lists them.
int freeKeys() {
    int count = 0;
    for (const QString& line : QString::fromStdString(runProgram({"xmodmap", "-pke"}).output).split('\n'))
        if (line.startsWith("keycode") && line.trimmed().endsWith('=')) ++count;
    return count;
}

// Auto-type lends the map's free keys to what a password needs and the map lacks; a terminal shows no sign of having
// read its keys, so the keys typed into it stay lent while it is open, also after the program has ended. The program
// quits, or is killed, while the terminal is open; the terminal closes; started again, the program gives the map its
// free keys back, and a password that needs every one of them at once is typed into another terminal.
TEST(QuickAccessJourney, KeysLentToATerminalComeBackAfterTheProgramQuitsOrIsKilled) {
    const std::string keyboard = runProgram({"xmodmap", "-pke"}).output;
    const int free = freeKeys();
    const QString greekLetters = QStringLiteral("αβγδεζηθικλμνξοπρστυφχψω");
    ASSERT_GE(free, 2);
    ASSERT_LE(free, greekLetters.size());
    const QString everyFreeKey = greekLetters.left(free);
    const QString mailPassword = QStringLiteral("pässwörd Ω");

    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    drovane.preset("autoTypeEnabled", true);
    drovane.preset("didShowWelcome", true);
    {
        // The vault as the person keeps it (typing these passwords would lend the keys itself).
        const auto vault = makeVault(drovane.vaultFolder(), UUID::random(), masterPassword.toStdString());
        vault->save(loginOverview("Mail"), loginDetails(mailPassword.toStdString()));
        vault->save(loginOverview("Greek"), loginDetails(everyFreeKey.toStdString()));
    }
    // Calls up quick access over a new terminal, types the password of the item `query` finds and closes the terminal;
    // `whileOpen` runs before it closes.
    int terminals = 0;
    const auto typeIntoATerminal = [&](const QString& query, const QString& password,
                                       const std::function<void()>& whileOpen) {
        const QString title = QStringLiteral("journey-terminal-%1").arg(++terminals);
        Terminal terminal(title, dir / title.toStdString());
        callUpQuickAccessOver(terminal, drovane);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(type(query));
        ASSERT_TRUE(press({"shift+Return"}));
        EXPECT_TRUE(waitUntil([&] { return terminal.received().size() >= password.size(); }))
            << query.toStdString() << ", " << freeKeys() << " free keys, " << activeWindow().toStdString()
            << " in front of " << terminal.window().toStdString() << ": " << drovane.log().toStdString();
        EXPECT_EQ(terminal.received(), password);
        if (whileOpen) whileOpen();
        // Gone before the program looks again, so that it may empty the keys the terminal held back.
        EXPECT_TRUE(terminal.close());
    };
    const auto keyboardBack = [&] { return runProgram({"xmodmap", "-pke"}).output == keyboard; };
    const auto startAndUnlock = [&] {
        ASSERT_TRUE(drovane.start());
        ASSERT_TRUE(unlock(drovane, masterPassword));
    };

    for (const bool quits : {true, false}) {
        SCOPED_TRACE(quits ? "Ctrl+Q" : "killed");
        startAndUnlock();
        if (HasFatalFailure()) return;
        if (terminals > 0) {
            // What the run before left lent is back, whatever ended it.
            EXPECT_TRUE(waitUntil(keyboardBack)) << freeKeys() << " free keys of " << free;
            typeIntoATerminal(QStringLiteral("greek"), everyFreeKey, {});
        }
        typeIntoATerminal(QStringLiteral("mail"), mailPassword, [&] {
            EXPECT_LT(freeKeys(), free) << "the terminal may still read its keys";
            if (quits) {
                ASSERT_TRUE(quit(drovane));
            } else {
                ASSERT_EQ(kill(pid_t(drovane.processID()), SIGKILL), 0);
                ASSERT_TRUE(waitUntil([&] { return !drovane.isRunning(); }, 30000));
            }
            EXPECT_LT(freeKeys(), free) << "the terminal is still open";
        });
        if (HasFatalFailure()) return;
    }
    startAndUnlock();
    EXPECT_TRUE(waitUntil(keyboardBack)) << freeKeys() << " free keys of " << free;
    typeIntoATerminal(QStringLiteral("greek"), everyFreeKey, {});
    ASSERT_TRUE(quit(drovane));
    EXPECT_EQ(runProgram({"xmodmap", "-pke"}).output, keyboard);
}

}  // namespace
}  // namespace drovane::test
