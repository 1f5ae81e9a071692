// Keys typed while the master password is checked join nothing, whenever they reach the program: on the lock screen
// and in quick access's locked view, with the check held open, keys pressed during it are dropped both when they
// arrive during the check and when they arrive only after it (the program busy meanwhile; or, with a screen reader
// listening, Qt's accessibility bridge handing each key back after a round trip to the accessibility registry, late
// and without the time it was pressed), while the keys pressed after it replace the password that failed. Real key
// presses through the X server under openbox. This file is built twice: as it is, and with DROVANE_ACCESSIBILITY_BUS
// for a program that runs on an accessibility bus with Qt's accessibility on (tests/Vault/with-accessibility-bus),
// where it registers a screen reader's listeners (drovane-listening-reader) so that every key goes through the bridge.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QWindow>
#include <memory>

#include "../QuickAccess/QuickAccessDoubles.h"
#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "SessionRig.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

const QString tried = QStringLiteral("wrong-one");

#if DROVANE_ACCESSIBILITY_BUS
#define LATE_KEYS LateKeysThroughTheAccessibilityBridge
constexpr bool accessibilityOn = true;
#else
#define LATE_KEYS LateKeys
constexpr bool accessibilityOn = false;
#endif

// Counts the key presses the accessibility bridge hands back: posted to a window, without a time.
class BridgeCopies : public QObject {
  public:
    BridgeCopies() { qApp->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && receiver->isWindowType() && !event->spontaneous()) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->timestamp() == 0 && key->nativeScanCode() != 0) ++count;
        }
        return false;
    }
};

#if DROVANE_ACCESSIBILITY_BUS
// A screen reader's listeners on the accessibility bus, for the life of the test program.
class ListeningReader {
  public:
    ListeningReader() {
        process_.start(QStringLiteral(DROVANE_LISTENING_READER), {});
        listening_ = process_.waitForStarted(10000) &&
                     waitUntil([&] { return process_.readAllStandardOutput().contains("listening"); }, 60000);
    }
    ~ListeningReader() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool isListening() const { return listening_; }

  private:
    QProcess process_;
    bool listening_ = false;
};
#else
struct ListeningReader {};
#endif

class LATE_KEYS : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        copies = new BridgeCopies;
#if DROVANE_ACCESSIBILITY_BUS
        reader = new ListeningReader;
        ASSERT_TRUE(reader->isListening());
        // Keys typed into a plain field go through the bridge once it has learnt of the listeners.
        QLineEdit scratch;
        ASSERT_TRUE(showForReal(&scratch, QSize(300, 40)));
        ASSERT_TRUE(waitUntil(
            [&] {
                const int before = copies->count;
                scratch.clear();
                return typeText(QStringLiteral("a")) && waitUntil([&] { return scratch.text() == "a"; }) &&
                       copies->count > before;
            },
            120000))
            << "the accessibility bridge does not hand keys back";
#endif
    }
    static void TearDownTestSuite() {
        delete reader;
        reader = nullptr;
    }

    // Whether the keys typed since `before` came through the bridge, as they must with accessibility on.
    static bool bridgedSince(int before) { return !accessibilityOn || copies->count > before; }

    static inline BridgeCopies* copies = nullptr;
    static inline ListeningReader* reader = nullptr;
};

// When the keys pressed during the check reach the program.
enum class Arrival { duringTheCheck, afterTheCheck };

std::string describe(Arrival arrival) {
    return arrival == Arrival::duringTheCheck ? "read during the check" : "read after the check";
}

// Presses x, y, z and Return while the check runs: either read at once, or left unread until the check is over.
bool pressDuringCheck(Arrival arrival) {
    const QStringList keys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("Return")};
    return arrival == Arrival::duringTheCheck ? pressKeys(keys) : pressKeysUnread(keys);
}

TEST_F(LATE_KEYS, OnTheLockScreenWhatIsTypedDuringTheCheckJoinsNothing) {
    for (const Arrival arrival : {Arrival::duringTheCheck, Arrival::afterTheCheck}) {
        SCOPED_TRACE(describe(arrival));
        MainWindowRig rig;  // a locked vault
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_TRUE(screen);
        QLineEdit* field = screen->passwordInput()->field();
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        const int before = copies->count;

        ASSERT_TRUE(typeText(tried));
        ASSERT_TRUE(waitUntil([&] { return field->text() == tried; }));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] { return rig.session->busy(); })) << "the check waits for the test";
        ASSERT_TRUE(pressDuringCheck(arrival));
        EXPECT_EQ(field->text(), tried) << "nothing joined what is being checked";

        rig.rig.background.runAll();  // the check ends, before the program has read what was typed after
        ASSERT_TRUE(waitUntil([&] {
            rig.pump(0);
            return !rig.session->busy() && rig.session->lastError().has_value();
        }));
        // Typed after the check: it replaces the password that failed, and arrives after the keys before it.
        ASSERT_TRUE(typeText(QStringLiteral("q")));
        ASSERT_TRUE(waitUntil([&] { return field->text().endsWith(QStringLiteral("q")); }));
        EXPECT_EQ(field->text(), QStringLiteral("q")) << "what was typed during the check joined it";
        EXPECT_EQ(rig.session->lastError(), QStringLiteral("Wrong password or corrupted data."))
            << "a Return pressed during the check tried again";
        EXPECT_TRUE(bridgedSince(before));
    }
}

TEST_F(LATE_KEYS, InQuickAccessWhatIsTypedDuringTheCheckJoinsNothing) {
    for (const Arrival arrival : {Arrival::duringTheCheck, Arrival::afterTheCheck}) {
        SCOPED_TRACE(describe(arrival));
        SessionRig rig;
        QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
        QuickAccessPanel& panel = quickAccess.panel();
        QuickAccessLockedFace& locked = *panel.lockedFace();
        quickAccess.controller.show();
        ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow() && locked.field()->hasFocus(); }));
        const int before = copies->count;

        ASSERT_TRUE(typeText(tried));
        ASSERT_TRUE(waitUntil([&] { return locked.field()->text() == tried; }));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] { return rig.session().busy(); })) << "the check waits for the test";
        ASSERT_TRUE(pressDuringCheck(arrival));
        EXPECT_EQ(locked.field()->text(), tried);

        rig.background.runAll();
        ASSERT_TRUE(waitUntil([&] { return locked.error()->isVisible(); }));
        ASSERT_TRUE(typeText(QStringLiteral("q")));
        ASSERT_TRUE(waitUntil([&] { return locked.field()->text().endsWith(QStringLiteral("q")); }));
        EXPECT_EQ(locked.field()->text(), QStringLiteral("q")) << "what was typed during the check joined it";
        EXPECT_EQ(locked.error()->text(), QStringLiteral("Wrong password or corrupted data."));
        EXPECT_FALSE(rig.session().busy()) << "a Return pressed during the check tried again";
        EXPECT_TRUE(bridgedSince(before));
        ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
        EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
    }
}

}  // namespace
}  // namespace drovane::test
