// The coordinator over a real vault and a folder remote, on virtual time with background work run by hand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "CoordinatorRig.h"
#include "Platform/MountTable.h"
#include "Store/VaultStore.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"
#include "Sync/SyncError.h"
#include "VaultError.h"
#include "WaitUntil.h"

using namespace drovane;
using Status = SyncCoordinator::Status;
using Choice = SyncCoordinator::ItemSyncChoice;
using Announcement = test::CoordinatorRig::Announcement;
namespace fs = std::filesystem;

namespace {

struct Rig : test::CoordinatorRig {
    // Unlocked, the folder remote applied and its first run (which sends the vault) done.
    SyncCoordinator& withFolderRemote() {
        startUnlocked();
        coordinator().apply(folderRemote(), std::nullopt, true);
        settle();
        return coordinator();
    }
    UUID saveLogin(const std::string& title) {
        return session().store()->save(test::loginOverview(title), test::loginDetails("pw-" + title)).id();
    }
    bool onRemote(const UUID& item) const { return fs::exists(remoteFolder() / RemotePaths::item(item)); }
    // Another computer's copy of the remote vault.
    std::shared_ptr<VaultStore> joinRemote() {
        FolderStore remote(remoteFolder());
        return SyncEngine::bootstrap(remote, otherComputer_ / "vault", test::password(), UUID::random());
    }

  private:
    test::TempDir otherComputer_;
};

}  // namespace

// MARK: - When runs happen

TEST(SyncCoordinatorTriggers, FiveRequestsASecondApartGiveOneRunTwoSecondsAfterTheLast) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    for (int request = 0; request < 5; ++request) {
        if (request > 0) rig.time.advance(1);
        sync.requestSync("item saved", SyncCoordinator::editDelay);
        EXPECT_EQ(rig.background.waiting(), 0u);
    }
    rig.time.advance(1.9);
    EXPECT_EQ(rig.background.waiting(), 0u);
    rig.time.advance(0.1);
    ASSERT_EQ(rig.background.waiting(), 1u);
    EXPECT_EQ(rig.background.nextPriority(), WorkPriority::utility);
    EXPECT_EQ(sync.status(), Status::syncing());
    rig.background.runAll();
    rig.time.advance(10);
    EXPECT_EQ(rig.background.waiting(), 0u);
    EXPECT_EQ(sync.status(), Status::idle());
}

TEST(SyncCoordinatorTriggers, ARequestWithoutDelayReplacesAPendingOne) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    sync.requestSync("item saved", 2);
    sync.requestSync("configuration saved", 0);
    rig.time.runDue();
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();
    rig.time.advance(5);
    EXPECT_EQ(rig.background.waiting(), 0u);
}

TEST(SyncCoordinatorTriggers, RequestsAreIgnoredWithoutARemoteOrAnUnlockedVault) {
    Rig rig;
    SyncCoordinator& sync = rig.startUnlocked();
    const size_t calls = rig.time.pendingCount();  // the periodic timer
    sync.requestSync("item saved", 2);
    EXPECT_EQ(rig.time.pendingCount(), calls);

    sync.apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    rig.session().lock();
    sync.requestSync("item saved", 0);
    EXPECT_EQ(rig.time.pendingCount(), calls);
    rig.time.advance(SyncCoordinator::periodicInterval);
    EXPECT_EQ(rig.background.waiting(), 0u);
}

TEST(SyncCoordinatorTriggers, ThePeriodicTimerAndTheNetworkComingBack) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    rig.time.advance(SyncCoordinator::periodicInterval - 0.1);
    EXPECT_EQ(rig.background.waiting(), 0u);
    rig.time.advance(0.1);
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();

    // Reachable after reachable is no news; a return after a loss asks for a run a second later.
    emit rig.network.reachabilityChanged(true);
    emit rig.network.reachabilityChanged(true);
    rig.time.advance(5);
    EXPECT_EQ(rig.background.waiting(), 0u);
    emit rig.network.reachabilityChanged(false);
    rig.time.advance(5);
    emit rig.network.reachabilityChanged(true);
    rig.time.advance(0.9);
    EXPECT_EQ(rig.background.waiting(), 0u);
    rig.time.advance(0.1);
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();
    EXPECT_EQ(sync.status(), Status::idle());
}

// MARK: - The run loop

