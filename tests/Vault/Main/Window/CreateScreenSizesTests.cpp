// The create screen in the program's real window under openbox at the smallest, the default and a large size, light
// and dark: both password fields keep their height (their text, placeholder and eye wholly inside them), every part
// of the column lies in the window clear of the workspace strip, and a password typed with real keys shows its hint
// whole. Renderings at each size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "AppTest.h"
#include "DesktopInput.h"
#include "Main/MainWindowState.h"
#include "MainWindowRig.h"
#include "WindowSizes.h"
#include "UI/Buttons/IconButton.h"
#include "UI/Buttons/PillButton.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Theme/Card.h"
#include "UI/Unlock/UnlockView.h"

namespace drovane::test {
namespace {

TEST(CreateScreenSizes, EveryFieldKeepsItsHeightAtEverySize) {
    MainWindowRig rig(false);
    for (const auto& [size, dark] : everyWindowSize) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + (dark ? " dark" : ""));
        useAppearance(dark);
        auto window = rig.makeWindow();
        window->state().setDidShowWelcome(true);
        ASSERT_TRUE(showForReal(window.get(), size));
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->face(), UnlockForm::Face::create);
        QApplication::processEvents();

        for (PasswordInput* input : {screen->passwordInput(), screen->confirmInput()}) {
            SCOPED_TRACE(input->field()->placeholderText().toStdString());
            QLineEdit* field = input->field();
            EXPECT_GE(input->height(), input->sizeHint().height()) << "the field is squashed";
            EXPECT_GE(field->height(), field->sizeHint().height()) << "the field is squashed";
            EXPECT_TRUE(liesWithin(field, input, 0));
            if (input->eyeButton() && input->eyeButton()->isVisible()) {
                EXPECT_TRUE(liesWithin(input->eyeButton(), input, 0)) << "the eye is cut";
            }
            EXPECT_TRUE(liesWithin(input, window.get(), 0));
        }
        const int stripBottom =
            screen->workspaceStrip()->mapToGlobal(QPoint(0, screen->workspaceStrip()->height())).y();
        for (QWidget* part : std::initializer_list<QWidget*>{
                 screen->iconLabel(), screen->titleLabel(), screen->warningLabel(), screen->passwordCard(),
                 screen->hintLabel(), screen->mainButton(), screen->connectButton()}) {
            if (part->isHidden()) continue;
            SCOPED_TRACE(part->metaObject()->className());
            EXPECT_TRUE(liesWithin(part, window.get(), 0)) << "out of the window";
            EXPECT_GE(part->height(), std::min(part->sizeHint().height(), part->maximumHeight())) << "squashed";
            EXPECT_GT(part->mapToGlobal(QPoint()).y(), stripBottom) << "under the strip";
        }

        ASSERT_TRUE(click(screen->passwordInput()->field()));
        ASSERT_TRUE(typeText(QStringLiteral("1234567")));
        EXPECT_EQ(screen->passwordInput()->text(), QStringLiteral("1234567"));
        EXPECT_TRUE(showsAllText(screen->hintLabel()));
        const QImage picture = render(window.get(), QStringLiteral("create-screen-in-window-%1-%2")
                                                        .arg(size.width())
                                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        EXPECT_TRUE(showsSomething(picture));
        screen->passwordInput()->setText(QString());
    }
    useAppearance(false);
}

}  // namespace
}  // namespace drovane::test
