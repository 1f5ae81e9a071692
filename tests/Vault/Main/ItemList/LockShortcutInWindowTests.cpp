// Ctrl+Shift+L in the program's main window, which carries the application's Lock command on the same keys: the
// vault locks and the window shows the lock screen in place of the workspace.

#include <gtest/gtest.h>

#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "Main/MainWindowState.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/WindowClosingQuit.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Main/ItemList.h"
#include "UI/Main/TitleBand.h"
#include "Update/UpdateManager.h"

namespace drovane::test {
namespace {

TEST(LockShortcutInWindow, CtrlShiftLShowsTheLockScreen) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    SyncCoordinator& sync = rig.startWithCoordinator();
    VaultSession& session = rig.session();
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    UpdateManager updates(rig.settings, rig.time, rig.background, quit, reveal,
                          UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), rig.dataHome() / "cache", {}});
    Clipboard clipboard(rig.fakeClipboard, rig.time);
    MainWindow window({rig.settings, session, sync, updates, clipboard, rig.time, rig.background}, AppParts::program(),
                      [&](AppMenu::Action action, QWidget*) {
                          if (action == AppMenu::Action::lock) session.lock();  // as the program's delegate does
                      });
    window.resize(1040, 680);
    window.show();
    rig.unlock();
    ASSERT_FALSE(window.showsLockScreen());
    ASSERT_TRUE(window.content()->findChild<TitleBand*>());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));

    // One shortcut on the keys in the window: the window's Lock command, not also the band's.
    EXPECT_FALSE(window.content()->findChild<TitleBand*>()->lockShortcut()->isEnabled());
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(session.state(), VaultSession::State::locked);
    EXPECT_TRUE(window.showsLockScreen());
    EXPECT_FALSE(window.content()->findChild<TitleBand*>());
}

}  // namespace
}  // namespace drovane::test
