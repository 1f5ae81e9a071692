// The welcome at a start on a slow desktop, in a real window under openbox with real keys and clicks: a window the
// window manager activates only late. Whatever the timing, once the welcome is over the keyboard is in the screen's
// first field.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/ReducedMotion.h"
#include "UI/Inputs/PasswordInput.h"
#include "UI/Unlock/UnlockView.h"
#include "UI/Welcome/WelcomePresenter.h"
#include "UI/Welcome/WelcomeSplash.h"

namespace drovane::test {
namespace {

// The splash on show (an ended one is only hidden until its deferred deletion).
WelcomeSplash* splashOf(QWidget& window) {
    for (WelcomeSplash* splash : window.findChildren<WelcomeSplash*>())
        if (splash->isVisible()) return splash;
    return nullptr;
}

bool didShowWelcome(MainWindowRig& rig) { return rig.rig.settings.boolean(WelcomePresenter::didShowWelcomeKey, false); }

enum class Ending { runsOut, escape, click };

// The welcome began before the window was active (as at the first start, when the window manager is slow to activate
// the new window); it ends before or after the window becomes active, by running out, Escape or a click. What is typed
// next lands in the screen's first field.
TEST(WelcomeOnASlowDesktop, AfterItTheKeyboardIsInTheFirstFieldWhateverTheTiming) {
    const struct {
        const char* what;
        bool withVault;  // the lock screen (the welcome asked for again), else the create screen (the first start)
        bool activeBeforeTheEnd;
        Ending ending;
    } cases[] = {
        {"create screen, runs out before the window is active", false, false, Ending::runsOut},
        {"create screen, runs out after the window became active", false, true, Ending::runsOut},
        {"create screen, Escape", false, true, Ending::escape},
        {"create screen, a click", false, true, Ending::click},
        {"lock screen, runs out before the window is active", true, false, Ending::runsOut},
        {"lock screen, Escape", true, true, Ending::escape},
    };
    ReducedMotion::setLookup([] { return false; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowRig rig(c.withVault);
        if (c.withVault) rig.session->setWelcomeRequested(true);
        auto window = rig.makeWindow();
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->resize(MainWindow::defaultSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        ASSERT_TRUE(settleInput());
        ASSERT_FALSE(window->isActiveWindow()) << "the window manager has not activated the window yet";
        ASSERT_NE(splashOf(*window), nullptr) << "the welcome plays";
        auto* screen = window->findChild<UnlockView*>();
        ASSERT_NE(screen, nullptr);

        const auto activate = [&] {
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
            return showForReal(window.get(), MainWindow::defaultSize);
        };
        if (c.activeBeforeTheEnd) {
            ASSERT_TRUE(activate());
            ASSERT_TRUE(waitUntil([&] { return splashOf(*window) && splashOf(*window)->hasFocus(); }))
                << "the splash holds the keyboard while it plays";
        }
        switch (c.ending) {
            case Ending::runsOut:
                rig.pump(4);
                break;
            case Ending::escape:
                ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
                break;
            case Ending::click:
                ASSERT_TRUE(click(window.get()));
                break;
        }
        ASSERT_TRUE(waitUntil([&] { return didShowWelcome(rig) && !splashOf(*window); })) << "the welcome ended";
        if (!c.activeBeforeTheEnd) {
            ASSERT_TRUE(activate());
        }

        const QString typed = QStringLiteral("first words");
        ASSERT_TRUE(typeText(typed));
        EXPECT_EQ(screen->passwordInput()->text(), typed) << "typed into the first field";
        EXPECT_TRUE(screen->passwordInput()->field()->hasFocus());
        EXPECT_TRUE(screen->confirmInput()->text().isEmpty());
    }
    ReducedMotion::setLookup({});
}

}  // namespace
}  // namespace drovane::test
