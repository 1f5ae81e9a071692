// The Security page over a real session, with Touch ID on a software key store: what each section offers in each
// state, Touch ID turned on through the password dialog and off again, the password change typed into the page,
// and the auto-lock sources this desktop lacks; pictures of the page in light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "AppTest.h"
#include "Platform/DesktopIdleTime.h"
#include "Session/IdleTimeSource.h"
#include "Session/SessionEvents.h"
#include "SessionRig.h"
#include "Settings/PasswordChangeForm.h"
#include "Store/VaultStore.h"
#include "Support/EnvironmentGuard.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Settings/SecuritySettings.h"
#include "UI/Settings/SettingsSection.h"

namespace drovane::test {
namespace {

using State = VaultSession::State;

// The visible texts of a section's rows, in order.
QStringList visibleTexts(const SettingsSection* section) {
    QStringList texts;
    for (const QLabel* label : section->findChildren<QLabel*>()) {
        if (label != section->titleLabel() && label->isVisibleTo(section->window()) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

class IdleTimeMissing : public IdleTimeSource {
  public:
    std::optional<double> idleSeconds() override { return std::nullopt; }
    QString unavailableReason() const override { return "Locking when idle needs an X11 session."; }
};

class SessionEventsWorking : public SessionEvents {
  public:
    QString unavailableReason() const override { return {}; }
};

class SecurityPage : public ::testing::Test {
  protected:
    SecuritySettings& show() {
        page = std::make_unique<SecuritySettings>(rig.session());
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get(), drovane::test::waitBoundMilliseconds));
        return *page;
    }
    void enableTouchID() {
        rig.session().enableTouchID(QString::fromStdString(SessionRig::masterPassword));
        rig.background.runAll();
        ASSERT_TRUE(rig.session().touchIDEnabled());
    }

    // A locked vault on a desktop that reports no idle time; sleep and screen lock are reported.
    void startWithoutIdleTime() {
        rig.makeVault(rig.defaultVault());
        rig.start([this](VaultSession::Services& services) {
            services.idleTime = &idle;
            services.sessionEvents = &events;
        });
    }

    IdleTimeMissing idle;
    SessionEventsWorking events;
    SessionRig rig;
    std::unique_ptr<SecuritySettings> page;
};

// Unlocked with Touch ID off, the Touch ID section shows its state and the note about enrolled
// fingerprints, and the password form starts with its length hint and a disabled Change button.
TEST_F(SecurityPage, WhatEachSectionOffersFollowsTheSession) {
    rig.startUnlocked();
    SecuritySettings& security = show();
    EXPECT_EQ(visibleTexts(security.touchIDSection()),
              (QStringList{"Off",
                           "Bound to the fingerprints enrolled now. Changing fingerprints turns it off until you "
                           "enable it again."}));
    EXPECT_TRUE(security.turnOnButton()->isVisible());
    EXPECT_TRUE(security.oldPasswordInput()->isVisible());
    EXPECT_EQ(security.hintLabel()->text(), "At least 8 characters");
    EXPECT_FALSE(security.changeButton()->isEnabled());
    EXPECT_EQ(security.autoLockSection(), nullptr) << "the rig's session has no auto-lock sources to miss";

    // Locked with Touch ID off: both sections ask for the unlock.
    rig.session().lock();
    // Locking hides the old-password field, and each section is left with the single unlock
    // request.
    EXPECT_EQ(visibleTexts(security.touchIDSection()), QStringList{"Unlock the vault to change this."});
    EXPECT_EQ(visibleTexts(security.passwordSection()), QStringList{"Unlock the vault to change this."});
    EXPECT_FALSE(security.oldPasswordInput()->isVisible());

    // Locked with Touch ID on: it can still be turned off.
    rig.unlock();
    enableTouchID();
    rig.session().lock();
    EXPECT_EQ(visibleTexts(security.touchIDSection()), QStringList{"Enabled"});
    ASSERT_TRUE(security.turnOffButton()->isVisible());
    // Turning off works while locked: the session flag clears and the slot file disappears from
    // the vault folder, after which the section falls back to the locked-and-off text.
    QTest::mouseClick(security.turnOffButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.session().touchIDEnabled());
    EXPECT_FALSE(std::filesystem::exists(rig.defaultVault() / VaultStore::touchIDSlotFileName));
    EXPECT_EQ(visibleTexts(security.touchIDSection()), QStringList{"Unlock the vault to change this."});
}

// Linux computers have no Touch ID: the page names no unlock that cannot exist, locked or not, and starts with the
// master password.
TEST_F(SecurityPage, WithoutTheHardwareThePageHasNoTouchIDSection) {
    rig.hardware.setAvailable(false);
    rig.startUnlocked();
    SecuritySettings& security = show();
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        if (locked) rig.session().lock();
        EXPECT_FALSE(security.touchIDSection()->isVisible());
        EXPECT_FALSE(security.turnOnButton()->isVisible());
        EXPECT_FALSE(security.turnOffButton()->isVisible());
        for (const QLabel* label : security.findChildren<QLabel*>()) {
            if (label->isVisible()) {
                EXPECT_FALSE(label->text().contains("Touch ID")) << label->text().toStdString();
            }
        }
        const SettingsSection* first = nullptr;
        for (SettingsSection* section : security.findChildren<SettingsSection*>())
            if (section->isVisible() && (!first || section->y() < first->y())) first = section;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, security.passwordSection());
    }
}

TEST_F(SecurityPage, TurnOnAsksForThePasswordAndCancelForgetsIt) {
    rig.startUnlocked();
    SecuritySettings& security = show();
    QTest::mouseClick(security.turnOnButton(), Qt::LeftButton);
    QInputDialog* dialog = security.touchIDDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Confirm your master password");
    EXPECT_EQ(dialog->labelText(), "Touch ID is an extra way to unlock. Your password keeps working.");
    EXPECT_EQ(dialog->findChild<QLineEdit*>()->placeholderText(), "Master password");
    EXPECT_EQ(dialog->findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
    dialog->setTextValue("typed but cancelled");
    dialog->reject();
    EXPECT_TRUE(waitUntil([&] { return security.touchIDDialog() == nullptr; }));
    EXPECT_EQ(rig.background.waiting(), 0u);
    EXPECT_FALSE(rig.session().touchIDEnabled());

    QTest::mouseClick(security.turnOnButton(), Qt::LeftButton);
    dialog = security.touchIDDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), "") << "the cancelled text is gone";
    dialog->setTextValue(QString::fromStdString(SessionRig::masterPassword));
    dialog->accept();
    EXPECT_TRUE(rig.session().busy());
    EXPECT_FALSE(security.turnOnButton()->isEnabled()) << "disabled while busy";
    rig.background.runAll();
    EXPECT_TRUE(rig.session().touchIDEnabled());
    EXPECT_EQ(visibleTexts(security.touchIDSection()), QStringList{"Enabled"});
}

