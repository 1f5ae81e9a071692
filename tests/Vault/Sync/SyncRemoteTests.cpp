// Two computers, each a session with its own vault folder, user defaults (so its own device id) and coordinator,
// syncing through a real remote: a folder, and Apache's WebDAV. And the connection test against that Apache.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "CoordinatorRig.h"
#include "Store/AtomicFile.h"
#include "Store/DeviceID.h"
#include "Store/VaultStore.h"
#include "Support/ApacheWebDAV.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/StoppedProcess.h"
#include "Support/SyncComputer.h"
#include "Support/VaultFixtures.h"
#include "Sync/FolderStore.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncEngine.h"
#include "WaitUntil.h"

using namespace drovane;
using Status = SyncCoordinator::Status;
using Choice = SyncCoordinator::ItemSyncChoice;
using Announcement = test::CoordinatorRig::Announcement;

namespace {

struct Remote {
    RemoteConfig config;
    std::optional<std::string> secret;

    bool holds(const UUID& item) const { return config.makeStore(secret)->get(RemotePaths::item(item)).has_value(); }
};

bool lists(VaultSession& session, const UUID& item) {
    return std::ranges::any_of(session.items(), [&](const ItemOverview& overview) { return overview.id() == item; });
}

UUID saveLogin(test::CoordinatorRig& computer, const std::string& title, const UUID& id = UUID::random()) {
    computer.session().store()->save(test::loginOverview(title, id), test::loginDetails("pw-" + title));
    computer.session().reload();
    return id;
}

void syncNow(test::CoordinatorRig& computer) {
    computer.coordinator().syncNow(true);
    computer.settle();
}

QString testConnection(test::CoordinatorRig& rig, const RemoteConfig& config,
                       const std::optional<std::string>& secret) {
    std::optional<QString> answer;
    rig.coordinator().test(config, secret, [&](QString text, bool) { answer = std::move(text); });
    EXPECT_EQ(rig.background.nextPriority(), WorkPriority::userInitiated);
    rig.background.runAll();
    return answer.value_or("no answer");
}

// The first computer sends its vault, the second joins it; items travel both ways after "Sync now", and an item the
// first keeps on this computer reaches neither the remote nor the second.
void itemsTravelButKeptItemsStay(const Remote& remote) {
    // The method is tried before it is saved, as the settings do (a WebDAV collection is made there).
    const QString noVaultYet = "No vault there yet; the first sync creates it.";
    const QString vaultThere = "A vault is already there.";
    test::CoordinatorRig first;
    first.startUnlocked();
    EXPECT_TRUE(testConnection(first, remote.config, remote.secret).endsWith(noVaultYet));
    first.coordinator().apply(remote.config, remote.secret, true);
    first.settle();
    ASSERT_EQ(first.coordinator().status(), Status::idle());

    EXPECT_TRUE(testConnection(first, remote.config, remote.secret).endsWith(vaultThere));

    test::CoordinatorRig second;  // its own home and user defaults from here on
    SyncEngine::bootstrap(*remote.config.makeStore(remote.secret), second.defaultVault(), test::password(),
                          DeviceID::current(second.defaults))
        ->lock();
    second.startCoordinator();
    second.unlock();
    second.coordinator().apply(remote.config, remote.secret, false);
    second.settle();
    ASSERT_EQ(second.coordinator().status(), Status::idle());
    ASSERT_NE(DeviceID::current(first.defaults), DeviceID::current(second.defaults));

    const UUID shared = saveLogin(first, "shared");
    const UUID kept = UUID::random();
    first.coordinator().setChoice(Choice::never, kept);
    saveLogin(first, "kept here", kept);
    syncNow(first);
    EXPECT_EQ(first.announcements.back(), (Announcement{"Sync finished", "0 received, 1 sent", 3.2}));

    syncNow(second);
    EXPECT_EQ(second.announcements.back(), (Announcement{"Sync finished", "1 received, 0 sent", 3.2}));
    EXPECT_TRUE(lists(second.session(), shared));
    EXPECT_FALSE(lists(second.session(), kept));
    EXPECT_TRUE(remote.holds(shared));
    EXPECT_FALSE(remote.holds(kept));

    const UUID answer = saveLogin(second, "answer");
    syncNow(second);
    syncNow(first);
    EXPECT_TRUE(lists(first.session(), answer));
    EXPECT_TRUE(lists(first.session(), kept));
    EXPECT_FALSE(remote.holds(kept));
    EXPECT_EQ(first.coordinator().status(), Status::idle());
    EXPECT_EQ(second.coordinator().status(), Status::idle());
}

RemoteConfig apacheCollection() { return RemoteConfig::webdav(test::freshCollection(), test::davUser); }

}  // namespace