TEST(SyncCoordinatorLoop, SyncNowDuringARunRunsOnceMoreThenAnnouncesTheFinalResult) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    bool loopEnded = false;
    sync.syncNow(false, [&] { loopEnded = true; });
    ASSERT_EQ(rig.background.waiting(), 1u);

    bool joinedReturned = false;
    sync.syncNow(true, [&] { joinedReturned = true; });
    EXPECT_TRUE(joinedReturned);  // it only marked another run
    EXPECT_EQ(rig.background.waiting(), 1u);

    rig.background.runNext();
    EXPECT_EQ(rig.background.waiting(), 1u);  // the run asked for meanwhile
    EXPECT_EQ(sync.status(), Status::syncing());
    EXPECT_TRUE(rig.announcements.empty());
    EXPECT_FALSE(loopEnded);

    rig.background.runNext();
    EXPECT_EQ(rig.background.waiting(), 0u);
    EXPECT_TRUE(loopEnded);
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync finished", "Everything is up to date", 3.2}}));
}

TEST(SyncCoordinatorLoop, TheAnnouncementCountsWhatWasReceivedAndSentAndTheSessionShowsWhatArrived) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    std::shared_ptr<VaultStore> other = rig.joinRemote();
    for (const char* title : {"bank", "mail", "shop"}) other->save(test::loginOverview(title), test::loginDetails("x"));
    SyncEngine(other, std::make_shared<FolderStore>(rig.remoteFolder())).sync();
    rig.saveLogin("local");
    rig.session().reload();

    sync.syncNow(true);
    rig.settle();
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync finished", "3 received, 1 sent", 3.2}}));
    ASSERT_TRUE(sync.lastReport());
    EXPECT_EQ(sync.lastReport()->pulled, 3);
    EXPECT_EQ(sync.lastReport()->pushed, 1);
    EXPECT_EQ(rig.session().items().size(), 4u);
}

TEST(SyncCoordinatorLoop, AFailedRunShowsItsTextAndKeepsTheLastSuccess) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    const std::optional<Timestamp> lastSuccess = sync.lastSyncAt();
    ASSERT_EQ(lastSuccess, rig.wallClock);
    rig.wallClock += 600;

    sync.apply(RemoteConfig::webdav("https://dav.example.org/vault/", "ada"), std::nullopt, true);
    sync.syncNow(true);
    rig.settle();
    const QString text = "No password or key is saved for this remote. Enter it in Settings \u2192 Sync.";
    EXPECT_EQ(sync.status(), Status::error(text));
    EXPECT_EQ(sync.lastSyncAt(), lastSuccess);
    EXPECT_EQ(sync.lastReport(), std::nullopt);
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync failed", text, 3.2}}));
}

// MARK: - Epochs

TEST(SyncCoordinatorEpoch, ALockDuringARunDropsItsResult) {
    for (const bool workDoneBeforeTheLock : {true, false}) {
        SCOPED_TRACE(workDoneBeforeTheLock ? "the run succeeded, then the lock" : "the run met the locked vault");
        Rig rig;
        SyncCoordinator& sync = rig.withFolderRemote();
        const std::optional<Timestamp> lastSuccess = sync.lastSyncAt();
        rig.saveLogin("mail");
        sync.syncNow(true);
        if (workDoneBeforeTheLock) rig.background.runWork();
        rig.session().lock();
        EXPECT_EQ(sync.status(), Status::off());
        rig.wallClock += 60;
        rig.background.runAll();
        EXPECT_EQ(sync.status(), Status::off());
        EXPECT_EQ(sync.lastReport(), std::nullopt);
        EXPECT_EQ(sync.lastSyncAt(), lastSuccess);
        EXPECT_TRUE(rig.announcements.empty());
    }
}

TEST(SyncCoordinatorEpoch, ARunFromBeforeALockAndUnlockPublishesNothingAndTheUnlocksRunFollows) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    rig.saveLogin("mail");
    std::vector<Status> published;
    QObject::connect(&sync, &SyncCoordinator::statusChanged, [&] { published.push_back(sync.status()); });
    sync.syncNow(false);
    rig.session().lock();
    rig.unlock();  // runs the stale run first (it meets a locked store), then the unlock
    EXPECT_EQ(published, (std::vector<Status>{Status::syncing(), Status::off(), Status::idle()}));
    EXPECT_EQ(sync.lastReport(), std::nullopt);

    rig.settle();  // the unlock asked for a run
    EXPECT_EQ(sync.status(), Status::idle());
    ASSERT_TRUE(sync.lastReport());
    EXPECT_EQ(sync.lastReport()->pushed, 1);
}

// MARK: - Configuration

