// The WebDAV store against a real Apache 2.4 with mod_dav_fs and Basic authentication, default ETag settings.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Support/ApacheWebDAV.h"
#include "Support/ErrorChecks.h"
#include "Support/RemoteStoreContract.h"
#include "Support/SyncErrorPrinting.h"
#include "Sync/HTTPClient.h"
#include "Sync/WebDAVStore.h"

namespace drovane {
namespace {
using test::syncErrorOf;

using test::apache;
using test::freshStore;
const std::string& user = test::davUser;
const std::string& password = test::davPassword;

}  // namespace

namespace test {
INSTANTIATE_TEST_SUITE_P(WebDAV, RemoteStoreContract,
                         testing::Values(RemoteStoreFactory{"Apache", [] { return freshStore(); }, false}),
                         RemoteStoreFactory::name);
}  // namespace test

namespace {

std::string item(const char* name) { return std::string("items/") + name + ".vitem"; }

TEST(WebDAVApache, WriteIntoAMissingItemsCollectionCreatesIt) {
    auto store = freshStore();
    auto folder = apache().documentRoot() / ("dav" + store->baseURL().substr(store->baseURL().find("/vault")));
    ASSERT_FALSE(std::filesystem::exists(folder / "items"));
    std::string etag = store->put(item("first"), asBytes("hello"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "items"));
    EXPECT_EQ(store->get(item("first")), (RemoteObject{toBytes("hello"), etag}));
}

TEST(WebDAVApache, StaleETagIsAConflictAndWritesNothing) {
    auto store = freshStore();
    std::string first = store->put(RemotePaths::manifest, asBytes("one"), std::nullopt);
    std::string second = store->put(RemotePaths::manifest, asBytes("two"), first);
    EXPECT_EQ(syncErrorOf([&] { store->put(RemotePaths::manifest, asBytes("stale"), first); }),
              SyncError::conflict(RemotePaths::manifest));
    EXPECT_EQ(syncErrorOf([&] { store->remove(RemotePaths::manifest, first); }),
              SyncError::conflict(RemotePaths::manifest));
    EXPECT_EQ(store->get(RemotePaths::manifest), (RemoteObject{toBytes("two"), second}));
}

TEST(WebDAVApache, WrongCredentialsAreUnauthorized) {
    auto good = freshStore();
    good->put(item("x"), asBytes("x"), std::nullopt);
    for (const auto& [name, secret] :
         {std::pair<std::string, std::string>{user, "wrong"}, {"mallory", password}, {"", ""}}) {
        WebDAVStore store(good->baseURL(), name, secret);
        EXPECT_EQ(syncErrorOf([&] { store.get(item("x")); }), SyncError::unauthorized()) << name;
        EXPECT_EQ(syncErrorOf([&] { store.put(item("y"), asBytes("y"), std::nullopt); }), SyncError::unauthorized());
        EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }), SyncError::unauthorized());
        EXPECT_EQ(syncErrorOf([&] { store.remove(item("x"), std::nullopt); }), SyncError::unauthorized());
        EXPECT_EQ(syncErrorOf([&] { store.verify(); }), SyncError::unauthorized());
    }
    EXPECT_TRUE(good->get(item("x")));
}

TEST(WebDAVApache, VerifyMakesTheBaseFolderButNotItsParents) {
    WebDAVStore nested(apache().url("/dav/missing-parent/vault/"), user, password);
    // Apache answers MKCOL below a missing folder with 409, as WebDAV asks.
    EXPECT_EQ(syncErrorOf([&] { nested.verify(); }), SyncError::remote(409, "unexpected response for the folder"));
    EXPECT_FALSE(std::filesystem::exists(apache().documentRoot() / "dav" / "missing-parent"));
    auto store = freshStore();
    EXPECT_NO_THROW(store->verify());
}

TEST(WebDAVApache, ProbeFindsWritesEnforced) {
    auto store = freshStore();
    EXPECT_EQ(store->probeConditionalWrites(), ProbeResult::enforced());
    EXPECT_TRUE(store->list("items/").empty());
}

// Apache calls a file's ETag weak (W/"…") for a second after it changed and then refuses every If-Match. A round
// that rewrites an object right after the previous one must still succeed, and every form of the tag agree.
TEST(WebDAVApache, RewritingRightAfterAWriteWaitsOutTheWeakTag) {
    auto store = freshStore();
    const std::string path = item("hot");
    std::string first = store->put(path, asBytes("1"), std::nullopt);
    EXPECT_EQ(first.rfind("W/", 0), std::string::npos) << first;
    EXPECT_EQ(store->get(path)->etag, first);
    EXPECT_EQ(store->list("items/").at(path), first);

    auto started = std::chrono::steady_clock::now();
    std::string second = store->put(path, asBytes("2"), first);
    std::string third = store->put(path, asBytes("3"), second);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
    EXPECT_EQ(store->get(path), (RemoteObject{toBytes("3"), third}));
    store->remove(path, third);
    EXPECT_EQ(store->get(path), std::nullopt);
}