TEST_F(SecurityPage, AWrongPasswordInTheDialogShowsTheSessionsErrorInRed) {
    rig.startUnlocked();
    SecuritySettings& security = show();
    QTest::mouseClick(security.turnOnButton(), Qt::LeftButton);
    ASSERT_NE(security.touchIDDialog(), nullptr);
    security.touchIDDialog()->setTextValue("wrong");
    security.touchIDDialog()->accept();
    rig.background.runAll();
    EXPECT_FALSE(rig.session().touchIDEnabled());
    EXPECT_TRUE(security.errorLabel()->isVisible());
    EXPECT_EQ(security.errorLabel()->text(), "Wrong password or corrupted data.");
}

TEST_F(SecurityPage, ATypedPasswordChangeEmptiesTheFieldsAndConfirms) {
    rig.startUnlocked();
    SecuritySettings& security = show();
    const QString next = "a much better passphrase";
    QTest::keyClicks(security.oldPasswordInput()->field(), QString::fromStdString(SessionRig::masterPassword));
    QTest::keyClicks(security.newPasswordInput()->field(), next);
    QTest::keyClicks(security.confirmationInput()->field(), "a much");
    EXPECT_EQ(security.hintLabel()->text(), "Passwords don't match");
    EXPECT_FALSE(security.changeButton()->isEnabled());
    QTest::keyClicks(security.confirmationInput()->field(), " better passphrase");
    EXPECT_EQ(security.hintLabel()->text(), "");
    ASSERT_TRUE(security.changeButton()->isEnabled());

    // Return in a field does nothing.
    QTest::keyClick(security.confirmationInput()->field(), Qt::Key_Return);
    EXPECT_EQ(rig.background.waiting(), 0u);

    QTest::mouseClick(security.changeButton(), Qt::LeftButton);
    EXPECT_FALSE(security.changeButton()->isEnabled()) << "disabled while busy";
    rig.background.runAll();
    for (PasswordInput* input :
         {security.oldPasswordInput(), security.newPasswordInput(), security.confirmationInput()})
        EXPECT_EQ(input->text(), "");
    EXPECT_TRUE(security.messageLabel()->isVisible());
    EXPECT_EQ(security.messageLabel()->text(), "Password changed.");
    EXPECT_FALSE(security.errorLabel()->isVisible());

    rig.session().lock();
    rig.unlock(next.toStdString());
    EXPECT_EQ(rig.session().state(), State::unlocked);
}

