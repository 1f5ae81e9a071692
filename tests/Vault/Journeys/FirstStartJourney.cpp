// Journey: the first start. A person installs Drovane, creates a vault, adds a login with a one-time code, finds
// it again by search among others, copies its password (which another program pastes, until the clipboard is
// cleared after the delay), locks with the shortcut and unlocks with the master password.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

const LoginToAdd& mail = mailLogin;
const LoginToAdd& bank = bankLogin;

// The one-time codes of `key` for the current time step and its neighbours, as oathtool computes them.
QStringList oneTimeCodes(const QString& key) {
    const ProgramResult codes =
        runProgram({"oathtool", "--totp", "--base32", "--window", "1", "--now", "now - 30 seconds", key.toStdString()});
    return QString::fromStdString(codes.output).split('\n', Qt::SkipEmptyParts);
}

TEST(FirstStartJourney, CreateAddFindCopyLockUnlock) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_FALSE(drovane.program().empty());
    // What the Vault settings page's "Licenses" opens came with the program.
    EXPECT_TRUE(std::filesystem::is_regular_file(installFolderIn(dir / "ada") / "share" / "drovane" /
                                                 "THIRD_PARTY_NOTICES.md"));
    // The person chose a short clipboard delay earlier, so that the journey need not wait long for it.
    constexpr int clearSeconds = 10;
    drovane.preset("clipboardSeconds", clearSeconds);
    ASSERT_TRUE(drovane.start());

    ASSERT_TRUE(createVault(drovane, masterPassword));
    milestone("first-start-unlocked");
    ASSERT_TRUE(addLogin(drovane, mail));
    ASSERT_TRUE(addLogin(drovane, bank));
    milestone("first-start-two-logins");

    // The newest item is open; the search finds the other, whose password is then the one copied.
    ASSERT_TRUE(searchAndOpenFirst(drovane, "mail"));
    milestone("first-start-search");
    ASSERT_TRUE(copyFromItemPage(drovane, ItemPageRow::password));
    ASSERT_TRUE(waitUntil([] { return clipboardText() == mail.password; }, 20000))
        << "the clipboard holds \"" << clipboardText().toStdString() << "\"";
    // Cleared after the delay (with room for a loaded computer), and not long before it.
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    EXPECT_TRUE(waitUntil([] { return clipboardText().isEmpty(); }, (clearSeconds + 30) * 1000));
    EXPECT_GE(sinceCopy.elapsed(), (clearSeconds - 3) * 1000);

    // The one-time code copied is the one the authenticator key gives now.
    ASSERT_TRUE(copyFromItemPage(drovane, ItemPageRow::oneTimeCode));
    QString code;
    EXPECT_TRUE(waitUntil([&] { return !(code = clipboardText()).isEmpty(); }, 20000));
    EXPECT_TRUE(oneTimeCodes(mail.authenticatorKey).contains(code))
        << code.toStdString() << " is none of " << oneTimeCodes(mail.authenticatorKey).join(' ').toStdString();

    ASSERT_TRUE(lockWithShortcut(drovane));
    milestone("first-start-locked");
    ASSERT_TRUE(unlock(drovane, masterPassword));
    milestone("first-start-unlocked-again");
    ASSERT_TRUE(quit(drovane));
}

}  // namespace
}  // namespace drovane::test