TEST(SyncCoordinatorConfiguration, ANewMethodDuringARunLetsItFinishThenSyncsWithTheNewOne) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    rig.saveLogin("mail");
    sync.syncNow(false);
    test::TempDir second;
    sync.apply(RemoteConfig::folder(second / "vault"), std::nullopt, true);
    rig.time.runDue();  // apply's request only marks another run
    EXPECT_EQ(rig.background.waiting(), 1u);

    rig.background.runNext();
    ASSERT_TRUE(sync.lastReport());
    EXPECT_EQ(sync.lastReport()->pushed, 1);
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();
    // The finished run saved the old remote's state; the new remote starts from nothing recorded all the same.
    EXPECT_EQ(sync.status(), Status::idle());
    EXPECT_TRUE(fs::exists(second / "vault" / RemotePaths::manifest));
}

TEST(SyncCoordinatorConfiguration, TurningSyncOffDuringARunEndsOff) {
    for (const bool anotherRunAsked : {false, true}) {
        SCOPED_TRACE(anotherRunAsked ? "with another run asked for" : "alone");
        Rig rig;
        SyncCoordinator& sync = rig.withFolderRemote();
        const UUID item = rig.saveLogin("mail");
        sync.syncNow(false);
        if (anotherRunAsked) sync.syncNow(true);
        sync.apply(RemoteConfig::off(), std::nullopt, false);
        EXPECT_EQ(sync.status(), Status::off());
        int statusChanges = 0;
        QObject::connect(&sync, &SyncCoordinator::statusChanged, [&] { ++statusChanges; });
        rig.settle();
        EXPECT_EQ(statusChanges, 0);  // no further run either
        EXPECT_EQ(rig.background.waiting(), 0u);
        EXPECT_TRUE(rig.onRemote(item));  // the run under way still finished
        EXPECT_TRUE(rig.announcements.empty());
    }
}

TEST(SyncCoordinatorConfiguration, UnlockingLoadsWhatTheVaultKeepsAndLockingForgetsIt) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    const UUID kept = UUID::random();
    sync.setChoice(Choice::never, kept);
    rig.settle();

    rig.session().lock();
    EXPECT_EQ(sync.config(), RemoteConfig::off());
    EXPECT_EQ(sync.selection(), SyncSelection());
    EXPECT_EQ(sync.status(), Status::off());
    EXPECT_EQ(sync.lastReport(), std::nullopt);
    EXPECT_EQ(sync.lastSyncAt(), rig.wallClock);

    rig.unlock();
    EXPECT_EQ(sync.config(), rig.folderRemote());
    EXPECT_EQ(SyncCoordinator::choice(sync.selection(), kept), Choice::never);
    EXPECT_EQ(sync.status(), Status::idle());
    EXPECT_EQ(sync.lastSyncAt(), rig.session().store()->loadSyncState().lastSyncAt);
    EXPECT_TRUE(sync.lastSyncAt());
}

TEST(SyncCoordinatorConfiguration, ApplyNeedsAnUnlockedVault) {
    Rig rig;
    SyncCoordinator& sync = rig.startUnlocked();
    rig.session().lock();
    EXPECT_THROW(sync.apply(rig.folderRemote(), std::nullopt, true), VaultError);
    rig.unlock();
    EXPECT_EQ(sync.config(), RemoteConfig::off());
}

TEST(SyncCoordinatorConfiguration, ResettingTheSyncStateOnlyForAnotherMethod) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    VaultStore& store = *rig.session().store();
    const SyncState synced = store.loadSyncState();
    ASSERT_GT(synced.lastGeneration, 0u);

    sync.apply(rig.folderRemote(), std::nullopt, true);
    EXPECT_EQ(store.loadSyncState(), synced);
    test::TempDir other;
    sync.apply(RemoteConfig::folder(other / "vault"), std::nullopt, false);
    EXPECT_EQ(store.loadSyncState(), synced);
    sync.apply(rig.folderRemote(), std::nullopt, true);
    EXPECT_EQ(store.loadSyncState(), SyncState());
}

TEST(SyncCoordinatorConfiguration, AnEmptyCredentialKeepsTheStoredOne) {
    Rig rig;
    SyncCoordinator& sync = rig.startUnlocked();
    const RemoteConfig webdav = RemoteConfig::webdav("https://dav.example.org/vault/", "ada");
    EXPECT_FALSE(sync.hasSecret(webdav));
    sync.apply(webdav, "first", true);
    sync.apply(RemoteConfig::webdav("https://dav.example.org/other/", "ada"), "", true);
    sync.apply(webdav, std::nullopt, true);
    EXPECT_EQ(rig.session().store()->localSecret("webdav-password"), "first");
    EXPECT_TRUE(sync.hasSecret(webdav));
    EXPECT_FALSE(sync.hasSecret(RemoteConfig::s3(S3Config("https://s3.example.org", "", "b", "", "AKID"))));
    EXPECT_FALSE(sync.hasSecret(rig.folderRemote()));
    EXPECT_EQ(sync.status(), Status::idle());
    rig.session().lock();
    EXPECT_FALSE(sync.hasSecret(webdav));
}