TEST_F(SecurityPage, NamesTheAutoLockSourcesThisDesktopLacks) {
    startWithoutIdleTime();
    SecuritySettings& security = show();
    ASSERT_NE(security.autoLockSection(), nullptr);
    EXPECT_EQ(visibleTexts(security.autoLockSection()), QStringList{"Locking when idle needs an X11 session."});
    expectEveryLabelShowsItsText(&security);
}

// Through XWayland the X server's idle time counts input to X11 applications only: beside locking when idle, the page
// says that the vault may lock while the user works elsewhere.
TEST_F(SecurityPage, OnAWaylandDesktopSaysThatIdleTimeSeesOnlyX11Input) {
    EnvironmentGuard environment;
    environment.set("XDG_SESSION_TYPE", "wayland");
    DesktopIdleTime x11Idle;
    rig.makeVault(rig.defaultVault());
    rig.start([&](VaultSession::Services& services) {
        services.idleTime = &x11Idle;
        services.sessionEvents = &events;
    });
    rig.unlock();
    SecuritySettings& security = show();
    ASSERT_NE(security.autoLockSection(), nullptr);
    EXPECT_EQ(visibleTexts(security.autoLockSection()), QStringList{DesktopIdleTime::throughXWaylandText});
    renderBothAppearances(
        "security-wayland", [&] { return new SecuritySettings(rig.session()); },
        [](QWidget* content, const QImage& picture, const QRect&, bool) {
            EXPECT_TRUE(showsSomething(picture));
            expectEveryLabelShowsItsText(content);
        });
}

TEST_F(SecurityPage, Renderings) {
    startWithoutIdleTime();
    rig.unlock();
    auto render = [&](const QString& name) {
        renderBothAppearances(
            name, [&] { return new SecuritySettings(rig.session()); },
            [](QWidget* content, const QImage& picture, const QRect&, bool) {
                EXPECT_TRUE(showsSomething(picture));
                expectEveryLabelShowsItsText(content);
            });
    };
    render("security-unlocked");
    rig.hardware.setAvailable(false);
    rig.session().setLastError("Wrong password or corrupted data.");
    render("security-no-touch-id");
    rig.session().lock();
    render("security-locked");
}

}  // namespace
}  // namespace drovane::test
