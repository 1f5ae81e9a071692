// The S3 store against real servers: our own S3 test server, which checks every signature and honours conditional
// writes as S3 does, and the third-party s3rver, which ignores conditional headers.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Support/ErrorChecks.h"
#include "Support/RemoteStoreContract.h"
#include "Support/S3TestServers.h"
#include "Sync/RemotePaths.h"
#include "Sync/SyncError.h"
#include "UUID.h"

using namespace drovane;
using namespace drovane::test;

namespace {

// One server for the whole executable; each store gets a prefix of its own, so each starts over an empty remote.
const S3TestServer& sharedServer() {
    // A function-local static, so the server starts on first use by the contract suite and is
    // shared by every store it makes.
    static const S3TestServer server;  // stopped, and its folder removed, when the executable ends
    return server;
}

}  // namespace

// Runs the shared store contract against the signing test server, each store built by the lambda
// with a fresh prefix.
INSTANTIATE_TEST_SUITE_P(S3, RemoteStoreContract,
                         testing::Values(RemoteStoreFactory{"TestServer", [] { return sharedServer().store(); },
                                                            false}),
                         RemoteStoreFactory::name);

TEST(S3TestServer, ObjectsWithAnyNameRoundTripThroughASigningServer) {
    // A server of its own for this test, so its objects and listings are separate from the shared
    // one.
    S3TestServer server;
    auto store = server.store("vault/");
    // Keys with spaces, punctuation, non-ASCII bytes, reserved URL characters and a literal
    // percent escape must all be encoded so that the server's signature check still passes.
    const std::vector<std::string> paths{
        "items/a b.vitem",         "items/tilde~bang!quote'star*",     "items/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
        "items/+plus=eq&amp;%25;", "items/(round)[square]{curly}@$,:", "vault.vhdr"};
    std::map<std::string, std::string> expected;
    for (const std::string& path : paths) {
        std::string etag = store->put(path, asBytes(path), std::nullopt);
        EXPECT_EQ(etag.front(), '"') << "S3 ETags are quoted";
        EXPECT_EQ(store->get(path), (RemoteObject{toBytes(path), etag})) << path;
        // Only the paths under items/ belong in that listing; vault.vhdr lies outside the prefix.
        if (path.rfind("items/", 0) == 0) expected[path] = etag;
    }
    // list maps each path, relative to the store prefix, to its ETag.
    EXPECT_EQ(store->list("items/"), expected);

    // A doubled slash is an empty key piece of its own: another object than the one without it.
    std::string doubled = store->put("items//a b.vitem", asBytes("doubled"), std::nullopt);
    // Writing the doubled path left the single-slash object and its tag untouched.
    EXPECT_EQ(store->get("items/a b.vitem"), (RemoteObject{toBytes("items/a b.vitem"), expected["items/a b.vitem"]}));
    EXPECT_EQ(store->get("items//a b.vitem"), (RemoteObject{toBytes("doubled"), doubled}));
}

TEST(S3TestServer, VerifyFindsTheBucket) {
    S3TestServer server;
    EXPECT_NO_THROW(server.store()->verify());
}

TEST(S3TestServer, WrongCredentialsOrClockAreUnauthorized) {
    S3TestServer server;
    // The third argument is a secret other than the server's; verify, get and put each turn the
    // refusal into unauthorized.
    auto wrongSecret = server.store("", "vault", "not the secret");
    EXPECT_EQ(syncErrorOf([&] { wrongSecret->verify(); }), SyncError::unauthorized());
    EXPECT_EQ(syncErrorOf([&] { wrongSecret->get("vault.vhdr"); }), SyncError::unauthorized());
    EXPECT_EQ(syncErrorOf([&] { wrongSecret->put("vault.vhdr", asBytes("x"), std::nullopt); }),
              SyncError::unauthorized());

    // The right secret with an access key the server does not know is refused the same way.
    S3Config otherKey = server.config("vault/");
    otherKey.accessKeyID = "AKIDSOMEONEELSE";
    EXPECT_EQ(syncErrorOf([&] { S3Store(otherKey, S3TestServer::secretKey).verify(); }), SyncError::unauthorized());

    // The clock given returns an hour before now, so requests carry a stale signing time and the
    // server rejects them.
    S3Store lateClock(server.config("vault/"), S3TestServer::secretKey, SyncNetwork::session(),
                      [] { return now() - 3600; });
    EXPECT_EQ(syncErrorOf([&] { lateClock.verify(); }), SyncError::unauthorized());
    // None of the refused puts wrote anything, so the listing is empty.
    EXPECT_EQ(server.store("vault/")->list(""), (std::map<std::string, std::string>{})) << "nothing was written";
}

