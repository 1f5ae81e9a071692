// The main window, its commands and the tray menu over a real session (cheap key derivation, background work run by
// hand), with the program's own screens; pictures of each state in light and dark.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "App/AppDelegate.h"
#include "App/MainWindow.h"
#include "App/RunningCopyNotice.h"
#include "App/TrayMenu.h"
#include "AppTest.h"
#include "Platform/FileManagerReveal.h"
#include "Platform/SystemClipboard.h"
#include "Platform/WindowClosingQuit.h"
#include "Session/Clipboard.h"
#include "SessionRig.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/Unlock/UnlockStatus.h"
#include "UI/Unlock/UnlockView.h"
#include "UI/Welcome/WelcomePresenter.h"
#include "UI/Welcome/WelcomeSplash.h"
#include "Update/UpdateManager.h"

namespace drovane::test {
namespace {

using Action = AppMenu::Action;

class ShellWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = &rig.start([this](VaultSession::Services& services) {
            services.makeSync = [this](VaultSession& session) -> std::unique_ptr<SessionSync> {
                auto coordinator = std::make_unique<SyncCoordinator>(
                    session, SyncCoordinator::Services{
                                 .scheduler = rig.time, .executor = rig.background, .settings = rig.settings});
                sync = coordinator.get();
                return coordinator;
            };
        });
        updates = std::make_unique<UpdateManager>(
            rig.settings, rig.time, rig.background, quit, reveal,
            UpdateManager::Configuration{{}, *AppVersion::parse("1.0"), rig.dataHome() / "cache", {}});
    }

    AppEnvironment environment() {
        return {rig.settings, *session, *sync, *updates, clipboard, rig.time, rig.background};
    }

    std::unique_ptr<MainWindow> makeWindow(const AppParts& parts = AppParts::program()) {
        auto window = std::make_unique<MainWindow>(environment(), parts,
                                                   [this](Action action, QWidget*) { performed.push_back(action); });
        window->resize(760, 520);
        return window;
    }

    static UnlockView* unlockView(const MainWindow& window) { return qobject_cast<UnlockView*>(window.content()); }

    // Renders a new main window in the session's present state, light and dark.
    void renderWindow(const QString& name, const AppParts& parts = AppParts::program()) {
        for (bool dark : {false, true}) {
            useAppearance(dark);
            auto window = makeWindow(parts);
            window->setAttribute(Qt::WA_DontShowOnScreen);
            window->show();
            QApplication::processEvents();
            const QImage picture = render(window.get(), name + (dark ? "-dark" : "-light"));
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(window.get());
        }
        useAppearance(false);
    }

    SessionRig rig;
    VaultSession* session = nullptr;
    SyncCoordinator* sync = nullptr;
    WindowClosingQuit quit;
    FileManagerReveal reveal;
    std::unique_ptr<UpdateManager> updates;
    SystemClipboard clipboardAccess;
    Clipboard clipboard{clipboardAccess, rig.time};
    std::vector<Action> performed;
};

TEST_F(ShellWindowTest, CreatingUnlockingAndLockingSwapTheWindowsContent) {
    rig.settings.set(WelcomePresenter::didShowWelcomeKey, true);  // the welcome has its own test below
    auto window = makeWindow();
    window->show();
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Drovane");
    ASSERT_TRUE(unlockView(*window));
    EXPECT_EQ(unlockView(*window)->face(), UnlockForm::Face::create);
    QAction* lock = window->commands().action(Action::lock);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->shortcut(), QKeySequence("Ctrl+Shift+L"));
    EXPECT_FALSE(lock->isEnabled());

    unlockView(*window)->passwordInput()->field()->setText("eight888");
    unlockView(*window)->confirmInput()->field()->setText("eight888");
    unlockView(*window)->mainButton()->click();
    EXPECT_TRUE(session->busy());
    rig.background.runAll();
    ASSERT_EQ(session->state(), VaultSession::State::unlocked);
    EXPECT_FALSE(window->showsLockScreen());
    EXPECT_TRUE(qobject_cast<MainWorkspace*>(window->content()));
    EXPECT_TRUE(lock->isEnabled());

    lock->trigger();
    ASSERT_EQ(performed, std::vector<Action>{Action::lock});
    session->lock();  // what the delegate does for the command
    ASSERT_TRUE(window->showsLockScreen());
    ASSERT_TRUE(unlockView(*window));
    EXPECT_EQ(unlockView(*window)->face(), UnlockForm::Face::lock);
    EXPECT_FALSE(lock->isEnabled());

    // A wrong password is told beneath the form; the right one unlocks, and the lock screen goes.
    QPointer<QWidget> lockScreen = window->content();
    unlockView(*window)->passwordInput()->field()->setText("not the password");
    unlockView(*window)->mainButton()->click();
    rig.background.runAll();
    EXPECT_EQ(session->state(), VaultSession::State::locked);
    EXPECT_EQ(unlockView(*window)->status()->errorLabel()->text(), "Wrong password or corrupted data.");
    unlockView(*window)->passwordInput()->field()->setText("eight888");
    unlockView(*window)->mainButton()->click();
    rig.background.runAll();
    EXPECT_EQ(session->state(), VaultSession::State::unlocked);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lockScreen.isNull());

    // A lock from elsewhere (the tray, the auto-lock) while something is typed: the next lock screen is a fresh one.
    session->lock();
    unlockView(*window)->passwordInput()->field()->setText("half typed");
    rig.unlock("eight888");
    session->lock();
    EXPECT_TRUE(unlockView(*window)->passwordInput()->text().isEmpty());
}

