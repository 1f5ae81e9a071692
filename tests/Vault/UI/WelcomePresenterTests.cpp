// When the welcome plays and what it does to the window beneath, on virtual time; and a few frames of it over the
// create screen for people to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "AppTest.h"
#include "Platform/ReducedMotion.h"
#include "SessionRig.h"
#include "UI/Theme/ScaledPicture.h"
#include "UI/Theme/Theme.h"
#include "UI/Unlock/UnlockView.h"
#include "UI/Welcome/WelcomePresenter.h"
#include "UI/Welcome/WelcomeSplash.h"

using namespace drovane;

namespace {

// A window whose whole content is one widget, the way the main window holds its screens.
class Welcome : public ::testing::Test {
  protected:
    // Builds a 640×480 window whose only child, a QLineEdit, fills it with no margins, so the
    // scaled picture's geometry can be compared directly with the content's. The line edit is
    // handed to the presenter as the content to scale, and the reduced-motion lookup is pointed at
    // the fixture's flag.
    void SetUp() override {
        window.resize(640, 480);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        content = new QLineEdit(&window);
        layout->addWidget(content);
        presenter.setScaledContent(content);
        // The lambda captures `this` and reads `reducedMotion` on every lookup, so a test can set
        // the flag any time before `start`. TearDown has to clear it before the fixture is gone.
        ReducedMotion::setLookup([this] { return reducedMotion; });
    }
    // An empty lookup leaves no callable pointing into this destroyed fixture for the next test to
    // reach.
    void TearDown() override { ReducedMotion::setLookup({}); }

    // The default of false makes an unset key read as "not shown yet", the state of a fresh rig.
    bool didShowWelcome() const { return rig.settings.boolean(WelcomePresenter::didShowWelcomeKey, false); }
    // With no scaled picture in place, the content is drawn unscaled, so 1 stands for "no
    // scaling". This matches `uiScale()` after the welcome ends.
    double contentScale() const {
        ScaledPicture* picture = presenter.scaledPicture();
        return picture ? picture->scale() : 1;
    }

    // Declaration order matters here: `rig` and `window` come before `presenter`, whose
    // initialiser uses `&window`, `rig.settings` and `rig.time`. Members are destroyed in reverse
    // order, so the presenter goes first.
    test::SessionRig rig;
    bool reducedMotion = false;
    QWidget window;
    QLineEdit* content = nullptr;
    WelcomePresenter presenter{&window, rig.settings, rig.time};
};

}  // namespace

TEST_F(Welcome, PlaysOverTheWholeWindowAndScalesTheContentBack) {
    window.show();
    // The window must be exposed before `start`, so that the splash and picture geometries
    // compared below are those of a laid-out, shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
    presenter.start();
    WelcomeSplash* splash = presenter.splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->geometry(), window.rect());
    // QWidget keeps `children()` in stacking order, so the last child is the topmost.
    EXPECT_EQ(window.children().back(), splash) << "on top of the content";
    ScaledPicture* picture = presenter.scaledPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(window.children().at(window.children().size() - 2), picture) << "between the content and the splash";
    EXPECT_EQ(picture->geometry(), content->geometry());
    // 0.9 is the curve's value at elapsed 0, as TheContentScaleCurve checks.
    EXPECT_DOUBLE_EQ(presenter.uiScale(), 0.9);
    EXPECT_DOUBLE_EQ(contentScale(), 0.9);

    presenter.start();
    EXPECT_EQ(presenter.splash(), splash) << "a start while one plays is ignored";

    window.resize(800, 500);
    EXPECT_EQ(splash->geometry(), window.rect());
    EXPECT_EQ(picture->geometry(), content->geometry()) << "the picture follows the content";

    // At 1.7 s the curve is still flat at 0.9. Frames drawn so far therefore all give the same
    // scale.
    rig.time.advance(1.7);
    EXPECT_DOUBLE_EQ(presenter.uiScale(), 0.9);
    // The total is now 2.5 s. The scale only changes when a frame is drawn, so it reflects a frame
    // at most one `frameInterval` before 2.5 s. Because the curve rises, it lies between
    // `contentScale(2.5 - frameInterval)` and `contentScale(2.5)`.
    rig.time.advance(0.8);
    // As of the last frame, at most a frame ago.
    EXPECT_LE(presenter.uiScale(), WelcomePresenter::contentScale(2.5));
    EXPECT_GE(presenter.uiScale(), WelcomePresenter::contentScale(2.5 - WelcomeSplash::frameInterval));
    EXPECT_NEAR(contentScale(), presenter.uiScale(), 1e-9);
    EXPECT_FALSE(didShowWelcome());

    // The total is now 3.5 s, where the splash finishes (see TapsAt1_12AndEndsOnceAt3_5). Only
    // then is the shown flag set, and the scale reset to 1.
    rig.time.advance(1.0);
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_DOUBLE_EQ(presenter.uiScale(), 1);
    EXPECT_EQ(presenter.scaledPicture(), nullptr);
    EXPECT_TRUE(didShowWelcome());
    // The splash is removed with a deferred delete. Without flushing DeferredDelete events,
    // `findChildren` would still find it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<WelcomeSplash*>().isEmpty());

    presenter.finish();
    EXPECT_DOUBLE_EQ(presenter.uiScale(), 1) << "ending twice is harmless";
}