TEST(SyncCoordinatorConfiguration, AConfigurationLeftInTheUserDefaultsIsAdoptedOnlyByAVaultWithoutOne) {
    const RemoteConfig git = RemoteConfig::git(GitConfig("https://example.org/v.git", "main", ""));
    const RemoteConfig legacy = RemoteConfig::folder("/srv/shared/vault");
    const struct {
        const char* name;
        RemoteConfig inVault;
        nlohmann::json stored;
        RemoteConfig expected;
    } cases[] = {
        {"as text", RemoteConfig::off(), legacy.encoded(), legacy},
        {"as JSON", RemoteConfig::off(), legacy.toJSON(), legacy},
        {"the vault has its own", git, legacy.encoded(), git},
        {"undecodable", RemoteConfig::off(), "{\"folder\":{}}", RemoteConfig::off()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        std::shared_ptr<VaultStore> store = test::makeVault(rig.defaultVault());
        c.inVault.persist(*store);
        store->lock();
        rig.settings.set(AppSettings::remoteConfigKey, c.stored);
        SyncCoordinator& sync = rig.startCoordinator();
        rig.unlock();
        EXPECT_EQ(sync.config(), c.expected);
        EXPECT_FALSE(rig.settings.value(AppSettings::remoteConfigKey));
    }
}

// MARK: - What this computer syncs

TEST(SyncCoordinatorSelection, ChoicesAreStoredInTheVaultAndAskForARunASecondLater) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    VaultStore& store = *rig.session().store();
    const UUID item = UUID::random(), category = UUID::random();

    sync.setChoice(Choice::never, item);
    sync.setSynced(category, false);
    EXPECT_EQ(SyncCoordinator::choice(sync.selection(), item), Choice::never);
    EXPECT_EQ(sync.selection().excludedCategories, std::set<UUID>{category});
    EXPECT_EQ(SyncSelection::fromJSON(nlohmann::json::parse(*store.localSecret(SyncSelection::secretName))),
              sync.selection());
    rig.time.advance(0.9);
    EXPECT_EQ(rig.background.waiting(), 0u);
    rig.time.advance(0.1);
    EXPECT_EQ(rig.background.waiting(), 1u);
    rig.background.runAll();

    sync.setChoice(Choice::followCategory, item);
    sync.setSynced(category, true);
    EXPECT_TRUE(sync.selection().isDefault());
    EXPECT_EQ(store.localSecret(SyncSelection::secretName), std::nullopt);
    rig.settle();
    rig.time.advance(1);
    rig.background.runAll();

    // Following the category for an item that has no override of its own changes nothing.
    int changes = 0;
    QObject::connect(&sync, &SyncCoordinator::selectionChanged, [&] { ++changes; });
    const size_t calls = rig.time.pendingCount();
    sync.setChoice(Choice::followCategory, UUID::random());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rig.time.pendingCount(), calls);
}

TEST(SyncCoordinatorSelection, AnItemKeptOnThisComputerNeverReachesTheRemote) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    const UUID kept = UUID::random();
    sync.setChoice(Choice::never, kept);
    rig.session().store()->save(test::loginOverview("private", kept), test::loginDetails("secret"));
    const UUID shared = rig.saveLogin("shared");
    sync.syncNow(false);
    rig.settle();
    EXPECT_TRUE(rig.onRemote(shared));
    EXPECT_FALSE(rig.onRemote(kept));
}

