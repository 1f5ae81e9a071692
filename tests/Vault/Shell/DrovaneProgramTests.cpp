// The real program under Xvfb and openbox, in the test's own XDG folders, installed where a person keeps programs
// (~/.local/opt/drovane, wherever the build folder lies): the first start plays the welcome and offers
// to create a vault, creating one unlocks the window, a second launch hands over to the first and ends, the hot key
// shows the quick-access panel (which Escape closes, as only the real one does) and hides it, Ctrl+Shift+L locks, and
// Ctrl+Q, SIGTERM and SIGINT quit with the vault locked, leaving no process behind. Keys are sent with xdotool as a
// person's would arrive; what the windows show is read from the program's own diagnostics ("drovane.shell"). Pictures
// of the create, unlocked and locked window and of the panel are kept. Without a platform chosen it starts on the X
// display; without an X display it says in one line what it needs and ends. Installed while the build folder's copy
// runs, the installed copy is in the menu all the same, and both copies say which one runs. Under root, each test runs
// as an ordinary user, and so does the program it starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "../Journeys/InstalledDrovane.h"
#include "AppIdentity.h"
#include "AppTest.h"
#include "Settings/AutostartEntry.h"
#include "Settings/DesktopEntryText.h"
#include "Support/FileContents.h"
#include "Support/OrdinaryUser.h"
#include "Support/ProcessesStarted.h"
#include "Support/RunAsOrdinaryUser.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

const QString program = QStringLiteral(DROVANE_PROGRAM);

// This build installed in the test's home, as a person's copy is: run from the build folder, the program would warn
// of a temporary place whenever that folder lies in the temporary folder, and show no window before it is answered.
// Installed once per test program (each test is a program of its own, in a home of its own).
const QString& installed() {
    static const QString path = [] {
        const fs::path prefix = installFolderIn(qEnvironmentVariable("HOME").toStdString());
        EXPECT_TRUE(installThisBuild(prefix));
        return QString::fromStdString((prefix / "bin" / "drovane").string());
    }();
    return path;
}

// One copy of drovane, its diagnostics collected as they come.
class Drovane {
  public:
    explicit Drovane(const QString& executable = installed(), const QStringList& unset = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "drovane.shell.info=true");
        for (const QString& name : unset) environment.remove(name);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
        process_.start(executable, {});
    }
    ~Drovane() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool said(const QString& line) const { return log_.contains(line); }
    bool waitFor(const QString& line, int milliseconds = 60000) {
        return waitUntil([&] { return said(line); }, milliseconds);
    }
    QProcess& process() { return process_; }
    const QString& log() const { return log_; }

  private:
    QProcess process_;
    QString log_;
};

// The visible windows titled exactly "Drovane".
QStringList mainWindows() {
    const ProgramResult found = runProgram({"xdotool", "search", "--onlyvisible", "--name", "^Drovane$"});
    return QString::fromStdString(found.output).split('\n', Qt::SkipEmptyParts);
}

// The window that has the keyboard.
QString activeWindow() { return QString::fromStdString(runProgram({"xdotool", "getactivewindow"}).output).trimmed(); }

