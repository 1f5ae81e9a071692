// What the unlocked window says about a failed action, over a real session: the action and its subject in plain
// words, a vault file the store could not write told as the vault folder (never its temporary name), and the
// message's life: until dismissed, the next action, or a lock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Main/ActionFailures.h"
#include "SessionRig.h"

namespace fs = std::filesystem;

namespace drovane {
namespace {

TEST(ActionFailuresTextTest, TellsVaultFileFailuresAsTheFolderAndKeepsOtherTextsAsTheyAre) {
    const struct {
        const char* raw;
        const char* plain;
    } cases[] = {
        {"open .6F1C.vitem.tmp-0A9E2B7C-1D3F-4E5A-8B6C-7D8E9F0A1B2C: Permission denied",
         "The vault folder can't be written: Permission denied."},
        {"rename failed: No space left on device", "The vault folder can't be written: No space left on device."},
        {"fsync folder: Input/output error", "The vault folder can't be written: Input/output error."},
        {"read vault.vhdr: Permission denied", "The vault folder can't be read: Permission denied."},
        {"The vault is locked.", "The vault is locked."},
        {"Item 6F1C is unreadable.", "Item 6F1C is unreadable."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ActionFailures::plainReason(QString::fromUtf8(entry.raw)), QString::fromUtf8(entry.plain))
            << entry.raw;
    EXPECT_EQ(ActionFailures::describe("rotate", "Mail", "Why."),
              QStringLiteral("Couldn't rotate \u201CMail\u201D. Why."));
    EXPECT_EQ(ActionFailures::describe("sync", "", "Why."), QStringLiteral("Couldn't sync. Why."));
    EXPECT_EQ(ActionFailures::describe("", "", "Why."), QStringLiteral("Why."));
}

class ActionFailuresTest : public ::testing::Test {
  protected:
    ItemOverview login(const std::string& title) {
        return ItemOverview(UUID::random(), ItemType::login, title, std::nullopt, {}, {}, {}, std::nullopt, false, 1,
                            1);
    }
    void breakItemsFolder() {
        const fs::path items = rig.defaultVault() / "items";
        fs::rename(items, items.string() + ".aside");
        std::ofstream(items) << "not a folder";
    }

    test::SessionRig rig;
    VaultSession& session = rig.startUnlocked();
    ActionFailures& failures = ActionFailures::of(session);
};

TEST_F(ActionFailuresTest, AFailureWhileUnlockedNamesTheActionAndTheSessionSaysTheSame) {
    EXPECT_EQ(&ActionFailures::of(session), &failures);
    breakItemsFolder();
    {
        const auto naming = failures.begin("rotate", "Mail");
        EXPECT_FALSE(test::saved(session, login("Mail"), ItemDetails({{"password", "pw"}}, {})));
    }
    ASSERT_TRUE(failures.message());
    EXPECT_TRUE(failures.message()->startsWith(QStringLiteral("Couldn't rotate \u201CMail\u201D. The vault folder")))
        << failures.message()->toStdString();
    EXPECT_FALSE(failures.message()->contains(QStringLiteral("tmp")));
    EXPECT_EQ(session.lastError(), failures.message());

    // The next action starts afresh; a failure after it ended (a sync's, the browser's) is not told as its own.
    {
        const auto naming = failures.begin("delete", "Mail");
        EXPECT_FALSE(failures.message());
        EXPECT_FALSE(session.lastError());
        session.setLastError(QStringLiteral("write: Disk quota exceeded"));
    }
    EXPECT_EQ(
        failures.message(),
        QStringLiteral("Couldn't delete \u201CMail\u201D. The vault folder can't be written: Disk quota exceeded."));
    session.setLastError(QStringLiteral("The vault is locked."));
    EXPECT_EQ(failures.message(), QStringLiteral("The vault is locked."));

    failures.dismiss();
    EXPECT_FALSE(failures.message());
    EXPECT_FALSE(session.lastError());
}

TEST_F(ActionFailuresTest, FailuresWhileLockedAreTheLockScreensAndALockEndsTheMessage) {
    {
        const auto naming = failures.begin("rotate", "Mail");
        session.setLastError(QStringLiteral("The vault is locked."));
    }
    ASSERT_TRUE(failures.message());
    session.lock();
    EXPECT_FALSE(failures.message());
    EXPECT_FALSE(session.lastError());

    session.unlock("wrong");
    rig.background.runAll();
    EXPECT_EQ(session.lastError(), QStringLiteral("Wrong password or corrupted data."));
    EXPECT_FALSE(failures.message());
}

// An action whose write comes back later keeps its name until then; when it ends after a later action began, the
// later one still names the failures.
TEST_F(ActionFailuresTest, AnEarlierActionEndingLeavesTheLaterOnesName) {
    std::optional<ActionFailures::Naming> earlier(failures.begin("save", "Mail"));
    {
        const auto later = failures.begin("rotate", "Bank");
        earlier.reset();
        session.setLastError(QStringLiteral("write: Disk quota exceeded"));
    }
    ASSERT_TRUE(failures.message());
    EXPECT_EQ(*failures.message(), QStringLiteral("Couldn't rotate \u201CBank\u201D. The vault folder can't be "
                                                  "written: Disk quota exceeded."));
}

}  // namespace
}  // namespace drovane
