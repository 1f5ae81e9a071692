/*
 * Tests VaultSession's lifecycle: opening a folder with or without a readable header, and
 * creating, locking and unlocking a vault. It also covers what a reload makes of missing or
 * unreadable item files, and of category records. An AutoLock locks the session on idle time or on
 * an operating-system session event. Each test builds its own SessionRig; makeVault() writes a
 * vault into the default folder, and start() opens a session on it. Key derivation and similar
 * work wait in the background queue until the test runs it. The state, busy flag and lastError()
 * can therefore be checked between a request and its outcome. The sync recorder's call list shows
 * what the session told the synchroniser, and in what order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppIdentity.h"
#include "Session/AutoLock.h"
#include "Session/IdleTimeSource.h"
#include "Session/SessionEvents.h"
#include "SessionRig.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"

using namespace drovane;
using drovane::test::SessionRig;
using State = VaultSession::State;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Parent folders are created first, so damage can be written into a vault folder that does not
// exist yet.
void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// Saves a login into the session's open (unlocked) store and returns its id.
UUID saveLogin(VaultSession& session, const std::string& title) {
    // Writes through the open store directly, so the session lists the item only after a reload.
    return session.store()->save(test::loginOverview(title), test::loginDetails("pw-" + title)).id();
}

}  // namespace

TEST(SessionLifecycle, AFolderWithoutAVaultIsNoVaultAndUnlockDoesNothing) {
    SessionRig rig;
    VaultSession& session = rig.start();
    EXPECT_EQ(session.state(), State::noVault);
    EXPECT_EQ(session.store(), nullptr);
    EXPECT_FALSE(session.lastError());
    EXPECT_EQ(session.vaultURL(), rig.defaultVault());

    // Unlocking with no vault queues nothing and never sets busy.
    session.unlock("anything");
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(rig.background.waiting(), 0u);
    EXPECT_EQ(session.state(), State::noVault);
}

TEST(SessionLifecycle, AHeaderThatCannotBeReadIsNoVaultWithItsText) {
    const struct {
        const char* name;
        std::function<void(const fs::path& folder)> damage;
        std::string text;
    } cases[] = {
        {"not JSON", [](const fs::path& folder) { writeFile(folder / "vault.vhdr", "{ not json"); },
         "The vault header is unreadable."},
        {"a folder in its place", [](const fs::path& folder) { fs::create_directories(folder / "vault.vhdr"); },
         "read vault.vhdr: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        c.damage(rig.defaultVault());
        VaultSession& session = rig.start();
        EXPECT_EQ(session.state(), State::noVault);
        EXPECT_EQ(session.store(), nullptr);
        EXPECT_EQ(session.lastError(), QString::fromStdString(c.text));
    }
}

TEST(SessionLifecycle, CreateLockAndUnlockAgain) {
    SessionRig rig;
    VaultSession& session = rig.start();
    int stateChanges = 0;
    QObject::connect(&session, &VaultSession::stateChanged, [&] { ++stateChanges; });

    // Creation is queued work: busy rises at once, and the state stays noVault until the queue
    // runs.
    session.createVault(QString::fromStdString(SessionRig::masterPassword));
    EXPECT_TRUE(session.busy());
    EXPECT_EQ(rig.background.nextPriority(), WorkPriority::userInitiated);
    EXPECT_EQ(session.state(), State::noVault) << "nothing changes before the key derivation has run";
    rig.background.runAll();
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.lastError());
    ASSERT_EQ(session.state(), State::unlocked);
    EXPECT_TRUE(VaultStore::exists(rig.defaultVault()));
    EXPECT_EQ(rig.sync().calls, (Calls{"unlocked", "request create 0"}));
    // The synchroniser is handed the very store the session holds.
    EXPECT_EQ(rig.sync().unlockedStore, session.store());

    const UUID github = test::loginOverview("github").id();
    ASSERT_TRUE(test::saved(session, test::loginOverview("github", github), test::loginDetails("pw-github")));
    // A category is saved through the session; it counts in categories(), not in items().
    session.saveCategory(std::nullopt, "Work", "briefcase", "orange");
    ASSERT_EQ(session.items().size(), 1u);
    ASSERT_EQ(session.categories().size(), 1u);
    EXPECT_EQ(session.index().query("git", std::nullopt, 10).size(), 1u);

    std::shared_ptr<VaultStore> store = session.store();
    session.lock();
    EXPECT_EQ(session.state(), State::locked);
    // Locking keeps the same store object but drops its keys, so reading overviews throws. The
    // list, categories and index are all emptied.
    EXPECT_EQ(session.store(), store) << "the store stays open, locked";
    EXPECT_FALSE(store->isUnlocked());
    EXPECT_THROW(store->loadOverviews(), VaultError) << "the keys are gone";
    EXPECT_TRUE(session.items().empty());
    EXPECT_TRUE(session.categories().empty());
    EXPECT_EQ(session.index().query("git", std::nullopt, 10).size(), 0u);
    EXPECT_EQ(rig.sync().calls.back(), "locked");

    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked);
    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].id(), github);
    EXPECT_EQ(session.categories().size(), 1u);
    EXPECT_EQ(rig.sync().calls, (Calls{"unlocked", "request create 0", "request item saved 2", "request category saved 2",
                                       "locked", "unlocked", "request unlock 0"}));
    // Three state changes: noVault to unlocked, unlocked to locked, and locked to unlocked.
    EXPECT_EQ(stateChanges, 3);
}

TEST(SessionLifecycle, AWrongPasswordPublishesItsTextAndClearsBusy) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    ASSERT_EQ(session.state(), State::locked);
    std::vector<std::pair<bool, std::optional<QString>>> seenWhenBusyCleared;
    // Records busy and the error text at each busy change, to check their order.
    QObject::connect(&session, &VaultSession::busyChanged,
                     [&] { seenWhenBusyCleared.emplace_back(session.busy(), session.lastError()); });

    rig.unlock("Tr0ub4dor&3");
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_EQ(session.lastError(), "Wrong password or corrupted data.");
    EXPECT_FALSE(session.store()->isUnlocked());
    EXPECT_TRUE(rig.sync().calls.empty());
    // busy went up, then down after the error was published.
    ASSERT_EQ(seenWhenBusyCleared.size(), 2u);
    EXPECT_TRUE(seenWhenBusyCleared[0].first);
    EXPECT_FALSE(seenWhenBusyCleared[1].first);
    // By the time busy falls, the error text is already published, so a listener that reacts to
    // busy sees the error.
    EXPECT_EQ(seenWhenBusyCleared[1].second, "Wrong password or corrupted data.");

    rig.unlock();
    EXPECT_EQ(session.state(), State::unlocked);
    // A successful unlock clears the previous failure's text.
    EXPECT_FALSE(session.lastError()) << "the failed attempt is over once one succeeds";
}

TEST(SessionLifecycle, CreatingWhereAVaultExistsFailsAndKeepsTheOpenVault) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    std::shared_ptr<VaultStore> store = session.store();
    session.createVault("another password");
    rig.background.runAll();
    // The error names the folder. The locked vault already open keeps both its state and its
    // store.
    EXPECT_EQ(session.lastError(), QString::fromStdString("A vault already exists at " + rig.defaultVault().string()));
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_EQ(session.store(), store);
    EXPECT_FALSE(session.busy());
}

TEST(SessionLifecycle, LockingALockedSessionChangesNothing) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    int changes = 0;
    // Any of the three signals bumps one shared counter; locking an already locked session must
    // emit none of them.
    for (auto signal : {&VaultSession::stateChanged, &VaultSession::itemsChanged, &VaultSession::categoriesChanged})
        QObject::connect(&session, signal, [&] { ++changes; });
    session.lock();
    EXPECT_EQ(session.state(), State::locked);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(rig.sync().calls.empty());
}

TEST(SessionLifecycle, UnreadableItemsAreListedAndKeptThroughALock) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    saveLogin(session, "kept");
    const UUID lost = saveLogin(session, "lost");
    // Removing one item's file makes the reload list only the other, and record the missing one in
    // corruptIDs().
    fs::remove(rig.defaultVault() / "items" / (lost.uuidString() + ".vitem"));
    session.reload();
    EXPECT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{lost});

    session.lock();
    // Unlike items(), corruptIDs() keeps its entries through a lock.
    EXPECT_EQ(session.corruptIDs(), std::vector<UUID>{lost});
}

TEST(SessionLifecycle, AReloadThatFailsAfterAnUnlockLeavesItUnlockedAndTellsTheSynchroniserNothing) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    fs::remove_all(rig.defaultVault() / "items");
    // A plain file sits where the items folder belongs, so the reload after unlocking fails.
    writeFile(rig.defaultVault() / "items", "a file where the items folder belongs");
    VaultSession& session = rig.start();
    rig.unlock();
    // The unlock itself still succeeds: the state is unlocked, an error is set, the list is empty,
    // and the synchroniser is told nothing.
    EXPECT_EQ(session.state(), State::unlocked);
    ASSERT_TRUE(session.lastError());
    EXPECT_TRUE(session.items().empty());
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(rig.sync().calls.empty());
}

TEST(SessionLifecycle, CategoryRecordsBecomeCategoriesNotItems) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    VaultSession& session = rig.start();
    rig.unlock();
    const Timestamp t = now();
    const UUID plain = UUID::random();
    session.store()->save(
        ItemOverview(plain, ItemType::category, "No look", std::nullopt, {}, {}, {}, std::nullopt, false, t, t),
        ItemDetails());
    const UUID work = *session.saveCategory(std::nullopt, "Work", "briefcase", "orange");
    ItemOverview inWork = test::loginOverview("intranet");
    inWork.categoryID = work;
    session.store()->save(inWork, test::loginDetails("pw"));
    session.reload();

    ASSERT_EQ(session.items().size(), 1u);
    EXPECT_EQ(session.items()[0].title, "intranet");
    // The two category records appear only in categories(); the search index counts just the one
    // login.
    EXPECT_EQ(session.index().count(), 1u) << "the index holds items only";
    EXPECT_EQ(session.categories(),
              (std::vector<CategoryInfo>{{plain, "No look", "folder", "blue"}, {work, "Work", "briefcase", "orange"}}));
    // category() resolves an item's categoryID to the matching CategoryInfo.
    EXPECT_EQ(session.category(session.items()[0]), (CategoryInfo{work, "Work", "briefcase", "orange"}));
}

namespace {

class NeverTouched : public IdleTimeSource {
  public:
    // The idle time reported is so large that it exceeds any auto-lock setting.
    std::optional<double> idleSeconds() override { return 1e9; }
    QString unavailableReason() const override { return {}; }
};

class ScriptedSessionEvents : public SessionEvents {
  public:
    QString unavailableReason() const override { return {}; }
    // Emits lockRequested on demand, so a test decides exactly when a session event arrives.
    void send(Reason why) { emit lockRequested(why); }
};

}  // namespace

TEST(SessionLifecycle, TheAutoLockLocksTheSessionWhenIdleAndOnSessionEvents) {
    SessionRig rig;
    rig.makeVault(rig.defaultVault());
    NeverTouched idle;
    ScriptedSessionEvents events;
    // One minute of auto-lock; with the huge idle time, the first poll after unlocking locks the
    // session.
    rig.settings.setAutoLockMinutes(1);
    VaultSession& session = rig.start([&](VaultSession::Services& services) {
        services.idleTime = &idle;
        services.sessionEvents = &events;
    });
    ASSERT_NE(session.autoLock(), nullptr);

    rig.unlock();
    rig.time.advance(AutoLock::pollInterval);
    EXPECT_EQ(session.state(), State::locked);

    // With the setting at zero, idle time no longer locks the session, so it stays unlocked after
    // a poll.
    rig.settings.setAutoLockMinutes(0);
    rig.unlock();
    rig.time.advance(AutoLock::pollInterval);
    EXPECT_EQ(session.state(), State::unlocked);
    events.send(SessionEvents::Reason::screenLocked);
    // The screen-lock event takes effect only once due timers are run, after which the session is
    // locked.
    rig.time.runDue();
    EXPECT_EQ(session.state(), State::locked);
}
