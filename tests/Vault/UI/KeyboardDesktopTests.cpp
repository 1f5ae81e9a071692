// The keyboard as a person uses it: real key presses through the X server (DesktopInput) in real windows under
// openbox, over a real session.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "AppTest.h"
#include "DesktopInput.h"
#include "SessionRig.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Inputs/FlagBinding.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Unlock/UnlockView.h"

using namespace drovane;
using namespace drovane::test;

namespace {

const QString passphrase = QString::fromStdString(SessionRig::masterPassword);  // has spaces

QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->accessibleName()
                 : QStringLiteral("nothing");
}

}  // namespace

TEST(CreateScreenKeys, PasswordTabPasswordReturnCreatesTheVault) {
    SessionRig rig;
    VaultSession& session = rig.start();
    ASSERT_EQ(session.state(), VaultSession::State::noVault);
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    ASSERT_TRUE(waitUntil([&] { return screen.passwordInput()->field()->hasFocus(); })) << focusName().toStdString();

    ASSERT_TRUE(typeText(passphrase));
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
    EXPECT_TRUE(screen.confirmInput()->field()->hasFocus()) << focusName().toStdString();
    ASSERT_TRUE(typeText(passphrase));
    // The spaces went into the fields, not onto an eye.
    EXPECT_FALSE(screen.revealed()->value());
    EXPECT_EQ(screen.passwordInput()->text(), passphrase);
    EXPECT_EQ(screen.confirmInput()->text(), passphrase);
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    rig.background.runAll();
    QApplication::processEvents();
    EXPECT_EQ(session.state(), VaultSession::State::unlocked);
}

TEST(CreateScreenKeys, TheEyesAreNoStopsAndCtrlHShowsWhatWasTyped) {
    SessionRig rig;
    VaultSession& session = rig.start();
    UnlockView screen(session);
    ASSERT_TRUE(showForReal(&screen, QSize(1040, 680)));
    ASSERT_TRUE(waitUntil([&] { return screen.passwordInput()->field()->hasFocus(); }));
    // Round the whole chain: no eye ever has the keyboard.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(pressKeys({QStringLiteral("Tab")}));
        EXPECT_NE(QApplication::focusWidget(), screen.passwordInput()->eyeButton());
        EXPECT_NE(QApplication::focusWidget(), screen.confirmInput()->eyeButton());
    }
    screen.passwordInput()->field()->setFocus();
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+h")}));
    EXPECT_TRUE(screen.revealed()->value());
    EXPECT_TRUE(screen.passwordInput()->field()->hasFocus());
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+h")}));
    EXPECT_FALSE(screen.revealed()->value());
}

