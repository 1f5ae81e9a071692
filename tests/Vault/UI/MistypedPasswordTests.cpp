// A mistyped master password, as a person meets it in real windows under openbox with real keys and clicks: on the
// lock screen (at the smallest, the default and a maximised window, light and dark) and in quick access's locked
// view, the wrong password stays in its field selected, so that typing the right one replaces it rather than adding
// to it; the eye still shows what was typed, and keeps it selected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "../QuickAccess/QuickAccessDoubles.h"
#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Main/MainWorkspace.h"
#include "UI/QuickAccess/ElidedLabel.h"
#include "UI/QuickAccess/QuickAccessLockedFace.h"
#include "UI/QuickAccess/QuickAccessPanel.h"
#include "UI/QuickAccess/QuickAccessSearchFace.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/UnlockStatus.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

// This is any text other than the rig's master password, so the session rejects it.
const QString wrongPassword = QStringLiteral("wrong one");
// The rig's own master password. It unlocks only if typing it replaced the selected wrong one
// rather than adding to it.
const QString rightPassword = QString::fromStdString(SessionRig::masterPassword);

// One lock-screen run: the window size, the appearance and the way the password is submitted.
struct LockScreenCase {
    QSize size;  // empty: maximised
    bool dark;
    bool byButton;  // Unlock clicked rather than Return pressed
};

// Builds the trace label. For example, {defaultSize, true, false} gives "<width>x<height> dark,
// Return pressed".
std::string describe(const LockScreenCase& c) {
    const std::string size = c.size.isEmpty() ? std::string("maximised")
                                              : std::to_string(c.size.width()) + "x" + std::to_string(c.size.height());
    return size + (c.dark ? " dark" : " light") + (c.byButton ? ", Unlock clicked" : ", Return pressed");
}

