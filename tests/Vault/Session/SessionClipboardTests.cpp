// The session's copies on a real X server's clipboard, as another program (xclip) sees them.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "Platform/SystemClipboard.h"
#include "SessionRig.h"
#include "Support/VaultFixtures.h"
#include "Xclip.h"

using namespace drovane;

TEST(SessionClipboard, ACopiedPasswordIsPastedWithTheConcealedMarkersAndClearedAfterTheDelay) {
    test::SessionRig rig;
    SystemClipboard system;
    // Uses the real system clipboard, so xclip, a separate process, can read what the session
    // copied.
    rig.clipboardAccess = &system;
    VaultSession& session = rig.startUnlocked();
    rig.settings.setClipboardSeconds(12);
    const UUID id = session.store()->save(test::loginOverview("Mail"), test::loginDetails("pässwörd ✓ 42")).id();

    session.copyField("password", id);
    EXPECT_EQ(test::pastedText(), QStringLiteral("pässwörd ✓ 42"));
    const QStringList targets = test::clipboardTargets();
    EXPECT_TRUE(targets.contains("x-kde-passwordManagerHint")) << targets.join(' ').toStdString();
    EXPECT_TRUE(targets.contains("org.nspasteboard.ConcealedType")) << targets.join(' ').toStdString();
    // Reads the password-manager hint target's own content, separate from the copied text.
    EXPECT_EQ(test::xclip({"-t", "x-kde-passwordManagerHint", "-o"}).output, "secret");

    // The clipboard delay is 12 seconds, so the text is still there at 11.9 and gone at 12. After
    // that the program also no longer owns the clipboard.
    rig.time.advance(11.9);
    EXPECT_EQ(test::pastedText(), QStringLiteral("pässwörd ✓ 42"));
    rig.time.advance(0.1);
    EXPECT_EQ(test::pastedText(), QString());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());
    EXPECT_FALSE(session.lastError());
}
