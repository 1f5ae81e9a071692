// An error names one attempt, as a person meets it in real windows under openbox: a wrong current password on the
// Security page is told on that page only (not on the main window's bar, which would cover the sidebar's foot), and
// goes when the right one changes the password or the settings window closes; a wrong password in quick access
// followed by the right one leaves the next lock screen clean.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "../../QuickAccess/QuickAccessDoubles.h"
#include "App/MainWindow.h"
#include "App/SettingsWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Main/ActionFailureBar.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/Settings/SecuritySettings.h"
#include "UI/Settings/SettingsSection.h"
#include "UI/Settings/SettingsTabButton.h"
#include "UI/Settings/SettingsView.h"
#include "UI/Unlock/UnlockStatus.h"
#include "UI/Unlock/UnlockView.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

const QString rightPassword = QString::fromStdString(SessionRig::masterPassword);
const QString wrongText = QStringLiteral("Wrong password or corrupted data.");

// The program's commands as the delegate performs the ones these tests use.
void perform(VaultSession& session, AppMenu::Action action, QWidget* window) {
    if (action == AppMenu::Action::lock) session.lock();
    if (action == AppMenu::Action::closeWindow && window) window->close();
}

class ErrorLifetimeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.unlock();
        window = std::make_unique<MainWindow>(rig.environment(), AppParts::program(),
                                              [this](AppMenu::Action a, QWidget* w) { perform(*rig.session, a, w); });
        settings = std::make_unique<SettingsWindow>(
            rig.environment(), AppParts::program(),
            [this](AppMenu::Action a, QWidget* w) { perform(*rig.session, a, w); });
    }

    // The main window at its default size, then the settings window over it on its Security page, clicked there.
    bool openSecurityPage() {
        if (!showForReal(window.get(), MainWindow::defaultSize)) return false;
        settings->show();
        if (!showForReal(settings.get(), settings->size())) return false;
        auto* view = settings->findChild<SettingsView*>();
        if (!click(view->tabButton(SettingsTab::security))) return false;
        if (!waitUntil([&] { return view->tab() == SettingsTab::security; })) return false;
        if (!resizeForReal(settings.get(), settings->size())) return false;  // the window takes the page's height
        page = static_cast<SecuritySettings*>(view->page(SettingsTab::security));
        return page->isVisible();
    }

    // Types into each field as a person does (whatever was there replaced) and clicks "Change password".
    bool changePassword(const QString& current, const QString& next) {
        for (auto [input, text] : {std::pair{page->oldPasswordInput(), current}, std::pair{page->newPasswordInput(), next},
                                   std::pair{page->confirmationInput(), next}}) {
            if (!click(input->field()) || !waitUntil([&] { return input->field()->hasFocus(); })) return false;
            if (!pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) || !typeText(text)) return false;
        }
        if (!waitUntil([&] { return page->changeButton()->isEnabled(); })) return false;
        // The page's height follows what it says; the click waits until the window is placed at it.
        if (!resizeForReal(settings.get(), settings->size()) || !click(page->changeButton())) return false;
        // The change runs on the rig's background work, so a click that reached the button leaves the session busy.
        if (!rig.session->busy()) {
            const QWidget* under = widgetUnder(screenPoint(page->changeButton()));
            ADD_FAILURE() << "the click on Change password started nothing (button enabled: "
                          << page->changeButton()->isEnabled() << ", under the pointer: "
                          << (under ? under->metaObject()->className() : "nothing") << ", error shown: "
                          << page->errorLabel()->isVisible() << ", message shown: " << page->messageLabel()->isVisible()
                          << ")";
            return false;
        }
        return waitUntil([&] {
            rig.pump(0);
            return !rig.session->busy();
        });
    }

    MainWindowRig rig;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<SettingsWindow> settings;
    SecuritySettings* page = nullptr;
};

