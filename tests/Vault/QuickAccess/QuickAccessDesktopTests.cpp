// Quick access on a real desktop: an X server with openbox, an xterm in front, the global hot key pressed with
// xdotool, the clipboard read by xclip and the secret typed into the xterm, over a real temporary vault.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <fstream>
#include <sstream>

#include "AppTest.h"
#include "AutoType/AutoTypeFieldTyper.h"
#include "DesktopInput.h"
#include "Platform/SystemClipboard.h"
#include "Platform/X11ApplicationWorkspace.h"
#include "Platform/X11HotKeyGrab.h"
#include "QuickAccess/HotKey.h"
#include "QuickAccess/QuickAccessController.h"
#include "QuickAccess/QuickAccessModel.h"
#include "QuickAccessItems.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Support/TempDir.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/KeyHint.h"
#include "UI/QuickAccess/QuickAccessInstallation.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessRow.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Theme/WrappingLabel.h"

namespace drovane {
namespace {

constexpr const char* xtermID = "debian-xterm.desktop";

// What another program reads from the clipboard; our event loop keeps turning meanwhile, as the selection's owner
// answers the request.
QString pasted() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"});
    if (!xclip.waitForStarted(10000)) return QStringLiteral("(xclip did not start)");
    test::waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 20000);
    if (xclip.state() != QProcess::NotRunning || xclip.exitCode() != 0) return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// An xterm whose shell hands every key it receives, unechoed and unbuffered, to a file.
class Xterm {
  public:
    Xterm() {
        process_.start(
            QStringLiteral("xterm"),
            {"-geometry", "90x24+60+60", "-e", "sh", "-c",
             QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(QString::fromStdString(received_.string()))});
    }
    ~Xterm() {
        process_.kill();
        process_.waitForFinished();
    }
    // The xterm's window once it is on screen. An xterm started on a busy machine can take many seconds to map it,
    // and the window manager need not put it in front: the tests activate it themselves.
    std::optional<RunningApplication> waitForWindow(ApplicationWorkspace& workspace) {
        std::optional<RunningApplication> found;
        test::waitUntil(
            [&] {
                for (const RunningApplication& application : workspace.runningApplications())
                    if (application.processID == process_.processId()) found = application;
                return found.has_value();
            },
            60000);
        return found;
    }
    std::string received() const {
        std::ifstream file(received_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

  private:
    test::TempDir folder_;
    std::filesystem::path received_ = folder_.path() / "received";
    QProcess process_;
};

class QuickAccessDesktopTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { xterm = new Xterm; }
    static void TearDownTestSuite() { delete xterm; }

    void SetUp() override {
        rig.settings.setAutoTypeEnabled(true);
        hotKey.onPress = [this] { controller.toggle(); };
        hotKey.setEnabled(true);
        ASSERT_TRUE(hotKey.isRegistered());
        static std::optional<RunningApplication> window;
        if (!window) window = xterm->waitForWindow(workspace);
        ASSERT_TRUE(window) << "the xterm did not come up";
        xtermApp = *window;
    }
    void TearDown() override { panel().hide(); }

    void addItems() {
        test::addItems(rig.session(), {{.title = "Mail", .username = "me@example.com"},
                                       {.title = "Shell login",
                                        .username = "admin",
                                        .bundleIDs = {xtermID},
                                        .fields = {{"password", "xterm-secret"}},
                                        .age = 3600}});
    }

    // Puts the xterm in front, presses the hot key and waits for the panel to have the keyboard.
    bool callUpOverXterm() {
        if (!workspace.activate(xtermApp)) return false;
        if (!test::waitUntil([&] { return frontmostProcess() == xtermApp.processID; })) return false;
        if (!test::xdotool({"key", "ctrl+alt+space"})) return false;
        return test::waitUntil([&] {
            QWidget* focused = QApplication::focusWidget();
            return panel().isVisible() && panel().isActiveWindow() && focused && focused->window() == &panel();
        });
    }
    int64_t frontmostProcess() {
        const auto frontmost = workspace.frontmostApplication();
        return frontmost ? frontmost->processID : 0;
    }

    QuickAccessPanel& panel() { return installation.panel(); }
    QuickAccessSearchFace& search() { return *panel().searchFace(); }
    QuickAccessLockedFace& locked() { return *panel().lockedFace(); }

    static inline Xterm* xterm = nullptr;
    X11ApplicationWorkspace workspace;
    // The session types as the program's does: auto-type on this workspace.
    AutoTypeFieldTyper typer{workspace};
    test::SessionRig rig;
    const bool sessionStarted = [this] {
        rig.makeVault(rig.defaultVault());
        rig.start([this](VaultSession::Services& services) { services.fieldTyper = &typer; });
        return true;
    }();
    RunningApplication xtermApp;
    SystemClipboard systemClipboard;
    Clipboard clipboard{systemClipboard, rig.time};
    X11HotKeyGrab grab;
    HotKey hotKey{rig.settings, grab};
    QuickAccessController controller{workspace, QCoreApplication::applicationPid()};
    QuickAccessInstallation installation{controller, {rig.session(), clipboard, rig.settings, rig.time}};
};

TEST_F(QuickAccessDesktopTest, TheHotKeyOverAnXtermListsItsItemsFirstAndReturnCopiesTheSecret) {
    rig.unlock();
    addItems();
    ASSERT_TRUE(callUpOverXterm());
    EXPECT_EQ(controller.frontmostBundleID(), xtermID);
    ASSERT_FALSE(search().rows().empty());
    EXPECT_EQ(search().rows().front()->item().title, "Shell login");
    EXPECT_TRUE(search().rows().front()->isSelected());
    EXPECT_EQ(search().field()->placeholderText(), "Items for XTerm");
    QApplication::processEvents();
    QDir().mkpath(test::renderingsFolder());
    QGuiApplication::primaryScreen()->grabWindow(0).save(test::renderingsFolder() + "/quick-access-over-xterm.png");

    ASSERT_TRUE(test::xdotool({"key", "Return"}));
    // xdotool ends once the X server has the key; the panel reads it later.
    ASSERT_TRUE(test::waitUntil([&] { return search().message()->text() == "Copied from Shell login"; }))
        << search().message()->text().toStdString();
    EXPECT_EQ(pasted(), "xterm-secret");
    rig.time.advance(QuickAccessModel::closeDelay);
    EXPECT_FALSE(panel().isVisible());
    rig.time.advance(double(rig.settings.clipboardSeconds()));
    EXPECT_EQ(pasted(), "");
}

// "Esc close" ends a line of other hints, with the typing hints and without them (auto-type off), inside the card.
TEST_F(QuickAccessDesktopTest, EscCloseNeverStandsOnALineOfItsOwn) {
    rig.unlock();
    addItems();
    for (bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "with typing hints" : "without typing hints");
        rig.settings.setAutoTypeEnabled(typing);
        ASSERT_TRUE(callUpOverXterm());
        QApplication::processEvents();
        const std::vector<KeyHint*> hints = search().hints();
        ASSERT_FALSE(hints.empty());
        KeyHint* close = hints.back();
        ASSERT_EQ(close->label(), "close");
        // The first item has a user name and no one-time code: no hint for a code.
        EXPECT_EQ(hints.size(), typing ? 5u : 3u);
        const int line = close->mapToGlobal(QPoint(0, close->height() / 2)).y();
        int beside = 0;
        for (KeyHint* hint : hints) {
            EXPECT_TRUE(test::liesWithin(hint, &panel(), 0)) << hint->label().toStdString();
            if (hint != close && hint->mapToGlobal(QPoint(0, hint->height() / 2)).y() == line) ++beside;
        }
        EXPECT_GT(beside, 0) << "Esc close has a line of its own";
        QDir().mkpath(test::renderingsFolder());
        test::render(&panel(), typing ? QStringLiteral("quick-access-hints-typing")
                                      : QStringLiteral("quick-access-hints-copying"));
        panel().hide();
    }
}

TEST_F(QuickAccessDesktopTest, ShiftReturnTypesTheSecretIntoTheXterm) {
    rig.unlock();
    addItems();
    ASSERT_TRUE(callUpOverXterm());
    const std::string before = xterm->received();
    ASSERT_TRUE(test::xdotool({"key", "shift+Return"}));
    ASSERT_TRUE(test::waitUntil([&] { return rig.background.waiting() > 0; })) << "shift+Return typed nothing";
    EXPECT_FALSE(panel().isVisible());
    ASSERT_EQ(rig.background.waiting(), 1u);
    // The panel is gone from the screen before anything is typed; auto-type brings the xterm back to the front.
    ASSERT_TRUE(test::waitUntil([&] { return frontmostProcess() != QCoreApplication::applicationPid(); }));
    rig.background.runAll();
    EXPECT_FALSE(search().message()->isVisible());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return xterm->received() == before + "xterm-secret"; })) << xterm->received();
}