// The program's parts: the welcome plays once over the first window on a computer without a vault, then the real
// lock and create screen creates, and after a lock unlocks, the vault.
TEST_F(ShellWindowTest, ProgramPartsWelcomeThenCreateAndUnlockTheVault) {
    const AppParts parts = AppParts::program();
    auto window = makeWindow(parts);
    window->show();
    ASSERT_TRUE(unlockView(*window));
    EXPECT_EQ(unlockView(*window)->face(), UnlockForm::Face::create);
    // Once the desktop has said whether the person turned animations off.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<WelcomeSplash*>() != nullptr; }));
    rig.time.advance(WelcomePresenter::scaleDelay + WelcomePresenter::scaleDuration + 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window->findChild<WelcomeSplash*>());
    EXPECT_TRUE(rig.settings.boolean(WelcomePresenter::didShowWelcomeKey, false));
    renderWindow("program-create", parts);
    EXPECT_FALSE(window->findChild<WelcomeSplash*>()) << "the welcome plays only once";

    unlockView(*window)->passwordInput()->field()->setText("eight888");
    unlockView(*window)->confirmInput()->field()->setText("eight888");
    QTest::keyClick(unlockView(*window)->confirmInput()->field(), Qt::Key_Return);
    rig.background.runAll();
    ASSERT_EQ(session->state(), VaultSession::State::unlocked);
    EXPECT_FALSE(window->showsLockScreen());
    renderWindow("program-unlocked", parts);

    // Locked while the user works in it, the window hands the keyboard to the master-password field.
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    session->lock();
    ASSERT_TRUE(unlockView(*window));
    EXPECT_EQ(unlockView(*window)->face(), UnlockForm::Face::lock);
    EXPECT_TRUE(
        waitUntil([&] { return QApplication::focusWidget() == unlockView(*window)->passwordInput()->field(); }));
    renderWindow("program-locked", parts);
    unlockView(*window)->passwordInput()->field()->setText("eight888");
    QTest::keyClick(unlockView(*window)->passwordInput()->field(), Qt::Key_Return);
    rig.background.runAll();
    EXPECT_EQ(session->state(), VaultSession::State::unlocked);
}

TEST_F(ShellWindowTest, CommandsReachTheDelegateFromTheWindow) {
    auto window = makeWindow();
    for (QAction* action : window->commands().actions()) action->trigger();
    // Lock is disabled without an unlocked vault, so only the other three arrive.
    EXPECT_EQ(performed, (std::vector<Action>{Action::openSettings, Action::closeWindow, Action::quit}));
}