TEST(SyncBetweenComputers, ThroughAFolder) {
    test::TempDir shared;
    itemsTravelButKeptItemsStay({RemoteConfig::folder(shared / "vault"), std::nullopt});
}

TEST(SyncBetweenComputers, ThroughApacheWebDAV) {
    itemsTravelButKeptItemsStay({apacheCollection(), test::davPassword});
}

TEST(SyncConnectionTest, ApacheAnswersWithItsSentences) {
    test::CoordinatorRig rig;
    rig.startUnlocked();
    const RemoteConfig webdav = apacheCollection();
    const QString signedIn =
        "Signed in to 127.0.0.1. The server protects against overwriting changes from another device. ";
    EXPECT_EQ(testConnection(rig, webdav, test::davPassword),
              signedIn + "No vault there yet; the first sync creates it.");
    EXPECT_EQ(testConnection(rig, webdav, "wrong"), "The server rejected the username or password.");

    const RemoteConfig closed =
        RemoteConfig::webdav("http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/dav/", "alice");
    // curl's words once, and what it adds (the host and port, not the time it took) on a second line.
    const QString refused = testConnection(rig, closed, test::davPassword);
    EXPECT_TRUE(refused.startsWith("Network error: Couldn't connect to server\nFailed to connect to 127.0.0.1 port "))
        << refused.toStdString();
    EXPECT_EQ(refused.count("Couldn't connect to server"), 1) << refused.toStdString();
    EXPECT_FALSE(refused.contains(" ms")) << refused.toStdString();
    EXPECT_EQ(refused.count('\n'), 1) << refused.toStdString();

    // The stored credential when nothing is typed; a typed one wins over it.
    rig.coordinator().apply(webdav, test::davPassword, true);
    rig.settle();
    EXPECT_EQ(testConnection(rig, webdav, ""), signedIn + "A vault is already there.");
    EXPECT_EQ(testConnection(rig, webdav, "wrong"), "The server rejected the username or password.");
}

TEST(SyncConnectionTest, WithoutAnOpenVaultOnlyATypedCredentialCounts) {
    test::CoordinatorRig rig;
    rig.startCoordinator();  // no vault
    const QString missing = "No password or key is saved for this remote. Enter it in Settings \u2192 Sync.";
    for (const RemoteConfig& config :
         {apacheCollection(), RemoteConfig::github(GitHubRepo("acme", "vault", "main", "")),
          RemoteConfig::s3(S3Config("https://s3.example.org", "", "bucket", "", "AKID"))})
        EXPECT_EQ(testConnection(rig, config, std::nullopt), missing) << config.displayName();
    test::TempDir folder;
    EXPECT_EQ(testConnection(rig, RemoteConfig::folder(folder / "vault"), std::nullopt),
              "Folder reachable. No vault there yet; the first sync creates it.");
}

// A computer killed while it held the manifest's write lock: the other's runs wait quietly, without an error or an
// announcement, retry a little later on their own, and the announcement the user asked for comes with the run that
// gets through once the short lock has run out.
TEST(SyncBetweenComputers, ALockLeftOnApacheIsWaitedOutQuietly) {
    test::CoordinatorRig rig;
    SyncCoordinator& sync = rig.startUnlocked();
    const RemoteConfig webdav = apacheCollection();
    const std::string url = webdav.payload<RemoteConfig::WebDAV>()->url;
    WebDAVStore(url, test::davUser, test::davPassword).verify();
    sync.apply(webdav, test::davPassword, true);
    rig.settle();
    ASSERT_EQ(sync.status(), Status::idle());
    std::vector<Status> statuses;
    QObject::connect(&sync, &SyncCoordinator::statusChanged, [&] { statuses.push_back(sync.status()); });

    const UUID item = saveLogin(rig, "while locked");
    const int locked = test::leaveWriteLock(url, RemotePaths::manifest);
    ASSERT_TRUE(locked == 200 || locked == 201) << locked;
    const auto lockedAt = std::chrono::steady_clock::now();
    sync.syncNow(true);
    rig.settle();
    ASSERT_TRUE(rig.announcements.empty());  // the lock outlasts one run's patience
    EXPECT_EQ(sync.status(), Status::idle());
    int runs = 1;
    while (rig.announcements.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now() - lockedAt, std::chrono::seconds(120)) << "never got through";
        rig.time.advance(SyncCoordinator::busyRetryDelay);
        ASSERT_EQ(rig.background.waiting(), 1u) << "no retry after run " << runs;
        rig.settle();
        ++runs;
    }
    ASSERT_EQ(rig.announcements.size(), 1u);
    EXPECT_EQ(rig.announcements[0].title, "Sync finished");
    EXPECT_TRUE((Remote{webdav, test::davPassword}.holds(item)));
    for (const Status& status : statuses) EXPECT_NE(status.kind, Status::Kind::error) << status.text.toStdString();
    EXPECT_EQ(sync.status(), Status::idle());
}