TEST_F(QuickAccessDesktopTest, TheLockedViewKeepsAWrongPasswordUnlocksWithTheRightOneAndHidingWipesIt) {
    ASSERT_TRUE(callUpOverXterm());
    ASSERT_TRUE(locked().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), locked().field());
    ASSERT_TRUE(test::xdotool({"type", "--delay", "5", "wrong"}));
    ASSERT_TRUE(test::xdotool({"key", "Return"}));
    ASSERT_TRUE(test::waitUntil([&] { return rig.session().busy(); })) << "Return did not submit the password";
    rig.background.runAll();
    EXPECT_EQ(locked().field()->text(), "wrong");
    EXPECT_EQ(locked().error()->text(), "Wrong password or corrupted data.");
    EXPECT_TRUE(locked().isVisible());

    // Esc hides the panel, and the typed password goes with it.
    ASSERT_TRUE(test::xdotool({"key", "Escape"}));
    EXPECT_TRUE(test::waitUntil([&] { return !panel().isVisible(); }));
    EXPECT_EQ(locked().field()->text(), "");

    ASSERT_TRUE(callUpOverXterm());
    EXPECT_EQ(locked().field()->text(), "");
    ASSERT_TRUE(test::xdotool({"type", "--delay", "5", QString::fromStdString(test::SessionRig::masterPassword)}));
    ASSERT_TRUE(test::xdotool({"key", "Return"}));
    ASSERT_TRUE(test::waitUntil([&] { return rig.session().busy(); })) << "Return did not submit the password";
    rig.background.runAll();
    rig.time.runDue();
    EXPECT_TRUE(search().isVisible());
    EXPECT_EQ(locked().field()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), search().field());

    // Another window taking the keyboard hides the panel.
    ASSERT_TRUE(workspace.activate(xtermApp));
    EXPECT_TRUE(test::waitUntil([&] { return !panel().isVisible(); }));
}

}  // namespace
}  // namespace drovane