TEST_F(ErrorLifetimeWindowTest, AWrongThenRightCurrentPasswordLeavesOnlyTheConfirmation) {
    ASSERT_TRUE(openSecurityPage());
    const QString next = QStringLiteral("a much better passphrase");

    ASSERT_TRUE(changePassword(QStringLiteral("not the password"), next));
    EXPECT_TRUE(waitUntil([&] { return page->errorLabel()->isVisible(); }));
    EXPECT_EQ(page->errorLabel()->text(), wrongText);
    EXPECT_FALSE(page->messageLabel()->isVisible());
    EXPECT_FALSE(window->failureBar()->isVisible()) << "the page says it; the main window's bar stays away";

    ASSERT_TRUE(changePassword(rightPassword, next));
    EXPECT_TRUE(waitUntil([&] { return page->messageLabel()->isVisible(); }));
    EXPECT_EQ(page->messageLabel()->text(), QStringLiteral("Password changed."));
    EXPECT_FALSE(page->errorLabel()->isVisible()) << "the failed attempt is over";
    EXPECT_FALSE(rig.session->lastError());
    EXPECT_FALSE(window->failureBar()->isVisible());
    expectEveryLabelShowsItsText(page);

    for (bool dark : {false, true}) {
        useAppearance(dark);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        render(settings.get(), QStringLiteral("security-wrong-then-right-") + appearance);
        for (QSize size : {MainWindow::minimumSize, MainWindow::defaultSize}) {
            // Brought to the front first, as a person does before resizing it: the settings window stays open.
            ASSERT_TRUE(showForReal(window.get(), size));
            rig.pump();  // the columns spring to their places for the new width on the rig's clock
            ASSERT_FALSE(window->findChild<MainWorkspace*>()->isAnimating());
            EXPECT_FALSE(window->failureBar()->isVisible());
            render(window.get(), QStringLiteral("main-window-after-password-change-%1x%2-%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(appearance));
        }
    }
    useAppearance(false);

    // The new password is the one that opens the vault.
    rig.session->lock();
    rig.rig.unlock(next.toStdString());
    EXPECT_EQ(rig.session->state(), VaultSession::State::unlocked);
}

TEST_F(ErrorLifetimeWindowTest, ClosingTheSettingsWindowTakesItsErrorAlong) {
    ASSERT_TRUE(openSecurityPage());
    ASSERT_TRUE(changePassword(QStringLiteral("not the password"), QStringLiteral("a much better passphrase")));
    ASSERT_TRUE(waitUntil([&] { return page->errorLabel()->isVisible(); }));

    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+w")}));
    ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));
    EXPECT_FALSE(rig.session->lastError());
    EXPECT_FALSE(window->failureBar()->isVisible());

    settings->show();
    ASSERT_TRUE(showForReal(settings.get(), settings->size()));
    EXPECT_FALSE(page->errorLabel()->isVisible()) << "the page opens clean";
}

// The error of a failed password change stands under "Change password", inside the Master password section, not
// under the sections below it; the password fields read from the left, as every text field of the settings does.
TEST_F(ErrorLifetimeWindowTest, AFailedChangeIsToldUnderItsButtonAndTheFieldsReadFromTheLeft) {
    ASSERT_TRUE(openSecurityPage());
    ASSERT_TRUE(changePassword(QStringLiteral("not the password"), QStringLiteral("a much better passphrase")));
    ASSERT_TRUE(waitUntil([&] { return page->errorLabel()->isVisible(); }));
    ASSERT_TRUE(resizeForReal(settings.get(), settings->size()));
    QLabel* error = page->errorLabel();
    EXPECT_EQ(error->text(), wrongText);
    EXPECT_TRUE(liesWithin(error, page->passwordSection())) << "the error stands outside the password's section";
    const int buttonBottom = page->changeButton()->mapToGlobal(QPoint(0, page->changeButton()->height())).y();
    const int errorTop = error->mapToGlobal(QPoint()).y();
    EXPECT_GE(errorTop, buttonBottom);
    EXPECT_LE(errorTop - buttonBottom, 24) << "the error stands away from the button whose action failed";
    if (page->autoLockSection() && page->autoLockSection()->isVisible()) {
        EXPECT_LT(errorTop, page->autoLockSection()->mapToGlobal(QPoint()).y());
    }
    for (QLineEdit* field : settings->findChildren<QLineEdit*>()) {
        SCOPED_TRACE(field->accessibleName().toStdString());
        EXPECT_FALSE(field->alignment() & Qt::AlignRight) << "a right-aligned field";
    }
    for (bool dark : {false, true}) {
        useAppearance(dark);
        render(settings.get(), QStringLiteral("security-failed-change-%1").arg(dark ? "dark" : "light"));
    }
    useAppearance(false);
}

TEST(QuickAccessErrorLifetime, ARightPasswordAfterAWrongOneLeavesTheNextLockScreenClean) {
    MainWindowRig rig;  // locked
    MainWindow window(rig.environment(), AppParts::program(),
                      [&](AppMenu::Action a, QWidget* w) { perform(*rig.session, a, w); });
    ASSERT_TRUE(showForReal(&window, MainWindow::defaultSize));
    ASSERT_TRUE(window.showsLockScreen());

    QuickAccessRig quickAccess{rig.rig};
    QuickAccessPanel& panel = quickAccess.panel();
    QuickAccessLockedFace* face = panel.lockedFace();
    quickAccess.controller.show();
    ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow() && face->field()->hasFocus(); }));

    ASSERT_TRUE(typeText(QStringLiteral("not the password")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    rig.pump(0);
    ASSERT_TRUE(waitUntil([&] { return face->error()->isVisible(); }));
    EXPECT_EQ(rig.session->lastError(), wrongText);

    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
    ASSERT_TRUE(typeText(rightPassword));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    rig.pump(0);
    ASSERT_TRUE(waitUntil([&] { return rig.session->state() == VaultSession::State::unlocked; }));
    quickAccess.controller.hide();
    ASSERT_TRUE(waitUntil([&] { return !panel.isVisible() && !window.showsLockScreen(); }));

    // Locked from the main window's keyboard: its lock screen says nothing before anything is typed.
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+shift+l")}));
    ASSERT_TRUE(waitUntil([&] { return window.showsLockScreen(); }));
    auto* lockScreen = qobject_cast<UnlockView*>(window.content());
    ASSERT_NE(lockScreen, nullptr);
    EXPECT_FALSE(rig.session->lastError());
    EXPECT_FALSE(lockScreen->status()->errorLabel()->isVisible())
        << lockScreen->status()->errorLabel()->text().toStdString();
}

}  // namespace
}  // namespace drovane::test
