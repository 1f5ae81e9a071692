// Journey: two computers. A person keeps one vault on a desktop and a laptop, each with its own copy of Drovane in
// its own home: the desktop sets the sync method up in Settings, the laptop joins the vault from its lock screen. A
// login added on one appears on the other after "Sync now"; when both change the same login's password before they
// sync, neither password is lost on either computer (the later one is the password, the earlier one in its history).
// Once through Apache's WebDAV, once through a bare git repository that Apache serves over https.

#include <gtest/gtest.h>

#include "Desktop.h"
#include "DrovaneCopy.h"
#include "DrovaneSteps.h"
#include "InstalledDrovane.h"
#include "JourneyLogins.h"
#include "Support/ApacheWebDAV.h"
#include "Support/TempDir.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

void keepOneVaultOnTwoComputers(const fs::path& program, const fs::path& dir, const SyncMethod& method,
                                const QString& name) {
    DrovaneCopy desk(program, dir / "desk");
    DrovaneCopy laptop(program, dir / "laptop");

    ASSERT_TRUE(desk.start());
    ASSERT_TRUE(createVault(desk, masterPassword));
    ASSERT_TRUE(addLogin(desk, mailLogin));
    ASSERT_TRUE(setUpSync(desk, method));
    milestone(name + "-desk-set-up");

    ASSERT_TRUE(laptop.start());
    ASSERT_TRUE(connectExistingVault(laptop, method, masterPassword));
    ASSERT_TRUE(hasPassword(laptop, "mail", mailLogin.password));
    milestone(name + "-laptop-joined");

    // A login added on the desk reaches the laptop.
    ASSERT_TRUE(addLogin(desk, bankLogin, true));
    ASSERT_TRUE(syncNow(desk));
    ASSERT_TRUE(syncNow(laptop));
    ASSERT_TRUE(hasPassword(laptop, "bank", bankLogin.password));
    milestone(name + "-laptop-received");

    // Both change the mail login's password before they sync, the desk first.
    const QString fromDesk = "changed-on-the-desk", fromLaptop = "changed-on-the-laptop";
    ASSERT_TRUE(searchAndOpenFirst(desk, "mail"));
    ASSERT_TRUE(changePassword(desk, fromDesk, true));
    ASSERT_TRUE(syncNow(desk));
    const qsizetype laptopMark = laptop.mark();
    ASSERT_TRUE(searchAndOpenFirst(laptop, "mail"));
    ASSERT_TRUE(changePassword(laptop, fromLaptop, true));
    ASSERT_TRUE(syncNow(laptop));
    EXPECT_TRUE(laptop.said("conflicts 1", laptopMark)) << laptop.log().toStdString();
    ASSERT_TRUE(syncNow(desk));

    // On both, the laptop's later password is the login's password; the desk's is in its history, beside the
    // first password.
    for (DrovaneCopy* computer : {&desk, &laptop}) {
        EXPECT_TRUE(hasPassword(*computer, "mail", fromLaptop));
        milestone(name + (computer == &desk ? "-desk-merged" : "-laptop-merged"));
        QStringList earlier;
        for (ItemPageRow row : {ItemPageRow::firstEarlierSecret, ItemPageRow::secondEarlierSecret}) {
            ASSERT_TRUE(copyFromItemPage(*computer, row));
            EXPECT_TRUE(
                waitUntil([&] { return clipboardText() != fromLaptop && !earlier.contains(clipboardText()); }, 20000));
            earlier << clipboardText();
        }
        earlier.sort();
        EXPECT_EQ(earlier, QStringList({mailLogin.password, fromDesk}));
    }
    ASSERT_TRUE(quit(desk));
    ASSERT_TRUE(quit(laptop));
}

TEST(TwoComputersJourney, ThroughWebDAV) {
    TempDir dir;
    const fs::path program = installDrovane(dir / "prefix");
    ASSERT_FALSE(program.empty());
    const SyncMethod webdav{SyncMethod::webdavRow,
                            {QString::fromStdString(freshCollection()), QString::fromStdString(davUser),
                             QString::fromStdString(davPassword)}};
    keepOneVaultOnTwoComputers(program, dir.path(), webdav, "two-computers-webdav");
}

}  // namespace
}  // namespace drovane::test