TEST(MistypedPassword, OnTheLockScreenItStaysSelectedAndTheRightOneReplacesIt) {
    // Each of the two fixed sizes is run with both appearances and both ways of submitting. The
    // maximised run uses Return in light.
    const LockScreenCase cases[] = {{MainWindow::minimumSize, false, false},
                                    {MainWindow::minimumSize, true, true},
                                    {MainWindow::defaultSize, false, true},
                                    {MainWindow::defaultSize, true, false},
                                    {QSize(), false, false}};
    for (const LockScreenCase& c : cases) {
        SCOPED_TRACE(describe(c));
        useAppearance(c.dark);
        MainWindowRig rig;  // a locked vault
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        // A maximised case is first shown at the default size and then maximised. A width over
        // 1200 shows that the window manager really grew it.
        ASSERT_TRUE(showForReal(window.get(), c.size.isEmpty() ? MainWindow::defaultSize : c.size));
        if (c.size.isEmpty()) {
            ASSERT_TRUE(maximiseForReal(window.get()));
            ASSERT_GT(window->width(), 1200);
        }
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_TRUE(screen);
        QLineEdit* field = screen->passwordInput()->field();
        // typeText sends real keys to whatever holds focus, so the field must have it before
        // typing starts.
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

        ASSERT_TRUE(typeText(wrongPassword));
        if (c.byButton)
            ASSERT_TRUE(click(screen->mainButton()));
        else
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        // Each poll pumps the rig so the session's check can finish. The wait ends only when the
        // session is idle and has left an error.
        ASSERT_TRUE(waitUntil([&] {
            rig.pump(0);
            return !rig.session->busy() && rig.session->lastError().has_value();
        }));
        EXPECT_EQ(*rig.session->lastError(), "Wrong password or corrupted data.");
        EXPECT_EQ(field->text(), wrongPassword) << "what was typed stays";
        EXPECT_EQ(field->selectedText(), wrongPassword) << "selected, so typing replaces it";
        EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); })) << "the keyboard is in the field";
        EXPECT_TRUE(screen->status()->errorLabel()->isVisible()) << "the error is told";

        // The eye shows what was typed, still selected.
        ASSERT_TRUE(click(screen->passwordInput()->eyeButton()));
        ASSERT_TRUE(waitUntil([&] { return field->echoMode() == QLineEdit::Normal; }));
        EXPECT_EQ(field->displayText(), wrongPassword);
        EXPECT_EQ(field->selectedText(), wrongPassword);
        EXPECT_TRUE(field->hasFocus());
        // Only the fixed sizes are rendered, because a maximised window's size depends on the
        // screen.
        if (!c.size.isEmpty()) {
            render(window.get(), QStringLiteral("lock-screen-wrong-password-%1x%2-%3")
                                     .arg(c.size.width())
                                     .arg(c.size.height())
                                     .arg(c.dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        // The password is hidden again so that the replacement below is tried in password mode.
        ASSERT_TRUE(click(screen->passwordInput()->eyeButton()));
        ASSERT_TRUE(waitUntil([&] { return field->echoMode() == QLineEdit::Password; }));

        // The right password replaces the wrong one and unlocks.
        ASSERT_TRUE(typeText(rightPassword));
        // If the selection had been lost, the field would hold the wrong password followed by the
        // right one.
        EXPECT_EQ(field->text(), rightPassword);
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        // Unlocking is seen as a MainWorkspace appearing. On a timeout, the session's last error
        // is printed.
        EXPECT_TRUE(waitUntil([&] {
            rig.pump(0);
            return window->findChild<MainWorkspace*>() != nullptr;
        })) << "still locked: "
            << rig.session->lastError().value_or(QString()).toStdString();
    }
    // Resets to light so that tests run afterwards do not inherit the dark appearance.
    useAppearance(false);
}

// Keys typed while the session checks the password (or creates the vault), the check held open as on a slow machine:
// the fields take none of them and look so, and after a failed unlock the field holds exactly what was tried,
// selected, so that typing replaces it.
TEST(MistypedPassword, WhatIsTypedWhileItIsCheckedJoinsNothing) {
    const struct {
        const char* what;
        bool create;
        bool dark;
    } cases[] = {
        {"lock screen, light", false, false}, {"lock screen, dark", false, true}, {"create screen", true, false}};
    const QString tried = QStringLiteral("wrong two");
    const QString password = QStringLiteral("a long passphrase");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useAppearance(c.dark);
        // The rig's flag follows the case: true for the lock-screen runs and false for the
        // create-screen run.
        MainWindowRig rig(!c.create);
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_TRUE(screen);
        PasswordInput* first = screen->passwordInput();
        ASSERT_TRUE(waitUntil([&] { return first->field()->hasFocus(); }));
        // Recorded before submitting, so that the colour can be checked to return once the check
        // ends.
        const QColor ordinaryText = first->field()->palette().color(QPalette::Text);

        if (c.create) {
            ASSERT_TRUE(typeText(password));
            ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
            ASSERT_TRUE(waitUntil([&] { return screen->confirmInput()->field()->hasFocus(); }));
            ASSERT_TRUE(typeText(password));
        } else {
            ASSERT_TRUE(typeText(tried));
        }
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        ASSERT_TRUE(rig.session->busy()) << "the check waits for the test";
        // On the create screen, the confirm field held focus when Return was pressed.
        QLineEdit* focused = c.create ? screen->confirmInput()->field() : first->field();
        // The stray letters, the BackSpace and a second Return all reach a field that is busy.
        // None of them may change its text or submit again.
        ASSERT_TRUE(typeText(QStringLiteral("ZZZ")));
        ASSERT_TRUE(pressKeys({QStringLiteral("BackSpace"), QStringLiteral("Return")}));
        EXPECT_EQ(first->text(), c.create ? password : tried) << "nothing joined what is being checked";
        if (c.create) {
            EXPECT_EQ(screen->confirmInput()->text(), password);
        }
        EXPECT_TRUE(focused->hasFocus()) << "the keyboard stays in the field";
        // confirmInput() is dereferenced in every case, so the lock screen must also hold one.
        // Both fields are expected to be read-only and faded.
        for (PasswordInput* input : {first, screen->confirmInput()}) {
            EXPECT_TRUE(input->field()->isReadOnly());
            EXPECT_EQ(input->field()->palette().color(QPalette::Text), Theme::tertiary()) << "faded while checked";
        }
        if (!c.create) render(window.get(), QStringLiteral("lock-screen-checking-%1").arg(c.dark ? "dark" : "light"));

        // Pumping releases the held check. On the lock screen it then fails, because `tried` is
        // not the master password.
        ASSERT_TRUE(waitUntil([&] {
            rig.pump(0);
            return !rig.session->busy();
        }));
        EXPECT_FALSE(first->field()->isReadOnly());
        EXPECT_EQ(first->field()->palette().color(QPalette::Text), ordinaryText);
        // Creating succeeds, so there is no error or selection to look at and the next case
        // starts.
        if (c.create) {
            EXPECT_TRUE(waitUntil([&] { return window->findChild<MainWorkspace*>() != nullptr; })) << "created";
            continue;
        }
        EXPECT_EQ(*rig.session->lastError(), "Wrong password or corrupted data.");
        EXPECT_EQ(first->text(), tried) << "exactly what was tried";
        EXPECT_EQ(first->field()->selectedText(), tried) << "selected, so typing replaces it";
        ASSERT_TRUE(waitUntil([&] { return first->field()->hasFocus(); }));
        // "next" replacing `tried` whole shows that the selection is still live once focus
        // returns.
        ASSERT_TRUE(typeText(QStringLiteral("next")));
        EXPECT_EQ(first->text(), QStringLiteral("next"));
    }
    useAppearance(false);
}