TEST(SyncCoordinatorSelection, AStoredSelectionThatCannotBeReadStopsSyncUntilItIsChosenAgain) {
    const auto secretFile = [](Rig& rig) {
        return rig.defaultVault() / (std::string(SyncSelection::secretName) + ".local");
    };
    const struct {
        const char* name;
        std::function<void(Rig&)> damage;
    } cases[] = {
        {"not JSON", [](Rig& rig) { rig.session().store()->setLocalSecret(SyncSelection::secretName, "{\"item"); }},
        {"a member of the wrong type",
         [](Rig& rig) {
             rig.session().store()->setLocalSecret(SyncSelection::secretName, R"({"excludedCategories":5})");
         }},
        {"a damaged file", [&](Rig& rig) { std::ofstream(secretFile(rig), std::ios::trunc) << "damaged"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SyncCoordinator& sync = rig.withFolderRemote();
        const UUID kept = UUID::random();
        sync.setChoice(Choice::never, kept);
        rig.settle();
        rig.session().store()->save(test::loginOverview("private", kept), test::loginDetails("secret"));
        c.damage(rig);
        rig.session().lock();
        rig.unlock();

        const Status unreadable = Status::error(SyncCoordinator::unreadableSelectionText);
        EXPECT_EQ(sync.status(), unreadable);
        EXPECT_EQ(sync.selection(), SyncSelection());
        rig.settle();  // the unlock's request
        sync.syncNow(true);
        rig.time.advance(SyncCoordinator::periodicInterval);
        EXPECT_EQ(rig.background.waiting(), 0u);
        EXPECT_FALSE(rig.onRemote(kept));
        EXPECT_EQ(sync.status(), unreadable);
        EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync failed", unreadable.text, 3.2}}));

        // Handing back the selection as it stands (deleting a category does) is no new choice.
        sync.updateSelection(sync.selection());
        sync.apply(rig.folderRemote(), std::nullopt, false);
        EXPECT_EQ(sync.status(), unreadable);

        sync.setChoice(Choice::never, kept);
        EXPECT_EQ(sync.status(), Status::idle());
        rig.time.advance(SyncCoordinator::selectionChangeDelay);
        EXPECT_EQ(rig.background.waiting(), 1u);
        rig.background.runAll();
        EXPECT_EQ(sync.status(), Status::idle());
        EXPECT_FALSE(rig.onRemote(kept));
    }
}

// A sync that nobody asked to watch (after an edit or an unlock) says so when it fails, once per failure: the same
// failure again stays quiet, a success ends it, and the next failure is told again.
TEST(SyncCoordinatorLoop, ABackgroundFailureIsAnnouncedOnceUntilARunSucceeds) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    ASSERT_TRUE(rig.announcements.empty());
    // No lock can be taken in the remote folder: its lock file is a folder.
    const fs::path lock = rig.remoteFolder() / FolderStore::lockFileName;
    fs::remove(lock);
    fs::create_directory(lock);
    const QString text = QString::fromStdString(SyncError::folder(rig.remoteFolder().native(), EISDIR).what());

    for (int run = 0; run < 2; ++run) {
        rig.saveLogin("mail" + std::to_string(run));
        sync.syncNow(false);
        rig.settle();
        EXPECT_EQ(sync.status(), Status::error(text));
    }
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync failed", text, 3.2}}));

    fs::remove(lock);
    sync.syncNow(false);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::idle());
    EXPECT_EQ(rig.announcements.size(), 1u) << "a quiet success";

    fs::remove(lock);
    fs::create_directory(lock);
    rig.saveLogin("bank");
    sync.syncNow(false);
    rig.settle();
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Sync failed", text, 3.2}, {"Sync failed", text, 3.2}}));
}

// MARK: - Waiting for the sync folder's writer