TEST(S3TestServer, MissingBucketIsNotFoundButReadsAsAbsent) {
    S3TestServer server;
    auto store = server.store("", "no-such-bucket");
    const SyncError missing = SyncError::notFound("bucket no-such-bucket");
    EXPECT_EQ(syncErrorOf([&] { store->verify(); }), missing);
    EXPECT_EQ(syncErrorOf([&] { store->list("items/"); }), missing);
    EXPECT_EQ(syncErrorOf([&] { store->put("vault.vhdr", asBytes("x"), std::nullopt); }), missing);
    // get and remove treat the missing bucket as a missing object, while verify, list and put
    // report it as not found.
    EXPECT_EQ(store->get("vault.vhdr"), std::nullopt);
    EXPECT_NO_THROW(store->remove("vault.vhdr", std::nullopt));
}

TEST(S3TestServer, ListsThousandsOfObjectsAcrossPages) {
    S3TestServer server;  // pages of 1,000 keys, as S3 gives them
    auto store = server.store("big/");
    constexpr int count = 2500;
    std::vector<std::string> paths;
    // 2,500 keys take three pages of 1,000, so the listing must follow the continuation tokens to
    // the end.
    for (int i = 0; i < count; ++i) paths.push_back(RemotePaths::item(UUID::random()));

    std::vector<std::map<std::string, std::string>> written(8);
    std::vector<std::thread> writers;
    // Eight threads write interleaved slices of the paths, each into a map of its own, so no map
    // is shared between threads.
    for (size_t w = 0; w < written.size(); ++w)
        writers.emplace_back([&, w] {
            for (size_t i = w; i < paths.size(); i += written.size())
                written[w][paths[i]] = store->put(paths[i], asBytes(paths[i]), std::nullopt);
        });
    for (auto& writer : writers) writer.join();
    // These two are written after the items: vault.vhdr is outside items/, and the key one folder
    // deeper is not expected either, so list must return only direct children of the prefix.
    store->put("vault.vhdr", asBytes("h"), std::nullopt);
    store->put("items/deeper/x.vitem", asBytes("d"), std::nullopt);

    std::map<std::string, std::string> expected;
    for (const auto& part : written) expected.insert(part.begin(), part.end());
    // The paths are random UUIDs; a duplicate would shrink the map, and this catches it before the
    // listing is compared.
    ASSERT_EQ(expected.size(), static_cast<size_t>(count));
    EXPECT_EQ(store->list("items/"), expected);
}

TEST(S3TestServer, SmallPagesListTheSameAsOnePage) {
    // Seven objects in pages of two take four pages, the last one short, so the token loop runs
    // several times.
    S3TestServer server(S3TestServer::Options{.pageSize = 2});
    auto store = server.store();
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 7; ++i) {
        std::string path = RemotePaths::item(UUID::random());
        expected[path] = store->put(path, asBytes(std::to_string(i)), std::nullopt);
    }
    EXPECT_EQ(store->list("items/"), expected);
}

TEST(S3TestServer, ConcurrentCreatesOfOnePathHaveExactlyOneWinner) {
    // The write delay keeps both creates open long enough that they overlap on the server.
    S3TestServer server(S3TestServer::Options{.writeDelaySeconds = 0.3});
    auto first = server.store("race/");
    auto second = server.store("race/");
    // Both writers create the same path with no ETag, which makes each write succeed only if the
    // object is absent.
    const std::string path = RemotePaths::manifest;
    std::atomic<int> wins = 0, conflicts = 0;
    auto attempt = [&](S3Store& store, const char* text) {
        try {
            store.put(path, asBytes(text), std::nullopt);
            ++wins;
        } catch (const SyncError& e) {
            // The loser must get a conflict for this path and no other error.
            EXPECT_EQ(e, SyncError::conflict(path)) << e.what();
            ++conflicts;
        }
    };
    std::thread a([&] { attempt(*first, "first"); });
    std::thread b([&] { attempt(*second, "second"); });
    a.join();
    b.join();
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(conflicts, 1);
}

TEST(S3rver, StoreWorksAndTheProbeFindsConditionsIgnored) {
    S3rverServer server;
    auto store = server.store();
    EXPECT_NO_THROW(store->verify());

    const std::string path = RemotePaths::item(UUID::random());
    std::string etag = store->put(path, asBytes("one"), std::nullopt);
    EXPECT_EQ(store->get(path), (RemoteObject{toBytes("one"), etag}));
    EXPECT_EQ(store->list("items/"), (std::map<std::string, std::string>{{path, etag}}));
    // A replace conditional on the current tag, which goes through here since the tag matches,
    // checked or not.
    std::string next = store->put(path, asBytes("two with a blank"), etag);
    EXPECT_NE(next, etag);
    EXPECT_EQ(store->list("items/").at(path), next);
    store->remove(path, next);
    EXPECT_EQ(store->get(path), std::nullopt);

    // Against s3rver the probe finds conditions not enforced, with the reason that a create-only
    // write overwrote an existing object.
    EXPECT_EQ(store->probeConditionalWrites(), ProbeResult::notEnforced(RemoteStore::createOnlyOverwroteReason));
    EXPECT_TRUE(store->list("items/").empty()) << "the probe cleans up after itself";

    // s3rver accepts any Signature Version 4 signature unchecked; our own server is the one that checks them.
}
