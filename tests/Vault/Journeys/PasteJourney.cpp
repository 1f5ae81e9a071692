// Journey: pastes from a program that took the clipboard and stopped answering. The person copies something in a
// program that then hangs, and presses Ctrl+V in Drovane: in the lock screen's password field, then in a new login's
// Title. The paste waits for its text in the background: the window goes on answering meanwhile (the password typed
// over the waiting paste unlocks the vault, Escape closes the sheet at once), and Ctrl+Q, pressed while a paste
// waits, ends the program within a second.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "HeldClipboard.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

// The window's answers and the quit come within it; a window waiting for the clipboard's owner would miss it by
// seconds.
constexpr int aSecond = 1000;

TEST(PasteJourney, APasteFromAnOwnerThatNeverSendsHoldsNeitherTheWindowNorAQuit) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(createVault(drovane, masterPassword));
    // The clipboard's owner never answers, until the end of the journey.
    HeldClipboard owner("UTF8_STRING", QByteArray("never sent"));
    ASSERT_TRUE(owner.owns());
    const auto pasteWaits = [&](int asked) { return waitUntil([&] { return owner.requests() > asked; }, 60000); };

    ASSERT_TRUE(lockWithShortcut(drovane));
    ASSERT_TRUE(press({"ctrl+v"}));
    ASSERT_TRUE(pasteWaits(0)) << drovane.log().toStdString();
    ASSERT_TRUE(unlock(drovane, masterPassword));
    milestone("paste-unlocked-over-a-waiting-paste");

    ASSERT_TRUE(openNewLogin(drovane));
    int asked = owner.requests();
    ASSERT_TRUE(press({"ctrl+v"}));
    ASSERT_TRUE(pasteWaits(asked));
    QElapsedTimer sinceEscape;
    sinceEscape.start();
    ASSERT_TRUE(press({"Escape"}));
    EXPECT_TRUE(waitUntil([] { return windowName(activeWindow()) != "New Login"; }, 60000));
    EXPECT_LT(sinceEscape.elapsed(), aSecond);

    ASSERT_TRUE(openNewLogin(drovane));
    asked = owner.requests();
    ASSERT_TRUE(press({"ctrl+v"}));
    ASSERT_TRUE(pasteWaits(asked));
    const qsizetype mark = drovane.mark();
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    ASSERT_TRUE(press({"ctrl+q"}));
    // The bound only ends a program that would not quit.
    EXPECT_TRUE(drovane.waitForExit(60000)) << drovane.log().toStdString();
    EXPECT_LT(sinceQuit.elapsed(), aSecond);
    EXPECT_TRUE(drovane.said("quitting with the vault locked", mark));
}

}  // namespace
}  // namespace drovane::test
