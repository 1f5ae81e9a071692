// Journeys: pastes from programs that took the clipboard and answer late, or not at all.
//
// The person copies something in a program that then hangs, and presses Ctrl+V in Drovane: in the lock screen's
// password field, then in a new login's Title. The paste waits for its text in the background: the window goes on
// answering meanwhile (the password typed over the waiting paste unlocks the vault, Escape closes the sheet at once),
// and Ctrl+Q, pressed while a paste waits, ends the program within a second.
//
// Another person fills in a new login from programs that answer slowly. The Title comes from one that offers its
// text after 5,000 other types. In the Password field they press Ctrl+V and, the owner still silent, type the
// password at once; then Ctrl+V again and click into the Title: each paste is called off, and the login is saved
// with the password as typed, not with the owner's late "LATE" after it. In a second new login, Ctrl+V then Escape
// closes the sheet. After each, the program has given back the paste's X connection (the owner sees the window that
// asked it go) and its thread before the owner answers.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <chrono>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "HeldClipboard.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Platform/X11SelectionReader.h"
#include "Support/TempDir.h"
#include "ThreadNames.h"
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

// A point in the New Login sheet's Title field, in the sheet's own coordinates: below its header, right of the
// labels.
constexpr int titleFieldX = 300;
constexpr int titleFieldY = 87;

TEST(PasteJourney, APasteThePersonMovedOnFromNeverLandsAndTextIsFoundAmongThousandsOfTypes) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "grace"), dir / "grace");
    ASSERT_FALSE(drovane.program().empty());
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(createVault(drovane, masterPassword));
    // Whether the paste the owner was asked for has given back its X connection and its thread, the connection well
    // before the owner's silence would have ended it after `movedOn`.
    const auto givenBack = [&](const HeldClipboard& owner, std::chrono::steady_clock::time_point movedOn) {
        return waitUntil(
                   [&] {
                       return owner.requestorsOpen() == 0 && threadsNamed("clipboard text", drovane.processID()) == 0;
                   },
                   60000) &&
               owner.requestorGone() - movedOn < X11SelectionReader::ownerPatience / 2;
    };
    const auto asked = [](const HeldClipboard& owner) {
        return waitUntil([&] { return owner.requests() > 0; }, 60000);
    };

    ASSERT_TRUE(openNewLogin(drovane));
    const QString sheet = activeWindow();
    {
        HeldClipboard owner("UTF8_STRING", QByteArray("Harbour Mail"), HeldClipboard::Holding::everything,
                            {.typesBefore = 5000});
        ASSERT_TRUE(owner.owns());
        owner.answer();
        const QImage before = picture(sheet);
        ASSERT_TRUE(press({"ctrl+v"}));
        ASSERT_TRUE(changedThenSteady(sheet, before.rect(), {before})) << drovane.log().toStdString();
    }
    milestone("paste-title-after-5000-types");

    // From Title through Category to Username, then on through Websites and Tags to Password.
    ASSERT_TRUE(press({"Tab", "Tab"}));
    ASSERT_TRUE(type("grace@example.com"));
    ASSERT_TRUE(press({"Tab", "Tab", "Tab"}));
    {
        // The owner answers once the typing shows: a paste still waiting would put its text after it.
        HeldClipboard owner("UTF8_STRING", QByteArray("LATE"));
        ASSERT_TRUE(press({"ctrl+v"}));
        ASSERT_TRUE(asked(owner));
        const QImage before = picture(sheet);
        const auto movedOn = std::chrono::steady_clock::now();
        ASSERT_TRUE(type("typed"));
        ASSERT_TRUE(changedThenSteady(sheet, before.rect(), {before}));
        owner.answer();
        EXPECT_TRUE(givenBack(owner, movedOn)) << owner.requestorsOpen() << " X connections left";
    }
    {
        HeldClipboard owner("UTF8_STRING", QByteArray("LATE"));
        ASSERT_TRUE(press({"ctrl+v"}));
        ASSERT_TRUE(asked(owner));
        const auto movedOn = std::chrono::steady_clock::now();
        ASSERT_TRUE(click(sheet, titleFieldX, titleFieldY));
        EXPECT_TRUE(givenBack(owner, movedOn)) << owner.requestorsOpen() << " X connections left";
        owner.answer();
    }
    milestone("paste-called-off-by-typing-and-a-click");
    ASSERT_TRUE(press({"Return"}));
    ASSERT_TRUE(waitUntil([] { return windowName(activeWindow()) != "New Login"; }, 60000));
    ASSERT_TRUE(hasPassword(drovane, "Harbour Mail", "typed"));

    ASSERT_TRUE(openNewLogin(drovane));
    {
        HeldClipboard owner("UTF8_STRING", QByteArray("LATE"));
        ASSERT_TRUE(press({"ctrl+v"}));
        ASSERT_TRUE(asked(owner));
        const auto movedOn = std::chrono::steady_clock::now();
        ASSERT_TRUE(press({"Escape"}));
        EXPECT_TRUE(waitUntil([] { return windowName(activeWindow()) != "New Login"; }, 60000));
        EXPECT_TRUE(givenBack(owner, movedOn)) << owner.requestorsOpen() << " X connections left";
        owner.answer();
    }
    ASSERT_TRUE(quit(drovane));
}

}  // namespace
}  // namespace drovane::test
