// What sets Ceph's gateway apart from AWS S3, met by the S3 store: If-Match compared only with the unquoted ETag,
// a 500 for the loser of racing conditional writes, and a bucket with versioning switched on refusing every
// conditional write.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <thread>

#include "Support/CephRGW.h"
#include "Support/S3TestServers.h"
#include "Support/SyncComputer.h"
#include "Support/TempDir.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "UUID.h"

namespace drovane::test {
namespace {

std::string itemPath() { return RemotePaths::item(UUID::random()); }

// The gateway refuses the quoted ETag it hands out and takes the same tag unquoted; a store made afresh (as the
// engine makes one for every sync) replaces an object with the tag as given and still loses to a stale one.
TEST(S3CephRGW, ReplacesOverTheQuotedETagTheGatewayOnlyTakesUnquoted) {
    CephRGW& gateway = CephRGW::shared();
    const std::string prefix = uniqueS3Prefix(), path = itemPath();
    const std::string first = gateway.store(prefix)->put(path, asBytes("one"), std::nullopt);
    ASSERT_GE(first.size(), 2u);
    ASSERT_EQ(first.front(), '"');
    EXPECT_EQ(gateway.request("PUT", prefix + path, {{"If-Match", first}}, asBytes("quoted")).second.status, 412)
        << "the gateway no longer needs the unquoted tag: this test proves nothing";

    const std::string second = gateway.store(prefix)->put(path, asBytes("two"), first);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.front(), '"') << "tags are kept as the server gives them";
    auto store = gateway.store(prefix);
    EXPECT_THROW(store->put(path, asBytes("stale"), first), SyncError);
    EXPECT_EQ(store->get(path), (RemoteObject{toBytes("two"), second}));
    EXPECT_NE(store->put(path, asBytes("three"), second), second);
}

// Four computers write one object at once, many times over, each through a store of its own: exactly one wins each
// race and every other one gets a conflict, never the gateway's 500, whether they replace a version or create.
TEST(S3CephRGW, RacingConditionalWritesHaveExactlyOneWinner) {
    CephRGW& gateway = CephRGW::shared();
    const std::string prefix = uniqueS3Prefix();
    constexpr int racers = 4;
    for (int race = 0; race < 40; ++race) {
        const std::string path = itemPath();
        std::optional<std::string> ifMatch;
        if (race % 2 == 1) ifMatch = gateway.store(prefix)->put(path, asBytes("before the race"), std::nullopt);
        std::vector<std::unique_ptr<S3Store>> stores;
        for (int i = 0; i < racers; ++i) stores.push_back(gateway.store(prefix));

        std::atomic<int> ready = 0, winners = 0, conflicts = 0;
        std::atomic<int> winner = -1;
        std::vector<std::string> failures(racers);
        std::vector<std::thread> threads;
        for (int i = 0; i < racers; ++i)
            threads.emplace_back([&, i] {
                for (++ready; ready < racers;) std::this_thread::yield();
                try {
                    stores[i]->put(path, asBytes("racer " + std::to_string(i)), ifMatch);
                    ++winners;
                    winner = i;
                } catch (const SyncError& error) {
                    if (error.isConflict())
                        ++conflicts;
                    else
                        failures[i] = error.what();
                }
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(winners, 1) << "race " << race;
        EXPECT_EQ(conflicts, racers - 1) << "race " << race;
        for (const std::string& failure : failures) EXPECT_EQ(failure, "") << "race " << race;
        if (winner >= 0) {
            EXPECT_EQ(gateway.store(prefix)->get(path)->data, toBytes("racer " + std::to_string(winner)))
                << "race " << race;
        }
    }
}

// A bucket whose versioning is switched on after the vault was set up refuses every write conditional on an ETag, even
// the one its object still carries. The sync says what the bucket does and what to do about it, and never that the
// vault kept changing: nothing did, and trying again would never help.
TEST(S3CephRGW, ABucketWithVersioningSwitchedOnIsToldAsRefusingConditionalWrites) {
    CephRGW& gateway = CephRGW::shared();
    std::string bucket = "versioned-" + UUID::random().uuidString();
    for (char& c : bucket) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    gateway.makeBucket(bucket);
    const std::string prefix = uniqueS3Prefix();
    TempDir folders;
    SyncComputer a = SyncComputer::withNewVault(
        0, folders / "a.vault", [&](int) -> std::shared_ptr<RemoteStore> { return gateway.store(prefix, bucket); });
    const UUID item = a.add("mail", "first");
    a.sync();

    const std::string versioningOn =
        "<VersioningConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Status>Enabled</Status>"
        "</VersioningConfiguration>";
    ASSERT_EQ(gateway.request("PUT", "?versioning", {}, asBytes(versioningOn), bucket).second.status, 200);
    const std::string path = prefix + RemotePaths::item(item);
    const std::optional<RemoteObject> before = gateway.store(prefix, bucket)->get(RemotePaths::item(item));
    ASSERT_TRUE(before);
    std::string unquoted = before->etag.substr(1, before->etag.size() - 2);
    ASSERT_EQ(gateway.request("PUT", path, {{"If-Match", unquoted}}, asBytes("x"), bucket).second.status, 412)
        << "the gateway takes conditional writes on a versioned bucket now: this test proves nothing";

    a.setPassword(item, "second");
    try {
        a.sync();
        ADD_FAILURE() << "the sync went through";
    } catch (const SyncError& error) {
        EXPECT_EQ(error.kind(), SyncError::Kind::remote);
        EXPECT_EQ(error.status(), 412);
        EXPECT_EQ(error.text(), S3Store::refusesConditionalWritesMessage);
    }
    EXPECT_EQ(gateway.store(prefix, bucket)->get(RemotePaths::item(item)), before) << "nothing was replaced";
}

}  // namespace
}  // namespace drovane::test
