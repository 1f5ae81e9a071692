// The welcome at a start on a slow desktop, in a real window under openbox with real keys and clicks: a window the
// window manager activates only late, and a desktop slow to say whether the person turned animations off. Whatever the
// timing, once the welcome is over the keyboard is in the screen's first field, and nothing plays that the person
// turned off, while the window keeps taking input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "App/MainWindow.h"
#include "AppTest.h"
#include "DesktopInput.h"
#include "MainWindowRig.h"
#include "Platform/ReducedMotion.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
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

// Whether the person turned animations off, as the desktop answers it: here GNOME's setting in GSettings' keyfile,
// which is a named pipe that answers only when the test writes to it, as a desktop slow to answer would.
class SlowDesktop {
  public:
    explicit SlowDesktop(const std::filesystem::path& configHome)
        : keyfile_(configHome / "glib-2.0" / "settings" / "keyfile") {
        environment_.set("GSETTINGS_BACKEND", "keyfile");
        std::filesystem::create_directories(keyfile_.parent_path());
        EXPECT_EQ(mkfifo(keyfile_.c_str(), 0600), 0);
    }

    // Answers the reading that waits on the pipe, and leaves a plain file with the same text for later readings.
    // False when nobody reads the pipe (nobody asked, or gave up waiting).
    bool answer(bool animations) {
        int pipe = -1;
        // Opening for writing succeeds once a reader waits on the other end.
        waitUntil([&] { return (pipe = open(keyfile_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 30000);
        if (pipe < 0) return false;
        const std::string text = settings(animations);
        change(animations);
        const bool written = write(pipe, text.data(), text.size()) == ssize_t(text.size());
        close(pipe);
        return written;
    }

    // The person switches animations on or off later.
    void change(bool animations) {
        const std::filesystem::path next = keyfile_.string() + ".next";
        writeBytes(next, toBytes(settings(animations)));
        std::filesystem::rename(next, keyfile_);
    }

  private:
    static std::string settings(bool animations) {
        return std::string("[org/gnome/desktop/interface]\nenable-animations=") + (animations ? "true" : "false") +
               "\n";
    }

    EnvironmentGuard environment_;
    std::filesystem::path keyfile_;
};

TEST(WelcomeOnASlowDesktop, WaitsForThePersonsMotionSettingWithoutHoldingTheWindowUp) {
    MainWindowRig rig(false);  // the first start: the create screen, the welcome never shown
    SlowDesktop desktop(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString());
    auto window = rig.makeWindow();
    ASSERT_TRUE(showForReal(window.get(), MainWindow::defaultSize));
    auto* screen = window->findChild<UnlockView*>();
    ASSERT_NE(screen, nullptr);

    // The desktop has not answered: the window works meanwhile, and nothing plays yet.
    ASSERT_TRUE(waitUntil([&] { return screen->passwordInput()->field()->hasFocus(); }));
    ASSERT_TRUE(typeText(QStringLiteral("typed meanwhile")));
    EXPECT_EQ(screen->passwordInput()->text(), QStringLiteral("typed meanwhile")) << "the window took the typing";
    EXPECT_EQ(splashOf(*window), nullptr) << "a welcome played before the person's choice was known";
    EXPECT_FALSE(ReducedMotion::isKnown());
    EXPECT_TRUE(ReducedMotion::isEnabled()) << "until the answer comes, nothing moves";

    // The answer: animations off. No welcome plays; it counts as shown.
    ASSERT_TRUE(desktop.answer(false)) << "the setting was never read";
    ASSERT_TRUE(waitUntil([&] { return didShowWelcome(rig); }, 30000));
    EXPECT_EQ(splashOf(*window), nullptr);
    EXPECT_TRUE(ReducedMotion::isEnabled());

    // The person turns animations on again: the program follows, and the welcome asked for from the settings plays.
    desktop.change(true);
    ASSERT_TRUE(waitUntil([] { return !ReducedMotion::isEnabled(); }, 30000));
    rig.session->setWelcomeRequested(true);
    EXPECT_NE(splashOf(*window), nullptr);
}

}  // namespace
}  // namespace drovane::test