TEST_F(Welcome, TheContentScaleCurve) {
    // The scale holds at 0.9 until 1.7 s, then eases up to 1 by 3.3 s. For example, 2.5 s is (2.5
    // − 1.7) / 1.6 = 0.5 of the rise, so the expected value is 0.9 + 0.1 × easeOut(0.5).
    const struct {
        double elapsed, scale;
    } samples[] = {{0, 0.9}, {1.7, 0.9}, {2.5, 0.9 + 0.1 * Theme::easeOut().valueForProgress(0.5)}, {3.3, 1}, {5, 1}};
    for (const auto& sample : samples)
        EXPECT_NEAR(WelcomePresenter::contentScale(sample.elapsed), sample.scale, 1e-6) << sample.elapsed;
}

TEST_F(Welcome, ReducedMotionPlaysNothingButCountsAsShown) {
    // The flag is set before `start`, because the lookup is consulted when the welcome would
    // begin.
    reducedMotion = true;
    presenter.start();
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_DOUBLE_EQ(presenter.uiScale(), 1);
    EXPECT_EQ(presenter.scaledPicture(), nullptr);
    EXPECT_TRUE(didShowWelcome());
}

TEST_F(Welcome, SkippingGivesTheFocusBackAndEndsTheWelcome) {
    window.show();
    window.activateWindow();
    // Focus only moves inside an active window, so the test waits for real activation before
    // giving the line edit focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    content->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return content->hasFocus(); }));
    presenter.start();
    // The splash has to take focus so that keys such as Escape reach it rather than the line edit
    // beneath.
    ASSERT_TRUE(test::waitUntil([&] { return presenter.splash()->hasFocus(); })) << "typing goes to the splash";
    QTest::keyClick(presenter.splash(), Qt::Key_Escape);
    EXPECT_FALSE(presenter.isShowing());
    // Focus returns to the widget that held it when the welcome began.
    EXPECT_TRUE(content->hasFocus());
    EXPECT_TRUE(didShowWelcome());
}

// As at the first start: the welcome begins while the window is shown but not yet active.
TEST_F(Welcome, SkippingAWelcomeBegunBeforeTheWindowWasActiveGivesTheFieldTheKeyboard) {
    // Focus is set while the window is still hidden, and activation happens only after `start`.
    // Even so, skipping has to hand the keyboard to the field.
    content->setFocus();
    window.show();
    presenter.start();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, drovane::test::waitBoundMilliseconds));
    ASSERT_TRUE(test::waitUntil([&] { return presenter.splash()->hasFocus(); }));
    QTest::keyClick(presenter.splash(), Qt::Key_Escape);
    EXPECT_TRUE(content->hasFocus());
}

TEST_F(Welcome, FirstRunOnAnEmptyWorkspaceAndRequestsStartIt) {
    // Only a first run with no vault and no earlier showing starts the welcome on `follow`. Every
    // case then checks that an explicit request plays it regardless.
    const struct {
        const char* name;
        bool withVault, shownBefore, starts;
    } cases[] = {
        {"first run, no vault", false, false, true},
        {"no vault, shown before", false, true, false},
        {"a vault", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig and host widget, so settings and vaults from one case cannot
        // leak into the next.
        test::SessionRig other;
        if (c.withVault) other.makeVault(other.defaultVault());
        if (c.shownBefore) other.settings.set(WelcomePresenter::didShowWelcomeKey, true);
        VaultSession& session = other.start();
        QWidget host;
        WelcomePresenter welcome(&host, other.settings, other.time);
        welcome.follow(session);
        EXPECT_EQ(welcome.isShowing(), c.starts);

        // Asked for from the settings: the request is lowered and a welcome plays (again).
        welcome.finish();
        session.setWelcomeRequested(true);
        // The presenter consumes the request, setting it back to false, so that the same request
        // does not replay the welcome.
        EXPECT_FALSE(session.welcomeRequested());
        EXPECT_TRUE(welcome.isShowing());
    }
}

TEST(WelcomeRenderings, FramesOverTheCreateScreen) {
    for (bool dark : {false, true}) {
        // The appearance is process-wide, so it is reset to light at the end of the test.
        test::useAppearance(dark);
        test::SessionRig rig;
        VaultSession& session = rig.start();
        QWidget window;
        window.resize(900, 640);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new UnlockView(session);
        layout->addWidget(screen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, drovane::test::waitBoundMilliseconds));
        WelcomePresenter welcome(&window, rig.settings, rig.time);
        welcome.setScaledContent(screen);
        welcome.start();
        double at = 0;
        // The sample times are absolute. Each step advances by the difference from the previous
        // time `at`, so 0.4 then 1.15 advances by 0.4 and then 0.75.
        for (double time : {0.4, 1.15, 1.3, 1.9, 2.3, 2.9}) {
            rig.time.advance(time - at);
            at = time;
            // The time is written with two decimals, so 1.15 in dark mode gives
            // "welcome-splash-1.15s-dark".
            const QString name = QStringLiteral("welcome-splash-%1s-%2")
                                     .arg(time, 0, 'f', 2)
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            const QImage picture = test::render(&window, name);
            EXPECT_TRUE(test::showsSomething(picture)) << name.toStdString();
        }
    }
    // Restores the default light appearance so later tests do not inherit the dark one.
    test::useAppearance(false);
}