namespace {

// The sync folder's lock, held as another writer holds it while it writes (flock locks belong to the open file, so
// this process's own store waits for it as for another's).
class HeldFolderLock {
  public:
    explicit HeldFolderLock(const fs::path& root)
        : fd_(::open((root / FolderStore::lockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        EXPECT_TRUE(fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0) << std::strerror(errno);
    }
    ~HeldFolderLock() { release(); }
    void release() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

  private:
    int fd_;
};

// A rig whose runs give up on another writer at once, with the folder remote's first run done.
struct WaitRig : Rig {
    WaitRig() {
        makeRemoteStore = [](const RemoteConfig& config, const std::optional<std::string>&) {
            return std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path, std::nullopt,
                                                 std::chrono::milliseconds(0));
        };
        withFolderRemote();
    }
    const QString waitText = QString::fromStdString(SyncError::folderBusy(remoteFolder().native()).what());
};

}  // namespace

// The writer lets go long before any timer of the coordinator would fire: the sync goes through then, the clock
// standing still, and the item saved meanwhile reaches the remote.
TEST(SyncCoordinatorFolderWait, TheSyncGoesThroughTheMomentTheWriterLetsGo) {
    WaitRig rig;
    SyncCoordinator& sync = rig.coordinator();
    HeldFolderLock writer(rig.remoteFolder());
    const UUID mail = rig.saveLogin("mail");
    sync.syncNow(false);
    rig.settle();
    ASSERT_EQ(sync.status(), Status::waiting(rig.waitText));
    EXPECT_EQ(rig.background.longWaits(), 1u);
    const double before = rig.time.now();

    writer.release();
    EXPECT_TRUE(test::waitUntil([&] {
        rig.settle();
        return sync.status() == Status::idle();
    })) << sync.status().text.toStdString();
    EXPECT_EQ(rig.time.now(), before);
    EXPECT_TRUE(rig.onRemote(mail));
    EXPECT_EQ(rig.background.longWaits(), 0u);
}

// A lock of the vault, a run of its own and a saved configuration each end the wait at once, while the writer still
// holds the folder; an ended wait asks for nothing, and a run of its own waits anew once it has met the writer. The
// rig's end with that wait on ends it too (the executor's end would wait for it otherwise).
TEST(SyncCoordinatorFolderWait, ALockANewRunOrANewConfigurationEndsTheWaitAtOnce) {
    const struct {
        const char* name;
        std::function<void(WaitRig&)> end;
        size_t waitsAfter;
    } cases[] = {
        {"lock", [](WaitRig& rig) { rig.session().lock(); }, 0},
        {"configuration", [](WaitRig& rig) { rig.coordinator().apply(RemoteConfig::off(), std::nullopt, true); }, 0},
        {"run", [](WaitRig& rig) { rig.coordinator().syncNow(false); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitRig rig;
        HeldFolderLock writer(rig.remoteFolder());
        rig.saveLogin("mail");
        rig.coordinator().syncNow(false);
        rig.settle();
        ASSERT_EQ(rig.coordinator().status(), Status::waiting(rig.waitText));
        ASSERT_EQ(rig.background.longWaits(), 1u);
        c.end(rig);
        EXPECT_TRUE(test::waitUntil([&] { return rig.background.longWaits() == 0; }));
        rig.settle();
        EXPECT_EQ(rig.background.waiting(), 0u);
        EXPECT_EQ(rig.background.longWaits(), c.waitsAfter);
    }
}

// A run that waits for the folder's writer (here as long as an hour) ends its wait the moment the vault locks: a lock,
// and the quit that locks first, never wait for the writer. Should the lock not end it, the writer letting go does,
// and the test fails instead of hanging.
TEST(SyncCoordinatorFolderWait, ALockEndsTheWaitOfARunInFlightAtOnce) {
    Rig rig;
    std::atomic<bool> storeMade = false;
    rig.makeRemoteStore = [&](const RemoteConfig& config, const std::optional<std::string>&) {
        storeMade = true;
        return std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path, std::nullopt,
                                             std::chrono::hours(1));
    };
    SyncCoordinator& sync = rig.withFolderRemote();
    storeMade = false;
    HeldFolderLock writer(rig.remoteFolder());
    rig.saveLogin("mail");
    sync.syncNow(false);
    ASSERT_EQ(rig.background.waiting(), 1u);
    std::atomic<bool> ran = false;
    std::thread run([&] {
        rig.background.runWork();  // the run's work, as the executor's thread does it
        ran = true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return storeMade.load(); }));  // the work has left the executor's queue
    rig.session().lock();
    EXPECT_TRUE(test::waitUntil([&] { return ran.load(); })) << "the run still waits for the writer";
    writer.release();
    run.join();
    rig.settle();
    EXPECT_EQ(sync.status(), Status::off());
    EXPECT_TRUE(rig.announcements.empty());
}

// A sync folder that has gone (a drive not mounted) is told as such, not as a remote wiped since the last sync.
TEST(SyncCoordinatorLoop, ASyncFolderThatHasGoneIsToldAsTheFolders) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    fs::remove_all(rig.remoteFolder());
    rig.saveLogin("mail");
    sync.syncNow(false);
    rig.settle();
    EXPECT_EQ(sync.status(),
              Status::error("Cannot read the sync folder " + QString::fromStdString(rig.remoteFolder().native()) +
                            ": it is no longer there."));
    EXPECT_FALSE(fs::exists(rig.remoteFolder())) << "a folder made anew would pass for the vault";
}