// What the X window `window` shows now.
QImage windowPicture(const QString& window) {
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

// Saves a picture of the X window `window` as renderings/<name>.png.
bool saveWindowPicture(const QString& window, const QString& name) {
    QDir().mkpath(renderingsFolder());
    return windowPicture(window).save(renderingsFolder() + "/" + name + ".png");
}

// Processes running the program installed in this test's home.
int copiesRunning() { return int(processesStartedAs(installed().toStdString()).size()); }

// On the create screen: the master password, its confirmation and Return.
testing::AssertionResult typeNewMasterPassword(const std::string& password) {
    if (!xdotool({"type", "--delay", "5", QString::fromStdString(password)}) ||
        !xdotool({"key", "Tab"}) ||  // on to "Confirm password" (the eye is no Tab stop)
        !xdotool({"type", "--delay", "5", QString::fromStdString(password)}) || !xdotool({"key", "Return"}))
        return testing::AssertionFailure() << "xdotool failed";
    return testing::AssertionSuccess();
}

// Sends `signal` to the copy and waits until it has ended: true when it quit as the Quit command does, locking
// first, with status 0.
testing::AssertionResult quitsLockedOn(Drovane& copy, int signal) {
    if (::kill(pid_t(copy.process().processId()), signal) != 0) return testing::AssertionFailure() << "kill failed";
    if (copy.process().state() != QProcess::NotRunning && !copy.process().waitForFinished(20000))
        return testing::AssertionFailure() << "still running; log:\n" << copy.log().toStdString();
    if (copy.process().exitStatus() != QProcess::NormalExit || copy.process().exitCode() != 0)
        return testing::AssertionFailure() << "ended by the signal; log:\n" << copy.log().toStdString();
    if (!copy.waitFor("quitting with the vault locked", 5000))
        return testing::AssertionFailure() << "quit without locking; log:\n" << copy.log().toStdString();
    return testing::AssertionSuccess();
}

TEST(DrovaneProgram, CreatesHandsOverLocksAndQuits) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const std::string password = "a long enough master password";
    Drovane first;
    ASSERT_TRUE(first.waitFor("main window shown")) << first.log().toStdString();
    EXPECT_TRUE(first.said("main window: lock screen, create"));
    ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
    const QString window = mainWindows().front();

    // The welcome plays over the first window; Escape ends it, and it counts as shown.
    const fs::path defaults = AppIdentity::configDirectory() / "defaults.json";
    auto welcomeShown = [&] {
        QFile file(QString::fromStdString(defaults.string()));
        if (!file.open(QIODevice::ReadOnly)) return false;
        return QJsonDocument::fromJson(file.readAll()).object().value("didShowWelcome").toBool();
    };
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", window}));
    ASSERT_TRUE(first.waitFor("welcome playing")) << first.log().toStdString();
    EXPECT_FALSE(welcomeShown());
    const QImage welcome = windowPicture(window);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil(welcomeShown));
    // The splash covers the whole window: once it is gone even the corner shows the create screen's colour.
    EXPECT_TRUE(waitUntil([&] { return windowPicture(window).pixel(4, 4) != welcome.pixel(4, 4); }));
    EXPECT_TRUE(saveWindowPicture(window, "drovane-program-create"));

    // Typing the master password and its confirmation creates the vault and unlocks the window.
    ASSERT_TRUE(typeNewMasterPassword(password));
    ASSERT_TRUE(first.waitFor("main window: workspace", 60000)) << first.log().toStdString();
    EXPECT_TRUE(fs::exists(AppIdentity::defaultVaultURL() / "vault.vhdr"));
    EXPECT_TRUE(saveWindowPicture(window, "drovane-program-unlocked"));

    // Closed, the window comes back when drovane is started again; the second copy hands over and ends (exit code 0
    // only once the first confirmed).
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", mainWindows().value(0)}));
    ASSERT_TRUE(xdotool({"key", "ctrl+w"}));
    ASSERT_TRUE(waitUntil([] { return mainWindows().isEmpty(); }));
    Drovane second;
    ASSERT_TRUE(second.process().waitForFinished(20000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.log().toStdString();
    EXPECT_TRUE(first.waitFor("a second launch asked for the main window"));
    EXPECT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
    // The window manager activates the window shortly after it maps it; the panel would lose the keyboard to it.
    EXPECT_TRUE(waitUntil([] { return activeWindow() == mainWindows().value(0); }));
    // A loaded window manager can still be acting on the window's activation requests; a panel shown meanwhile loses
    // the keyboard to it and closes, as it should. Let the desktop settle first, as a person's next key press would.
    QElapsedTimer settle;
    settle.start();
    waitUntil([&] { return settle.elapsed() > 1000 && activeWindow() == mainWindows().value(0); }, 10000);

    // The global hot key shows the quick-access panel, which takes the keyboard: Escape closes it. The hot key shows
    // it again and hides it.
    auto quickAccessPanel = [] {
        return QString::fromStdString(
                   runProgram({"xdotool", "search", "--onlyvisible", "--name", "^Quick Access$"}).output)
            .trimmed();
    };
    // The panel takes the keyboard, so the hot key's release goes to it; the grab then tells a new press from a held
    // key's repeat by time alone (over a second apart), and the presses here are that far apart.
    QElapsedTimer sincePress;
    auto pressHotKey = [&] {
        waitUntil([&] { return sincePress.isValid() && sincePress.elapsed() > 1100; }, sincePress.isValid() ? 2000 : 0);
        sincePress.start();
        return xdotool({"key", "ctrl+alt+space"});
    };
    ASSERT_TRUE(pressHotKey());
    ASSERT_TRUE(waitUntil([&] { return !quickAccessPanel().isEmpty(); })) << first.log().toStdString();
    EXPECT_TRUE(saveWindowPicture(quickAccessPanel(), "drovane-program-quick-access"));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(waitUntil([&] { return quickAccessPanel().isEmpty(); }));
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitUntil([&] { return !quickAccessPanel().isEmpty(); })) << first.log().toStdString();
    ASSERT_TRUE(pressHotKey());
    EXPECT_TRUE(waitUntil([&] { return quickAccessPanel().isEmpty(); })) << first.log().toStdString();

    // Ctrl+Shift+L locks.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", mainWindows().value(0)}));
    ASSERT_TRUE(xdotool({"key", "ctrl+shift+l"}));
    EXPECT_TRUE(first.waitFor("main window: lock screen, unlock")) << first.log().toStdString();
    EXPECT_TRUE(saveWindowPicture(mainWindows().value(0), "drovane-program-locked"));

    // Ctrl+Q quits, and no copy is left.
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    // It may have ended already, while the test's event loop ran: waiting then reports false.
    ASSERT_TRUE(first.process().state() == QProcess::NotRunning || first.process().waitForFinished(30000));
    EXPECT_EQ(first.process().exitCode(), 0);
    EXPECT_TRUE(first.said("quitting with the vault locked"));
    EXPECT_EQ(copiesRunning(), 0);
}