// Another computer hangs in the middle of an upload, holding the sync folder's lock. This computer's run waits for it
// only as long as the folder store's patience and ends as a wait, not a failure: the status says what it waits for,
// nothing is announced that nobody asked for, and a "Sync now" hears of the wait as one. The moment the other computer
// goes on and lets go of the lock, with no timer of this one's due, a run brings both computers' items to both.
TEST(SyncBetweenComputers, AComputerStoppedHoldingTheFolderIsAWaitAndTheSyncGoesThroughWhenItGoesOn) {
    test::CoordinatorRig rig;
    rig.makeRemoteStore = [](const RemoteConfig& config, const std::optional<std::string>&) {
        return std::make_shared<FolderStore>(config.payload<RemoteConfig::Folder>()->path, std::nullopt,
                                             std::chrono::milliseconds(200));
    };
    SyncCoordinator& sync = rig.startUnlocked();
    sync.apply(rig.folderRemote(), std::nullopt, true);
    rig.settle();
    ASSERT_EQ(sync.status(), Status::idle());

    const std::filesystem::path root = rig.remoteFolder();
    test::TempDir otherFolder;
    test::SyncComputer other = test::SyncComputer::joining(1, otherFolder / "vault",
                                                           [root](int) { return std::make_shared<FolderStore>(root); });
    other.add("theirs", "pw-theirs");
    test::StoppedProcess stalled([&](const test::StoppedProcess::Stop& stop) {
        AtomicFile::ScopedWriteHook hook([&](const std::filesystem::path& file) {
            if (file.native().starts_with(root.native() + "/")) stop();
        });
        other.sync();
        return 0;
    });
    ASSERT_TRUE(stalled.stopped()) << "the other computer's sync ended with " << stalled.exitStatus();

    const UUID mine = saveLogin(rig, "mine");
    sync.requestSync("item saved", SyncCoordinator::editDelay);
    rig.time.advance(SyncCoordinator::editDelay);
    rig.settle();
    const QString text = QString::fromStdString("Another computer or program is writing to the sync folder " +
                                                root.native() + "; the sync will try again.");
    EXPECT_EQ(sync.status(), Status::waiting(text));
    EXPECT_TRUE(std::ranges::none_of(rig.announcements, [](const Announcement& told) {
        return told.title == "Sync failed" || told.title == "Sync waiting";
    }));
    EXPECT_FALSE((Remote{rig.folderRemote(), std::nullopt}.holds(mine)));
    sync.syncNow(true);
    rig.settle();
    EXPECT_EQ(sync.status(), Status::waiting(text));
    ASSERT_FALSE(rig.announcements.empty());
    EXPECT_EQ(rig.announcements.back(), (Announcement{"Sync waiting", text, 3.2}));

    const double before = rig.time.now();
    ASSERT_EQ(stalled.resumeAndWait(), 0) << "the other computer's sync did not finish";
    EXPECT_TRUE(test::waitUntil([&] {
        rig.settle();
        return sync.status() == Status::idle();
    })) << sync.status().text.toStdString();
    EXPECT_EQ(rig.time.now(), before) << "a timer, not the writer's going, started the run";
    ASSERT_TRUE(sync.lastReport());
    EXPECT_EQ(sync.lastReport()->pulled, 1);
    EXPECT_EQ(sync.lastReport()->pushed, 1);
    EXPECT_TRUE(
        std::ranges::any_of(rig.session().items(), [](const ItemOverview& item) { return item.title == "theirs"; }));
    EXPECT_TRUE((Remote{rig.folderRemote(), std::nullopt}.holds(mine)));
}