// A sync folder with no vault, where this computer synced one, is told as what the folder shows: an empty one (what a
// drive or share that did not mount leaves) as possibly unmounted, the advice to start over only after that; one that
// holds other files as a remote that may have been wiped. Nothing is uploaded into either.
TEST(SyncCoordinatorLoop, AnEmptySyncFolderIsToldAsPossiblyUnmountedBeforeAnyAdviceToStartOver) {
    const QString startOver = QStringLiteral(" To start over on purpose, set Sync to Off, save, then set it up again.");
    const auto empty = [&](const QString& folder, uint64_t) {
        return "The sync folder " + folder +
               " is empty, though this computer synced a vault there. If it is on a drive or network share, check "
               "that it is mounted. Nothing was uploaded." +
               startOver;
    };
    const auto wiped = [&](const QString&, uint64_t generation) {
        return "This remote has no vault, but this computer synced one to it before (generation " +
               QString::number(generation) + "). It may have been wiped or restored. Nothing was uploaded." + startOver;
    };
    struct Case {
        const char* leftThere;  // a folder left in the sync folder, or none
        std::function<QString(const QString&, uint64_t)> says;
    };
    const std::vector<Case> cases = {{nullptr, empty}, {".Trash-1000", empty}, {"lost+found", wiped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftThere ? c.leftThere : "nothing");
        Rig rig;
        SyncCoordinator& sync = rig.withFolderRemote();
        const uint64_t synced = sync.lastReport()->generation;
        for (const auto& entry : fs::directory_iterator(rig.remoteFolder())) fs::remove_all(entry.path());
        if (c.leftThere) fs::create_directories(rig.remoteFolder() / c.leftThere);
        const std::set<fs::path> before = {fs::directory_iterator(rig.remoteFolder()), {}};
        rig.saveLogin("mail");
        sync.syncNow(false);
        rig.settle();
        EXPECT_EQ(sync.status(), Status::error(c.says(QString::fromStdString(rig.remoteFolder().native()), synced)));
        EXPECT_EQ((std::set<fs::path>{fs::directory_iterator(rig.remoteFolder()), {}}), before) << "uploaded";
    }
}

// A sync folder on a place the system keeps for a drive (an fstab entry here), with nothing mounted there: even the
// first sync of a new setup says so and sends nothing into the bare folder; mounted, the sync goes through.
TEST(SyncCoordinatorLoop, ASyncFolderWhoseDriveIsNotMountedIsToldAndNothingIsSentThere) {
    Rig rig;
    fs::create_directories(rig.remoteFolder());
    const fs::path place = fs::canonical(rig.remoteFolder());
    struct Table : MountTable {
        std::string fstabText, mountinfoText;
        std::optional<std::string> fstab() const override { return fstabText; }
        std::optional<std::string> mountinfo() const override { return mountinfoText; }
    };
    auto table = std::make_shared<Table>();
    table->fstabText = "nas:/export/vault " + place.native() + " nfs noauto,user 0 0\n";
    table->mountinfoText = "27 1 254:0 / / rw - ext4 /dev/vda rw\n";
    rig.makeRemoteStore = [table](const RemoteConfig& config, const std::optional<std::string>&) {
        auto store = std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path);
        store->setMountTable(table);
        return store;
    };
    rig.startUnlocked();
    SyncCoordinator& sync = rig.coordinator();
    sync.apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::error(QString::fromStdString(
                                 "The sync folder " + rig.remoteFolder().native() +
                                 " is a mount point with nothing mounted on it: its drive or network share is not "
                                 "there. Nothing was uploaded. Mount it, then sync again.")));
    EXPECT_TRUE(fs::is_empty(rig.remoteFolder())) << "the first sync sent the vault into the bare folder";

    table->mountinfoText += "50 27 0:50 / " + place.native() + " rw - nfs nas:/export/vault rw\n";
    sync.syncNow(false);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::idle()) << sync.status().text.toStdString();
    EXPECT_TRUE(fs::exists(rig.remoteFolder() / RemotePaths::manifest));
}

// The next step a refused rollback names: with the remote put back on purpose, Sync set to Off, saved and set up
// again starts over, and this computer's newer changes reach the restored remote.
TEST(SyncCoordinatorLoop, ARemotePutBackOnPurposeIsTakenUpBySettingSyncUpAgain) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    const fs::path backup = rig.remoteFolder().parent_path() / "backup";
    fs::copy(rig.remoteFolder(), backup, fs::copy_options::recursive);
    const UUID newer = rig.saveLogin("newer");
    sync.syncNow(false);
    rig.settle();
    ASSERT_EQ(sync.status(), Status::idle());
    fs::remove_all(rig.remoteFolder());
    fs::rename(backup, rig.remoteFolder());
    const UUID latest = rig.saveLogin("latest");
    sync.syncNow(false);
    rig.settle();
    ASSERT_EQ(sync.status().kind, Status::Kind::error);
    EXPECT_TRUE(sync.status().text.contains("set Sync to Off, save, then set it up again"));

    sync.apply(RemoteConfig::off(), std::nullopt, true);
    sync.apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::idle()) << sync.status().text.toStdString();
    EXPECT_TRUE(rig.onRemote(newer));
    EXPECT_TRUE(rig.onRemote(latest));
}