// A person runs the build folder's copy (scripts/run), installs, and starts the installed copy while the other still
// runs. The installed copy puts itself in the menu before it hands over, and says on the terminal which copy runs and
// how to use this one; the running copy says the same in its window. Ctrl+Q there, as both say, quits it, and the
// installed copy then starts.
TEST(DrovaneProgram, AnInstallStartedWhileTheBuildsCopyRunsIsInTheMenuAndSaysWhichCopyRuns) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const QString buildsCopy = QString::fromStdString(fs::canonical(program.toStdString()).string());
    const QString installedCopy = QString::fromStdString(fs::canonical(installed().toStdString()).string());
    const fs::path entry = AppIdentity::userDataHome() / "applications" / "com.qorvanti.drovane.desktop";

    Drovane fromBuild(buildsCopy);
    ASSERT_TRUE(waitUntil([&] { return fromBuild.said("main window shown") || fromBuild.said("install location"); }))
        << fromBuild.log().toStdString();
    if (!fromBuild.said("main window shown")) {
        // A build folder in the temporary folder (a checkout made there) is warned of; the person goes on.
        ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }, 10000));
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", mainWindows().front()}));
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(fromBuild.waitFor("main window shown")) << fromBuild.log().toStdString();
    }
    ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }, 10000));
    const QString mainWindow = mainWindows().front();
    EXPECT_FALSE(fs::exists(entry)) << "the build folder's copy wrote a menu entry";

    Drovane fromInstall(installedCopy);
    ASSERT_TRUE(fromInstall.process().waitForFinished(20000));
    EXPECT_EQ(fromInstall.process().exitCode(), 0) << fromInstall.log().toStdString();
    EXPECT_TRUE(fromInstall.said("menu entry written")) << fromInstall.log().toStdString();
    EXPECT_TRUE(fromInstall.log().contains("drovane: Drovane is already running from \"" + buildsCopy +
                                           "\" and shows its window; this copy (\"" + installedCopy + "\") ends"))
        << fromInstall.log().toStdString();
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(DesktopEntryText::valueOf(readText(entry), "Exec"),
              AutostartEntry::quotedExecArgument(installedCopy.toStdString()));

    // The running copy's window says it too.
    EXPECT_TRUE(fromBuild.waitFor("a second launch asked for the main window"));
    // Paths another process chose are logged quoted.
    ASSERT_TRUE(fromBuild.waitFor("another copy was started: \"" + installedCopy + "\" while this one runs: \"" +
                                  buildsCopy + "\""))
        << fromBuild.log().toStdString();
    QString notice;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& window : mainWindows())
                if (window != mainWindow) notice = window;
            return !notice.isEmpty();
        },
        10000));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", notice}));
    EXPECT_TRUE(saveWindowPicture(notice, "drovane-program-running-copy-notice"));

    // Ctrl+Q, as the notice says, quits the build folder's copy; the installed one then runs.
    ASSERT_TRUE(xdotool({"key", "ctrl+q"}));
    ASSERT_TRUE(fromBuild.process().state() == QProcess::NotRunning || fromBuild.process().waitForFinished(20000))
        << fromBuild.log().toStdString();
    EXPECT_EQ(fromBuild.process().exitCode(), 0);
    EXPECT_TRUE(fromBuild.said("quitting with the vault locked"));
    Drovane again(installedCopy);
    ASSERT_TRUE(again.waitFor("main window shown")) << again.log().toStdString();
    EXPECT_TRUE(again.said("menu entry up to date"));
    EXPECT_TRUE(quitsLockedOn(again, SIGTERM));
}

// A logout sends SIGTERM, Ctrl+C in a terminal SIGINT: either quits as Ctrl+Q does, locking the unlocked vault first.
TEST(DrovaneProgram, TerminationSignalsLockAndQuit) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    const std::string password = "a long enough master password";
    {
        Drovane first;
        ASSERT_TRUE(first.waitFor("main window shown")) << first.log().toStdString();
        ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", mainWindows().front()}));
        ASSERT_TRUE(xdotool({"key", "Escape"}));  // the welcome
        ASSERT_TRUE(first.waitFor("main window: lock screen, create"));
        ASSERT_TRUE(typeNewMasterPassword(password));
        ASSERT_TRUE(first.waitFor("main window: workspace", 60000)) << first.log().toStdString();
        EXPECT_TRUE(quitsLockedOn(first, SIGTERM));
    }
    Drovane again;
    ASSERT_TRUE(again.waitFor("main window: lock screen, unlock")) << again.log().toStdString();
    ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", mainWindows().front()}));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", QString::fromStdString(password)}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(again.waitFor("main window: workspace", 60000)) << again.log().toStdString();
    EXPECT_TRUE(quitsLockedOn(again, SIGINT));
    EXPECT_EQ(copiesRunning(), 0);
}

