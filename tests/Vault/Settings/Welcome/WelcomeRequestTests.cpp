// "Play" raises the session's welcome request and then asks for the main window. A request raised before the window
// follows the session (no main window shown yet) is served when it does, and lowered, so that every later "Play"
// plays again; a request raised while it follows plays at once.

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "Platform/ReducedMotion.h"
#include "SessionRig.h"
#include "UI/Welcome/WelcomePresenter.h"

using namespace drovane;

namespace {

class WelcomeRequest : public ::testing::Test {
  protected:
    void SetUp() override {
        ReducedMotion::setLookup([] { return false; });
        rig.makeVault(rig.defaultVault());  // a vault: nothing plays for a first run
        session = &rig.start();
        window.resize(640, 480);
    }
    void TearDown() override { ReducedMotion::setLookup({}); }

    // The welcome that plays runs to its end.
    void playToTheEnd() {
        rig.time.advance(4);
        ASSERT_FALSE(presenter.isShowing());
    }

    test::SessionRig rig;
    VaultSession* session = nullptr;
    QWidget window;
    WelcomePresenter presenter{&window, rig.settings, rig.time};
};

}  // namespace

TEST_F(WelcomeRequest, ARequestRaisedBeforeTheWindowFollowsIsServedThenAndEveryLaterOneToo) {
    // "Play" twice before any main window: true over true.
    session->setWelcomeRequested(true);
    session->setWelcomeRequested(true);
    EXPECT_FALSE(presenter.isShowing());

    window.show();
    presenter.follow(*session);
    EXPECT_TRUE(presenter.isShowing()) << "the waiting request plays";
    EXPECT_FALSE(session->welcomeRequested()) << "and is lowered";
    playToTheEnd();

    for (int play = 0; play < 2; ++play) {
        session->setWelcomeRequested(true);
        EXPECT_TRUE(presenter.isShowing()) << "play " << play;
        EXPECT_FALSE(session->welcomeRequested());
        playToTheEnd();
    }
}

TEST_F(WelcomeRequest, WithoutARequestAWindowOverAVaultPlaysNothing) {
    window.show();
    presenter.follow(*session);
    EXPECT_FALSE(presenter.isShowing());
    EXPECT_FALSE(session->welcomeRequested());
}