TEST(WebDAVApache, AnotherDevicesFreshWriteIsAConflictAtOnce) {
    auto mine = freshStore();
    WebDAVStore theirs(mine->baseURL(), user, password);
    const std::string path = RemotePaths::manifest;
    std::string old = mine->put(path, asBytes("base"), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // "base" is old news, its tag strong
    theirs.put(path, asBytes("theirs"), old);

    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(syncErrorOf([&] { mine->put(path, asBytes("mine"), old); }), SyncError::conflict(path));
    // Well under the 5 s a held lock is waited for, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(toString(mine->get(path)->data), "theirs");
}

TEST(WebDAVApache, NamesWithBlanksAndOtherCharactersRoundTrip) {
    auto store = freshStore();
    const std::string path = "items/a b;c%d\u00e9.vitem";
    std::string etag = store->put(path, asBytes("x"), std::nullopt);
    EXPECT_EQ(store->list("items/"), (std::map<std::string, std::string>{{path, etag}}));
    EXPECT_EQ(store->get(path)->etag, etag);
}

// Four computers write one object at once, many times over: exactly one may win each race, whether they replace a
// version or create the object. Stock Apache checks the precondition and writes in two steps, so the store takes a
// WebDAV write lock around every conditional write.
TEST(WebDAVApache, RacingConditionalWritesHaveExactlyOneWinner) {
    auto first = freshStore();
    first->put(item("first"), asBytes("made the items collection"), std::nullopt);
    constexpr int racers = 4;
    std::vector<std::unique_ptr<WebDAVStore>> stores;
    for (int i = 0; i < racers; ++i) stores.push_back(std::make_unique<WebDAVStore>(first->baseURL(), user, password));
    const Bytes body(48 * 1024, 'x');
    // Each race its own object: a replaced object's new tag stays weak for a second, which the store waits out.
    for (int race = 0; race < 30; ++race) {
        const std::string path = item(("race" + std::to_string(race)).c_str());
        std::optional<std::string> ifMatch;
        if (race % 2 == 1) {
            ifMatch = first->put(path, body, std::nullopt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the tag turns strong
        }
        std::atomic<int> winners = 0, conflicts = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < racers; ++i)
            threads.emplace_back([&, i] {
                Bytes mine = body;
                mine[0] = static_cast<uint8_t>('a' + i);
                try {
                    stores[i]->put(path, mine, ifMatch);
                    ++winners;
                } catch (const SyncError& error) {
                    if (error.isConflict()) ++conflicts;
                }
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(winners, 1) << "race " << race;
        EXPECT_EQ(conflicts, racers - 1) << "race " << race;
    }
}

// Another computer writing a new object as the store does: a write lock on the path, the PUT, the unlock. Listings
// at every step answer, never with the verdict that the server gives no tags, and a listed tag is the object's.
TEST(WebDAVApache, ObjectAnotherComputerIsWritingIsNoServerWithoutTags) {
    auto mine = freshStore();
    mine->put(item("first"), asBytes("made the items collection"), std::nullopt);
    const std::string path = item("new");
    HTTPClient http(SyncNetwork::session(), "webdav");
    auto send = [&](const std::string& method, std::vector<std::pair<std::string, std::string>> headers, Bytes body) {
        HTTPRequest request{method, mine->baseURL() + path, std::move(headers), std::move(body)};
        request.headers.emplace_back("Authorization", "Basic " + base64Encode(asBytes(user + ":" + password)));
        return http.send(request).second;
    };
    HTTPResponse locked = send("LOCK", {{"Content-Type", "application/xml"}, {"Depth", "0"}, {"Timeout", "Second-60"}},
                               toBytes("<?xml version=\"1.0\"?><d:lockinfo xmlns:d=\"DAV:\"><d:lockscope><d:exclusive/>"
                                       "</d:lockscope><d:locktype><d:write/></d:locktype></d:lockinfo>"));
    ASSERT_TRUE(locked.status == 200 || locked.status == 201) << locked.status;
    const std::string token = locked.header("Lock-Token").value_or("");
    auto listedRightly = [&] {
        std::map<std::string, std::string> listing = mine->list("items/");
        if (auto listed = listing.find(path); listed != listing.end()) EXPECT_EQ(listed->second, mine->get(path)->etag);
        EXPECT_TRUE(listing.count(item("first")));
    };
    listedRightly();
    HTTPResponse written = send("PUT", {{"If", "(" + token + ")"}, {"Content-Type", "application/octet-stream"}},
                                toBytes("theirs"));
    ASSERT_TRUE(written.status == 201 || written.status == 204) << written.status;
    listedRightly();
    send("UNLOCK", {{"Lock-Token", token}}, {});
    listedRightly();
    EXPECT_EQ(mine->list("items/").count(path), 1u);
}

}  // namespace
}  // namespace drovane