// Started from the temporary folder, the program says so before it goes on; from ~/.local it says nothing.
TEST(DrovaneProgram, WarnsWhenStartedFromATemporaryPlaceOnly) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    TempDir dir;  // in the system's temporary folder
    const fs::path temporary = dir.path() / "drovane";
    const fs::path kept = fs::path(qEnvironmentVariable("HOME").toStdString()) / ".local" / "bin" / "drovane";
    fs::create_directories(kept.parent_path());
    for (const fs::path& copy : {temporary, kept}) fs::copy_file(program.toStdString(), copy);

    {
        Drovane fromTemporary(QString::fromStdString(temporary));
        ASSERT_TRUE(fromTemporary.waitFor("install location warning: Drovane is running from a temporary location."))
            << fromTemporary.log().toStdString();
        // The alert is the only window until it is answered.
        ASSERT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
        EXPECT_FALSE(fromTemporary.said("main window shown"));
        const QString alert = mainWindows().front();
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", alert}));
        EXPECT_TRUE(saveWindowPicture(alert, "drovane-program-install-warning"));
        ASSERT_TRUE(xdotool({"key", "Escape"}));  // "Continue Anyway"
        EXPECT_TRUE(fromTemporary.waitFor("install location: continuing")) << fromTemporary.log().toStdString();
        EXPECT_TRUE(fromTemporary.waitFor("main window shown")) << fromTemporary.log().toStdString();
        EXPECT_TRUE(quitsLockedOn(fromTemporary, SIGTERM));
    }
    Drovane fromLocal(QString::fromStdString(kept));
    ASSERT_TRUE(fromLocal.waitFor("main window shown")) << fromLocal.log().toStdString();
    EXPECT_FALSE(fromLocal.said("install location"));
    EXPECT_TRUE(quitsLockedOn(fromLocal, SIGTERM));
}

// Without a platform chosen (no QT_QPA_PLATFORM), also when the desktop says it is Wayland, the program starts on the
// X display.
TEST(DrovaneProgram, StartsOnTheXDisplayWhenNoPlatformIsChosen) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("XDG_SESSION_TYPE", "wayland");
    Drovane copy(installed(), {QStringLiteral("QT_QPA_PLATFORM")});
    ASSERT_TRUE(copy.waitFor("main window shown")) << copy.log().toStdString();
    EXPECT_TRUE(waitUntil([] { return mainWindows().size() == 1; }));
    EXPECT_TRUE(quitsLockedOn(copy, SIGTERM));
}

// An X display number nobody serves on this machine.
std::string unusedDisplay() {
    for (int number = 4000;; ++number)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
}

// Without an X display the program says in one line what it needs and ends with status 1, before it touches any of
// its folders; it does not abort.
TEST(DrovaneProgram, WithoutAnXDisplaySaysWhatItNeedsAndEnds) {
    if (OrdinaryUser::isOther()) return runThisTestAsOrdinaryUserWithThisBuild();
    struct Case {
        const char* name;
        std::map<QString, QString> set;  // DISPLAY, QT_QPA_PLATFORM and WAYLAND_DISPLAY are unset unless set here
        std::string says;
    };
    const std::string display = unusedDisplay();
    const std::vector<Case> cases = {
        {"no DISPLAY", {}, "(DISPLAY is not set)"},
        {"a Wayland desktop without XWayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
         "(DISPLAY is not set)"},
        {"the X11 platform chosen", {{"QT_QPA_PLATFORM", "xcb"}}, "(DISPLAY is not set)"},
        {"a display nobody serves",
         {{"DISPLAY", QString::fromStdString(display)}},
         "cannot open the X display \"" + display + "\" that DISPLAY names"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            environment.remove(name);
        for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(folder, QString::fromStdString(home.path().string()));
        for (const auto& [name, value] : test.set) environment.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(process.exitCode(), 1) << errors.toStdString();
        EXPECT_EQ(errors.count('\n'), 1) << errors.toStdString();
        EXPECT_TRUE(errors.endsWith('\n')) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith("drovane: ")) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QString::fromStdString(test.says))) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Drovane runs on X11")) << errors.toStdString();
        EXPECT_TRUE(errors.contains("XWayland, which sets DISPLAY")) << errors.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(fs::is_empty(home.path())) << "the program wrote to its folders";
    }
}

}  // namespace
}  // namespace drovane::test
