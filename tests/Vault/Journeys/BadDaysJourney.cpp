// Journey: bad days. A mistyped master password is refused and the right one still opens the vault; after a damaged
// item file, the vault opens with the other items, and the program names the item it could not read. While the
// WebDAV server is down, "Sync now" fails with the reason at the foot of the main window, nothing is lost meanwhile,
// and once the server is back a sync succeeds and the foot says so.

#include <gtest/gtest.h>

#include <fstream>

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

// The item files of the vault, oldest first.
std::vector<fs::path> itemFiles(const fs::path& vault) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(vault / "items")) files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    return files;
}

// Overwrites bytes in the middle of `file`, as a failing disk or an interrupted copy would.
void damage(const fs::path& file) {
    const auto size = fs::file_size(file);
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(std::streamoff(size / 2));
    const std::string junk(16, '\x5a');
    stream.write(junk.data(), std::streamsize(junk.size()));
}

// The installed program's first start: a new vault, and the mail login added to it.
testing::AssertionResult firstStartWithTheMailLogin(DrovaneCopy& drovane) {
    if (drovane.program().empty()) return testing::AssertionFailure() << "the program was not installed";
    if (!drovane.start()) return testing::AssertionFailure() << "the program did not start";
    if (auto created = createVault(drovane, masterPassword); !created) return created;
    return addLogin(drovane, mailLogin);
}

TEST(BadDaysJourney, AWrongPasswordAndADamagedItem) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_TRUE(firstStartWithTheMailLogin(drovane));
    ASSERT_TRUE(addLogin(drovane, bankLogin));

    // A wrong password is refused with the reason; the right one opens.
    ASSERT_TRUE(lockWithShortcut(drovane));
    qsizetype mark = drovane.mark();
    ASSERT_TRUE(unlock(drovane, "correct horse battery stable", false));
    EXPECT_TRUE(drovane.waitFor("vault error: Wrong password or corrupted data.", mark)) << drovane.log().toStdString();
    milestone("bad-days-wrong-password");
    ASSERT_TRUE(unlock(drovane, masterPassword));
    ASSERT_TRUE(quit(drovane));

    // The bank login's file (the newer one) is damaged while the program is not running.
    const std::vector<fs::path> files = itemFiles(drovane.vaultFolder());
    ASSERT_EQ(files.size(), 2u);
    damage(files.back());
    const QString damagedID = QString::fromStdString(files.back().stem().string()).toUpper();

    mark = drovane.mark();
    ASSERT_TRUE(drovane.start());
    ASSERT_TRUE(drovane.waitFor("main window: lock screen, unlock", mark)) << drovane.log().toStdString();
    ASSERT_TRUE(unlock(drovane, masterPassword));
    EXPECT_TRUE(drovane.waitFor("unreadable items: " + damagedID, mark)) << drovane.log().toStdString();
    milestone("bad-days-damaged-item");

    // The other login is all there.
    ASSERT_TRUE(searchAndOpenFirst(drovane, "mail"));
    ASSERT_TRUE(copyFromItemPage(drovane, ItemPageRow::password));
    EXPECT_TRUE(waitUntil([] { return clipboardText() == mailLogin.password; }, 20000))
        << "the clipboard holds \"" << clipboardText().toStdString() << "\"";
    ASSERT_TRUE(quit(drovane));
}

TEST(BadDaysJourney, TheRemoteUnreachableAndBack) {
    TempDir dir;
    DrovaneCopy drovane(installDrovaneIn(dir / "ada"), dir / "ada");
    ASSERT_TRUE(firstStartWithTheMailLogin(drovane));
    ASSERT_TRUE(setUpSync(drovane, {SyncMethod::webdavRow,
                                    {QString::fromStdString(freshCollection()), QString::fromStdString(davUser),
                                     QString::fromStdString(davPassword)}}));

    // The server goes down: Sync now fails and says why at the foot of the main window.
    apache().stop();
    qsizetype mark = drovane.mark();
    ASSERT_TRUE(syncNow(drovane, false));
    EXPECT_TRUE(drovane.said("drovane[sync] sync failed: Network error: Couldn't connect to server", mark))
        << drovane.log().toStdString();
    ASSERT_TRUE(showSyncHint(drovane));
    milestone("bad-days-remote-unreachable");

    // Nothing is lost meanwhile: the login is there, and one added now is kept.
    ASSERT_TRUE(addLogin(drovane, bankLogin, true));
    ASSERT_TRUE(hasPassword(drovane, "mail", mailLogin.password));
    ASSERT_TRUE(hasPassword(drovane, "bank", bankLogin.password));

    // The server is back: the next sync sends the new login, and the foot says the vault is synced.
    apache().restart();
    mark = drovane.mark();
    ASSERT_TRUE(syncNow(drovane));
    EXPECT_TRUE(drovane.said("pushed 1", mark)) << drovane.log().toStdString();
    ASSERT_TRUE(showSyncHint(drovane));
    milestone("bad-days-remote-back");
    ASSERT_TRUE(quit(drovane));
}

}  // namespace
}  // namespace drovane::test