// This computer puts its copy of an item in place of a damaged remote file while another computer, which has not synced
// since, holds a newer one: the sync went through, and says that it sent an older copy, and why: in the heads-up once,
// as a sync nobody asked for ends, and in olderCopiesSent until the next sync goes through; after "Sync now", in place
// of "Sync finished".
TEST(SyncCoordinatorLoop, AnOlderCopyPutInPlaceOfADamagedFileIsToldUntilTheNextSync) {
    for (const bool syncNow : {false, true}) {
        SCOPED_TRACE(syncNow ? "Sync now" : "a sync nobody asked for");
        Rig rig;
        SyncCoordinator& sync = rig.withFolderRemote();
        const UUID mail = rig.saveLogin("mail");
        sync.syncNow(false);
        rig.settle();
        std::shared_ptr<VaultStore> other = rig.joinRemote();
        VaultStore::ItemCopy copy = other->readForEdit(mail);
        copy.details.fields["password"] = "newer";
        other->save(copy.overview, copy.details, copy.base);
        SyncEngine(other, std::make_shared<FolderStore>(rig.remoteFolder())).sync();
        const fs::path file = rig.remoteFolder() / RemotePaths::item(mail);
        Bytes damaged = *other->itemData(mail);
        damaged[damaged.size() / 2] ^= 0x01;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
        rig.announcements.clear();

        sync.syncNow(syncNow);
        rig.settle();
        EXPECT_EQ(sync.status(), Status::idle());
        const std::vector<PublishedOlderCopy> sent = {{mail, "mail", PublishedOlderCopy::Replaced::damaged}};
        EXPECT_EQ(sync.olderCopiesSent(), sent);
        EXPECT_EQ(rig.announcements,
                  (std::vector<Announcement>{
                      {"Older copy sent",
                       QString::fromUtf8(
                           "\u201Cmail\u201D on the remote was damaged, so this computer put its own copy there."),
                       3.2}}));
        EXPECT_EQ(FolderStore(rig.remoteFolder()).get(RemotePaths::item(mail))->data,
                  *rig.session().store()->itemData(mail));
        rig.time.advance(SyncCoordinator::periodicInterval / 2);
        EXPECT_EQ(sync.olderCopiesSent(), sent) << "told until the next sync";

        SyncEngine(other, std::make_shared<FolderStore>(rig.remoteFolder())).sync();  // puts the newer copy back
        sync.syncNow(false);
        rig.settle();
        EXPECT_EQ(rig.announcements.size(), 1u) << "told once";
        EXPECT_TRUE(sync.olderCopiesSent().empty()) << "the next sync went through";
        EXPECT_EQ(rig.session().store()->itemData(mail), other->itemData(mail));
    }
}

// Another computer's item whose copy on the remote is damaged is passed over and named, once, while the rest of the
// vault syncs; once a good copy is back, the next sync takes it and the status is quiet again.
TEST(SyncCoordinatorLoop, AnItemTheSyncPassedOverIsToldOnceWhileTheRestGoesThrough) {
    Rig rig;
    SyncCoordinator& sync = rig.withFolderRemote();
    std::shared_ptr<VaultStore> other = rig.joinRemote();
    const UUID fromOther = other->save(test::loginOverview("from other"), test::loginDetails("other")).id();
    SyncEngine(other, std::make_shared<FolderStore>(rig.remoteFolder())).sync();
    const fs::path file = rig.remoteFolder() / RemotePaths::item(fromOther);
    const Bytes good = *other->itemData(fromOther);
    Bytes damaged = good;
    damaged[damaged.size() / 2] ^= 0x01;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));

    const QString text = QStringLiteral(
        "An item this computer does not hold yet was not synced: its copy on the remote is damaged. The rest of the "
        "vault synced. A computer that holds a good copy of it puts that copy back at its next sync.");
    for (int run = 0; run < 2; ++run) {
        const UUID mine = rig.saveLogin("mine " + std::to_string(run));
        sync.syncNow(false);
        rig.settle();
        EXPECT_EQ(sync.status(), Status::error(text));
        EXPECT_TRUE(rig.onRemote(mine)) << "the rest went through";
    }
    EXPECT_EQ(rig.announcements, (std::vector<Announcement>{{"Some items did not sync", text, 3.2}}));

    SyncEngine(other, std::make_shared<FolderStore>(rig.remoteFolder())).sync();  // puts its good copy back
    sync.syncNow(false);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::idle());
    EXPECT_EQ(rig.session().store()->itemData(fromOther), good);
}