TEST(MistypedPassword, InQuickAccessItStaysSelectedAndTheRightOneReplacesIt) {
    SessionRig rig;
    // The quick-access rig is built on a session started with the default vault. Its locked face
    // is shown first.
    QuickAccessRig quickAccess{startedWithDefaultVault(rig)};
    QuickAccessPanel& panel = quickAccess.panel();
    QuickAccessLockedFace& locked = *panel.lockedFace();
    quickAccess.controller.show();
    // Real keystrokes go to the active window, so the panel must be visible, active and focused in
    // its field first.
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.isActiveWindow() && locked.field()->hasFocus(); }));

    ASSERT_TRUE(typeText(wrongPassword));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    // Typed while the check runs: none of it joins the password tried.
    ASSERT_TRUE(rig.session().busy());
    ASSERT_TRUE(typeText(QStringLiteral("ZZZ")));
    EXPECT_EQ(locked.field()->text(), wrongPassword);
    // Running the background work carries out the queued check. The error label turning visible
    // marks its end.
    ASSERT_TRUE(waitUntil([&] {
        rig.background.runAll();
        return locked.error()->isVisible();
    }));
    EXPECT_EQ(locked.error()->text(), "Wrong password or corrupted data.");
    EXPECT_EQ(locked.field()->text(), wrongPassword);
    EXPECT_EQ(locked.field()->selectedText(), wrongPassword) << "selected, so typing replaces it";
    EXPECT_TRUE(locked.field()->hasFocus());

    ASSERT_TRUE(typeText(rightPassword));
    EXPECT_EQ(locked.field()->text(), rightPassword);
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    // The successful unlock needs both the background work and the due timers run before the
    // search face replaces the locked one.
    EXPECT_TRUE(waitUntil([&] {
        rig.background.runAll();
        rig.time.runDue();
        return panel.searchFace()->isVisible();
    })) << "still locked: "
        << locked.error()->text().toStdString();
    // Escape is expected to hide the panel once it is unlocked.
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
}

}  // namespace
}  // namespace drovane::test