TEST_F(ShellWindowTest, TrayMenuShowsTheModelAndRunsItsEntries) {
    AppMenu::Inputs inputs{VaultSession::State::noVault, false, {}, "Ctrl+Alt+Space"};
    TrayMenu tray([&] { return inputs; }, [this](Action action, QWidget*) { performed.push_back(action); });
    // The menu's rows as (text, enabled); a separator has no text.
    using Row = std::pair<QString, bool>;
    auto shown = [&] {
        std::vector<Row> rows;
        for (QAction* action : tray.menu()->actions())
            rows.emplace_back(action->isSeparator() ? QString() : action->text(), action->isEnabled());
        return rows;
    };
    auto expected = [&] {
        std::vector<Row> rows;
        for (const AppMenu::Entry& entry : AppMenu::trayMenu(inputs)) rows.emplace_back(entry.text, entry.enabled);
        return rows;
    };
    EXPECT_EQ(shown(), expected());
    EXPECT_FALSE(tray.showsUnlocked());

    inputs = {VaultSession::State::unlocked, true, UpdateState::available({*AppVersion::parse("1.4.0")}),
              "Ctrl+Alt+Space"};
    emit tray.menu()->aboutToShow();  // the menu is rebuilt as it opens
    EXPECT_EQ(shown(), expected());
    EXPECT_TRUE(tray.showsUnlocked());
    tray.menu()->actions()[1]->trigger();  // "Lock now"
    tray.menu()->actions()[2]->trigger();  // "Update to 1.4.0…"
    QApplication::processEvents();
    EXPECT_EQ(performed, (std::vector<Action>{Action::lock, Action::downloadUpdate}));

    // The two icons side by side at a panel's size and a larger one.
    QImage picture(140, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.drawPixmap(0, 13, TrayMenu::stateIcon(false).pixmap(22, 22));
    painter.drawPixmap(30, 13, TrayMenu::stateIcon(true).pixmap(22, 22));
    painter.drawPixmap(60, 0, TrayMenu::stateIcon(false).pixmap(48, 48));
    painter.drawPixmap(92, 0, TrayMenu::stateIcon(true).pixmap(48, 48));
    painter.end();
    QDir().mkpath(renderingsFolder());
    picture.save(renderingsFolder() + "/shell-tray-icons.png");
    EXPECT_NE(TrayMenu::stateIcon(false).pixmap(22, 22).toImage(), TrayMenu::stateIcon(true).pixmap(22, 22).toImage());
}

// The running copy's notice that another copy was started and ended: it says which copy runs and how to use the
// other, and "Quit Drovane" and Ctrl+Q (which its text names) quit.
TEST(RunningCopyNotice, SaysWhichCopyRunsAndQuits) {
    const std::optional<RunningCopy::Notice> notice =
        RunningCopy::noticeFor("/home/ada/drovane/build/bin/drovane", "/home/ada/.local/opt/drovane/bin/drovane");
    ASSERT_TRUE(notice);
    int quits = 0;
    renderBothAppearances(
        QStringLiteral("shell-running-copy-notice"),
        [&] { return makeRunningCopyNotice(*notice, nullptr, [&] { ++quits; }); },
        [&](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(content);
            QStringList texts;
            for (const QLabel* label : content->findChildren<QLabel*>()) texts << label->text();
            EXPECT_TRUE(texts.contains(notice->message)) << texts.join('\n').toStdString();
            EXPECT_TRUE(texts.contains(notice->informativeText)) << texts.join('\n').toStdString();
        });
    EXPECT_EQ(quits, 0);

    // A path that reads as markup is shown as it is.
    const RunningCopy::Notice markup = *RunningCopy::noticeFor("/opt/<b>bold</b>/bin/drovane", "/usr/bin/drovane");
    std::unique_ptr<QMessageBox> box(makeRunningCopyNotice(markup, nullptr, [&] { ++quits; }));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (label->text().contains("<b>")) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // Ctrl+Q, which the text names, quits; so does "Quit Drovane", which closes the box as every button does.
    box->show();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), drovane::test::waitBoundMilliseconds));
    QTest::keyClick(box.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    QPushButton* quit = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Quit Drovane") quit = qobject_cast<QPushButton*>(button);
    ASSERT_NE(quit, nullptr);
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(box->isVisible());

    // In a box just shown, Return takes the default, "OK", which only closes it.
    std::unique_ptr<QMessageBox> again(makeRunningCopyNotice(*notice, nullptr, [&] { ++quits; }));
    again->setAttribute(Qt::WA_DeleteOnClose, false);
    again->show();
    again->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(again.get(), drovane::test::waitBoundMilliseconds));
    QTest::keyClick(again.get(), Qt::Key_Return);
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(again->isVisible());
}

// A copy's path may be longer than the box is wide, with nowhere to wrap: it loses its middle to an ellipsis and shows
// its start and its file, whole lines of it within the box; screen readers and the tooltip get the whole text.
TEST(RunningCopyNotice, ElidesAPathTooLongForTheBoxAndKeepsTheWholeTextForScreenReaders) {
    const std::string deep = "/home/ada/" + std::string(40, 'x') + "/a-folder-name-that-goes-on-and-on-" +
                             std::string(120, 'y') + "/drovane-build-of-the-week/bin/drovane";
    const std::optional<RunningCopy::Notice> notice = RunningCopy::noticeFor(deep, "/usr/bin/drovane");
    ASSERT_TRUE(notice);
    renderBothAppearances(
        QStringLiteral("shell-running-copy-notice-long-path"),
        [&] { return makeRunningCopyNotice(*notice, nullptr, [] {}); },
        [&](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(content);
            auto* informative = content->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_NE(informative, nullptr);
            const QStringList lines = informative->text().split('\n');
            ASSERT_EQ(lines.size(), notice->informativeText.split('\n').size()) << "each path on its line";
            const QString shownPath = lines[1];
            EXPECT_TRUE(shownPath.startsWith(QStringLiteral("\"/home/ada/xxx"))) << shownPath.toStdString();
            EXPECT_TRUE(shownPath.endsWith(QStringLiteral("/bin/drovane\""))) << shownPath.toStdString();
            EXPECT_TRUE(shownPath.contains(QChar(0x2026))) << shownPath.toStdString();
            const QFontMetrics metrics(informative->font());
            EXPECT_LE(metrics.horizontalAdvance(shownPath), informative->contentsRect().width())
                << "the path fits on its line";
            EXPECT_EQ(lines[4], QStringLiteral("\"/usr/bin/drovane\"")) << "a path that fits stands whole";
            EXPECT_EQ(informative->accessibleName(), notice->informativeText);
            EXPECT_EQ(informative->toolTip(), notice->informativeText);
        });
}

}  // namespace
}  // namespace drovane::test
