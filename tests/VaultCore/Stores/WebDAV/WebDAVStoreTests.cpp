// The store's handling of answers a stock server does not give on demand, against a scripted loopback server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Support/ErrorChecks.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/SyncErrorPrinting.h"
#include "Sync/SyncError.h"
#include "Sync/WebDAVStore.h"

namespace drovane {
namespace {
using test::syncErrorOf;

using test::LoopbackHTTPServer;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Builds the raw HTTP reply text that a script entry holds, with the default of an empty body and
// no extra headers.
std::string reply(int status, const std::string& body = "", const Headers& headers = {}) {
    return LoopbackHTTPServer::response(status, body, headers);
}

// Answers each request with the next scripted reply (500 once the script runs out). An OPTIONS request is
// answered apart, without WebDAV locks unless `locking`, and is left out of requests() and calls().
class ScriptedServer {
  public:
    // Replies are handed out strictly in the order given. `locking` only changes the DAV header
    // that OPTIONS advertises.
    explicit ScriptedServer(std::vector<std::string> replies, bool locking = false)
        : replies_(std::move(replies)), locking_(locking) {}

    // Resolves the path against the loopback server's own address, so tests can also try a base
    // without the trailing slash.
    std::string base(const std::string& path = "/dav/vault/") const { return server_.url(path); }
    // Copies of the recorded requests without OPTIONS, so counts and indexes line up one to one
    // with the script.
    std::vector<LoopbackHTTPServer::Request> requests() const {
        std::vector<LoopbackHTTPServer::Request> scripted;
        for (const auto& request : server_.requests())
            if (request.method != "OPTIONS") scripted.push_back(request);
        return scripted;
    }
    // Shortens each request to "METHOD target" so the order of calls can be compared as one
    // vector.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& request : requests()) out.push_back(request.method + " " + request.target);
        return out;
    }

  private:
    // Serializes taking the next reply, so each scripted reply is handed out only once even if
    // requests overlap.
    std::mutex mutex_;
    std::vector<std::string> replies_;
    bool locking_;
    size_t next_ = 0;
    // Declared after the members its handler reads, so those are constructed before it starts and
    // it is destroyed before them. OPTIONS returns before taking the lock and does not advance
    // next_. "1,2" advertises WebDAV class 2, which means locking; "1" advertises plain class 1
    // only.
    LoopbackHTTPServer server_{[this](const LoopbackHTTPServer::Request& request) {
        if (request.method == "OPTIONS") return reply(200, "", {{"DAV", locking_ ? "1,2" : "1"}});
        std::lock_guard lock(mutex_);
        // Once the script is used up, every further request gets 500, which makes an unexpected
        // extra request fail loudly.
        return next_ < replies_.size() ? replies_[next_++] : reply(500);
    }};
};

// The error expected whenever the server gives no usable tag. It carries status 0 rather than the
// HTTP status.
const SyncError noETags = SyncError::remote(0, WebDAVStore::noETagsMessage);

// The constructor validates the address before any request is sent: plain http to a LAN address is
// refused, and a string without a scheme is not a URL.
TEST(WebDAVStore, AcceptsOnlySecureAddressesAndNamesItsHost) {
    EXPECT_EQ(
        syncErrorOf([] { WebDAVStore("http://192.168.1.10/dav/", "u", "p"); }),
        SyncError::remote(0, "The address must start with https:// (plain http is only accepted for localhost)."));
    EXPECT_EQ(syncErrorOf([] { WebDAVStore("dav/vault", "u", "p"); }),
              SyncError::remote(0, "The address is not a valid URL."));
    // The display name keeps only the host, so the port and the path are dropped:
    // "localhost:8080/dav/" becomes "WebDAV localhost".
    EXPECT_EQ(WebDAVStore("http://localhost:8080/dav/", "", "").displayName(), "WebDAV localhost");
    EXPECT_EQ(WebDAVStore("https://cloud.example.com/remote.php/dav/", "u", "p").displayName(),
              "WebDAV cloud.example.com");
}

TEST(WebDAVStore, BuildsTheSameAddressesWithOrWithoutATrailingSlash) {
    for (const std::string& base : {std::string("/dav/vault/"), std::string("/dav/vault")}) {
        // Three 404s: get turns a 404 into nullopt and list turns it into an empty listing, so
        // none of the three calls throws.
        ScriptedServer server({reply(404), reply(404), reply(404)});
        WebDAVStore store(server.base(base), "u", "p");
        store.get("items/x y.vitem");
        store.list("items/");
        store.get("");
        // The blank is sent as %20, the listing asks for the collection itself, and an empty path
        // addresses the base folder.
        EXPECT_EQ(server.calls(), (std::vector<std::string>{"GET /dav/vault/items/x%20y.vitem",
                                                            "PROPFIND /dav/vault/items/", "GET /dav/vault/"}))
            << base;
    }
}

TEST(WebDAVStore, SendsBasicCredentialsAndItsNameWithEveryRequest) {
    // Each expected value is the Base64 of the name and password joined by one colon. The
    // password's own colons are carried as they are, and an empty pair still sends the separator.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"alice", "pa:ss:word", "YWxpY2U6cGE6c3M6d29yZA=="},
        {"alice", "", "YWxpY2U6"},
        {"", "", "Og=="},
    };
    for (const auto& [user, password, encoded] : cases) {
        ScriptedServer server({reply(404)});
        // A 404 makes get return nullopt, so only the request's headers matter here.
        WebDAVStore(server.base(), user, password).get("vault.vhdr");
        auto request = server.requests().at(0);
        EXPECT_EQ(request.header("authorization"), "Basic " + encoded);
        EXPECT_EQ(request.header("user-agent"), "Drovane");
    }
}

TEST(WebDAVStore, RefusesDotSegmentsBeforeSendingAnything) {
    // With an empty script, any request sent would be recorded; the check at the end proves the
    // path is rejected locally.
    ScriptedServer server({});
    WebDAVStore store(server.base(), "u", "p");
    EXPECT_EQ(syncErrorOf([&] { store.get("items/../../secret"); }).kind(), SyncError::Kind::remote);
    EXPECT_EQ(syncErrorOf([&] { store.put("../x", asBytes("a"), std::nullopt); }).kind(), SyncError::Kind::remote);
    EXPECT_TRUE(server.requests().empty());
}

TEST(WebDAVStore, ReadsObjectsAndNeedsTheirETags) {
    // The six replies are consumed one by one by the six get calls below, in the same order.
    ScriptedServer server({reply(200, "bytes", {{"ETag", "\"abc\""}}), reply(404), reply(200, "no tag"),
                           reply(200, "x", {{"ETag", "W/\"weak\""}}), reply(401), reply(500)});
    WebDAVStore store(server.base(), "u", "p");
    EXPECT_EQ(store.get("vault.vhdr"), (RemoteObject{toBytes("bytes"), "\"abc\""}));
    EXPECT_EQ(store.get("vault.vhdr"), std::nullopt);
    EXPECT_EQ(syncErrorOf([&] { store.get("vault.vhdr"); }), noETags);
    // A weak tag is accepted, with its W/ prefix stripped: W/"weak" becomes "weak".
    EXPECT_EQ(store.get("vault.vhdr")->etag, "\"weak\"");
    EXPECT_EQ(syncErrorOf([&] { store.get("vault.vhdr"); }), SyncError::unauthorized());
    EXPECT_EQ(syncErrorOf([&] { store.get("vault.vhdr"); }),
              SyncError::remote(500, "unexpected response for vault.vhdr"));
}

TEST(WebDAVStore, PutSendsExactlyOneConditionAndTheBody) {
    // 201 answers the creation and 204 the replacement; each returned tag comes from the reply's
    // ETag header.
    ScriptedServer server({reply(201, "", {{"ETag", "\"1\""}}), reply(204, "", {{"ETag", "\"2\""}})});
    WebDAVStore store(server.base(), "u", "p");
    EXPECT_EQ(store.put("manifest.vman", asBytes("one"), std::nullopt), "\"1\"");
    EXPECT_EQ(store.put("manifest.vman", asBytes(""), std::string("\"1\"")), "\"2\"");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // A creation must not overwrite: it sends If-None-Match: * and no If-Match. A replacement
    // sends only If-Match with the caller's tag.
    EXPECT_EQ(requests[0].header("if-none-match"), "*");
    EXPECT_EQ(requests[0].headers.count("if-match"), 0u);
    EXPECT_EQ(requests[0].body, "one");
    EXPECT_EQ(requests[0].header("content-type"), "application/octet-stream");
    EXPECT_EQ(requests[1].header("if-match"), "\"1\"");
    EXPECT_EQ(requests[1].headers.count("if-none-match"), 0u);
    // An empty body still states its length as 0.
    EXPECT_EQ(requests[1].header("content-length"), "0");
}

TEST(WebDAVStore, MissingParentIsCreatedOnceAndASecond409IsAConflict) {
    // The PUT gets 409 because a parent is missing. Parents are then made from the top down; 405
    // for items/sub/ counts as "already there"; and the PUT is sent once more.
    ScriptedServer made({reply(409), reply(201), reply(405), reply(201, "", {{"ETag", "\"n\""}})});
    WebDAVStore store(made.base(), "u", "p");
    EXPECT_EQ(store.put("items/sub/x.vitem", asBytes("a"), std::nullopt), "\"n\"");
    EXPECT_EQ(made.calls(),
              (std::vector<std::string>{"PUT /dav/vault/items/sub/x.vitem", "MKCOL /dav/vault/items/",
                                        "MKCOL /dav/vault/items/sub/", "PUT /dav/vault/items/sub/x.vitem"}));

    // After one round of creating parents, a second 409 is a conflict. No third PUT follows, so
    // exactly three requests are sent.
    ScriptedServer again({reply(409), reply(201), reply(409)});
    EXPECT_EQ(
        syncErrorOf([&] { WebDAVStore(again.base(), "u", "p").put("items/x.vitem", asBytes("a"), std::nullopt); }),
        SyncError::conflict("items/x.vitem"));
    EXPECT_EQ(again.requests().size(), 3u);

    // A 403 while creating a parent is reported as unauthorized rather than as a conflict.
    ScriptedServer refused({reply(409), reply(403)});
    EXPECT_EQ(
        syncErrorOf([&] { WebDAVStore(refused.base(), "u", "p").put("items/x.vitem", asBytes("a"), std::nullopt); }),
        SyncError::unauthorized());
}

TEST(WebDAVStore, StatusesOfAnUploadMapToTheContract) {
    struct Case {
        std::vector<std::string> replies;
        std::optional<std::string> ifMatch;
        SyncError expected;
    };
    // Only a refused replacement (412 with an If-Match) triggers one follow-up read. A 412 on a
    // creation means the object already exists, and the upload stops there.
    const Case cases[] = {
        {{reply(412)}, std::nullopt, SyncError::conflict("items/x.vitem")},
        // A refused replacement looks at the current version; here another one is there, or none at all.
        {{reply(412), reply(200, "", {{"ETag", "\"other\""}})}, "\"mine\"", SyncError::conflict("items/x.vitem")},
        {{reply(412), reply(404)}, "\"mine\"", SyncError::conflict("items/x.vitem")},
        {{reply(404)}, "\"mine\"", SyncError::conflict("items/x.vitem")},
        {{reply(404)}, std::nullopt, SyncError::notFound("items/x.vitem")},
        {{reply(401)}, std::nullopt, SyncError::unauthorized()},
        {{reply(507)}, std::nullopt, SyncError::remote(507, "unexpected response for items/x.vitem")},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.replies);
        WebDAVStore store(server.base(), "u", "p");
        EXPECT_EQ(syncErrorOf([&] { store.put("items/x.vitem", asBytes("a"), c.ifMatch); }), c.expected)
            << c.expected.what();
        // The store must send exactly as many requests as the case scripts, so no extra retry or
        // read follows the outcome.
        EXPECT_EQ(server.requests().size(), c.replies.size()) << c.expected.what();
    }
}

TEST(WebDAVStore, AnUploadWithoutETagReadsItsOwnBytesBack) {
    // The PUT reply has no ETag, so the store GETs the object. The body matches what was sent, and
    // the weak tag W/"t" is returned as "t".
    ScriptedServer same({reply(201), reply(200, "mine", {{"ETag", "W/\"t\""}})});
    EXPECT_EQ(WebDAVStore(same.base(), "u", "p").put("items/x.vitem", asBytes("mine"), std::nullopt), "\"t\"");
    EXPECT_EQ(same.calls().back(), "GET /dav/vault/items/x.vitem");

    // Another device wrote in between: its tag must not pass for ours.
    ScriptedServer overtaken({reply(204), reply(200, "theirs", {{"ETag", "\"t2\""}})});
    EXPECT_EQ(syncErrorOf([&] {
                  // The body read back differs from what was uploaded, so the tag that came with
                  // it is not taken and the write is a conflict.
                  WebDAVStore(overtaken.base(), "u", "p").put("items/x.vitem", asBytes("mine"), std::string("\"t\""));
              }),
              SyncError::conflict("items/x.vitem"));

    ScriptedServer tagless({reply(201), reply(200, "mine")});
    // `{}` here is an empty optional, i.e. a creation. The bytes match but the GET also lacks an
    // ETag, so the server is judged to give no tags.
    EXPECT_EQ(syncErrorOf([&] { WebDAVStore(tagless.base(), "u", "p").put("items/x.vitem", asBytes("mine"), {}); }),
              noETags);
}

TEST(WebDAVStore, ListsOneLevelWithDecodedNames) {
    // The entries test each filter in turn: the collection itself, an absolute-URL href, a
    // subfolder, a bad percent escape, and an escaped slash with dot-dot.
    const std::string body = R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">
<d:response><d:href>/dav/vault/items/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>
<d:getetag>"dir"</d:getetag></d:prop></d:propstat></d:response>
<d:response><d:href>/dav/vault/items/a%20b.vitem</d:href><d:propstat><d:prop><d:getetag>"1"</d:getetag>
</d:prop></d:propstat></d:response>
<d:response><d:href>https://example.com/dav/vault/items/C.vitem</d:href><d:propstat><d:prop><d:getetag>W/"2"</d:getetag>
</d:prop></d:propstat></d:response>
<d:response><d:href>/dav/vault/items/sub/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>
</d:resourcetype></d:prop></d:propstat></d:response>
<d:response><d:href>/dav/vault/items/bad%zz</d:href><d:propstat><d:prop><d:getetag>"3"</d:getetag>
</d:prop></d:propstat></d:response>
<d:response><d:href>/dav/vault/items/a%2F..%2Fb</d:href><d:propstat><d:prop><d:getetag>"4"</d:getetag>
</d:prop></d:propstat></d:response>
</d:multistatus>)";
    ScriptedServer server({reply(207, body)});
    auto listing = WebDAVStore(server.base(), "u", "p").list("items/");
    // Only the two objects remain: "a%20b" is decoded to a blank, the absolute URL is cut to its
    // path, and W/"2" loses its prefix. Collections, the undecodable %zz and the name that would
    // decode to a/../b are all dropped.
    EXPECT_EQ(listing, (std::map<std::string, std::string>{{"items/a b.vitem", "\"1\""}, {"items/C.vitem", "\"2\""}}));
    auto request = server.requests().at(0);
    // Depth 1 asks for the folder and its direct children only, which is the one-level listing.
    EXPECT_EQ(request.header("depth"), "1");
    EXPECT_EQ(request.header("content-type"), "application/xml");
    // The length check and the exact-text check together pin down the request body byte for byte.
    EXPECT_EQ(request.body.size(), 124u);
    EXPECT_EQ(request.body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/>"
              "<d:resourcetype/></d:prop></d:propfind>");
}

TEST(WebDAVStore, ListingFailures) {
    const std::string tagless = R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/dav/vault/items/a.vitem)"
                                R"(</d:href></d:response></d:multistatus>)";
    // A tagless entry is an object another client is writing: listed with the tag its headers show once the write
    // is done, otherwise left to the next round. Never a verdict on the server's tags.
    ScriptedServer server({reply(404), reply(200, "<x/>"), reply(207, tagless), reply(200), reply(207, tagless),
                           reply(404), reply(207, tagless), reply(200, "", {{"ETag", "W/\"7\""}}), reply(207, tagless),
                           reply(423), reply(207, tagless), reply(401), reply(207, "<broken")});
    WebDAVStore store(server.base(), "u", "p");
    // 404 for the collection means an empty listing.
    EXPECT_TRUE(store.list("items/").empty());
    // A listing must come back as 207; a 200 with XML is still unexpected.
    EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }), SyncError::remote(200, "unexpected response for items/"));
    EXPECT_TRUE(store.list("items/").empty());  // written, tag not yet shown
    EXPECT_TRUE(store.list("items/").empty());  // locked for a new object
    // A follow-up reply carrying W/"7" puts the entry into the listing with the tag "7".
    EXPECT_EQ(store.list("items/"), (std::map<std::string, std::string>{{"items/a.vitem", "\"7\""}}));
    EXPECT_TRUE(store.list("items/").empty());  // locked
    // 401 on the follow-up request is not swallowed like 404 or 423 but becomes unauthorized.
    EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }), SyncError::unauthorized());
    EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }),
              SyncError::remote(207, "the server's listing is not valid XML"));
}

TEST(WebDAVStore, RemoveStatuses) {
    struct Case {
        std::vector<std::string> replies;
        std::optional<std::string> ifMatch;
        std::optional<SyncError> expected;
    };
    // A removal treats 404 as success, because the object is already gone. 200, 202 and 204 all
    // count as done.
    const Case cases[] = {
        {{reply(204)}, "\"e\"", std::nullopt},
        {{reply(404)}, "\"e\"", std::nullopt},
        {{reply(200)}, std::nullopt, std::nullopt},
        {{reply(202)}, std::nullopt, std::nullopt},
        {{reply(412)}, std::nullopt, SyncError::conflict("items/x.vitem")},
        {{reply(412), reply(200, "", {{"ETag", "\"new\""}})}, "\"e\"", SyncError::conflict("items/x.vitem")},
        {{reply(412), reply(404)}, "\"e\"", std::nullopt},  // gone meanwhile: removed all the same
        {{reply(403)}, std::nullopt, SyncError::unauthorized()},
        {{reply(500)}, "\"e\"", SyncError::remote(500, "unexpected response for items/x.vitem")},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.replies);
        WebDAVStore store(server.base(), "u", "p");
        // With `locking` off the store takes no lock, so the first request is the DELETE itself.
        if (c.expected)
            EXPECT_EQ(syncErrorOf([&] { store.remove("items/x.vitem", c.ifMatch); }), *c.expected);
        else
            EXPECT_NO_THROW(store.remove("items/x.vitem", c.ifMatch));
        auto first = server.requests().at(0);
        EXPECT_EQ(first.method, "DELETE");
        // The If-Match header carries the caller's tag, or is compared with an empty value when no
        // tag was given.
        EXPECT_EQ(first.header("if-match"), c.ifMatch.value_or(""));
    }
}

TEST(WebDAVStore, VerifyCreatesTheBaseFolderWhenMissing) {
    // PROPFIND on the base gets 404, so the store sends MKCOL; 201 completes verify.
    ScriptedServer missing({reply(404), reply(201)});
    WebDAVStore(missing.base(), "u", "p").verify();
    EXPECT_EQ(missing.calls(), (std::vector<std::string>{"PROPFIND /dav/vault/", "MKCOL /dav/vault/"}));
    // Depth 0 and no body: verify only asks whether the folder exists, not for its contents.
    EXPECT_EQ(missing.requests().at(0).header("depth"), "0");
    EXPECT_TRUE(missing.requests().at(0).body.empty());
    EXPECT_EQ(missing.requests().at(0).headers.count("content-type"), 0u);

    // Any 207 counts as the folder being present; the empty body is not parsed.
    ScriptedServer there({reply(207)});
    EXPECT_NO_THROW(WebDAVStore(there.base(), "u", "p").verify());

    const std::pair<std::vector<std::string>, SyncError> failures[] = {
        {{reply(500)}, SyncError::remote(500, "unexpected response for the folder")},
        {{reply(401)}, SyncError::unauthorized()},
        {{reply(404), reply(409)}, SyncError::remote(409, "unexpected response for the folder")},
        {{reply(404), reply(404)}, SyncError::notFound("")},
    };
    for (const auto& [replies, expected] : failures) {
        ScriptedServer server(replies);
        EXPECT_EQ(syncErrorOf([&] { WebDAVStore(server.base(), "u", "p").verify(); }), expected) << expected.what();
    }
}

// MARK: - Write locks

const std::string lockGranted = reply(200, "", {{"Lock-Token", "<opaquelocktoken:t-1>"}});

TEST(WebDAVStore, ConditionalWritesRunUnderAWriteLockWhenTheServerOffersOne) {
    // Six replies for two conditional operations, each of which runs LOCK, the write and UNLOCK in
    // that order.
    ScriptedServer server(
        {lockGranted, reply(201, "", {{"ETag", "\"1\""}}), reply(204), lockGranted, reply(204), reply(204)}, true);
    WebDAVStore store(server.base(), "u", "p");
    EXPECT_EQ(store.put("manifest.vman", asBytes("one"), std::nullopt), "\"1\"");
    store.remove("manifest.vman", std::string("\"1\""));
    EXPECT_EQ(server.calls(),
              (std::vector<std::string>{"LOCK /dav/vault/manifest.vman", "PUT /dav/vault/manifest.vman",
                                        "UNLOCK /dav/vault/manifest.vman", "LOCK /dav/vault/manifest.vman",
                                        "DELETE /dav/vault/manifest.vman", "UNLOCK /dav/vault/manifest.vman"}));
    auto requests = server.requests();
    EXPECT_EQ(requests[0].header("depth"), "0");
    EXPECT_NE(requests[0].body.find("<d:exclusive/>"), std::string::npos);
    // The PUT proves it holds the lock with a tagged If list naming the full URL. The
    // If-None-Match condition is still sent alongside it.
    EXPECT_EQ(requests[1].header("if"), "<" + server.base() + "manifest.vman> (<opaquelocktoken:t-1>)");
    EXPECT_EQ(requests[1].header("if-none-match"), "*");
    // The UNLOCK names the same token that the LOCK returned.
    EXPECT_EQ(requests[2].header("lock-token"), "<opaquelocktoken:t-1>");
    EXPECT_EQ(requests[4].header("if-match"), "\"1\"");
}

TEST(WebDAVStore, AWriteLockHeldElsewhereIsWaitedForAndALockThatNeverComesIsWaitingForThatDevice) {
    // Two 423s mean someone else holds the lock. The third LOCK succeeds, and PUT and UNLOCK
    // follow, for five requests in all.
    ScriptedServer busy({reply(423), reply(423), lockGranted, reply(201, "", {{"ETag", "\"1\""}}), reply(204)}, true);
    EXPECT_EQ(WebDAVStore(busy.base(), "u", "p").put("manifest.vman", asBytes("one"), std::nullopt), "\"1\"");
    EXPECT_EQ(busy.requests().size(), 5u);

    // 400 refusals is more LOCK attempts than the store makes: a 500 from a used-up script would
    // give a different error than busy. No PUT is ever sent while the lock is refused.
    ScriptedServer stuck(std::vector<std::string>(400, reply(423)), true);
    EXPECT_EQ(
        syncErrorOf([&] { WebDAVStore(stuck.base(), "u", "p").put("manifest.vman", asBytes("one"), std::nullopt); }),
        SyncError::busy("manifest.vman"));
    for (const auto& request : stuck.requests()) EXPECT_EQ(request.method, "LOCK");
    // An unconditional removal meets the lock directly.
    ScriptedServer lockedRemoval({reply(423)}, true);
    // An unconditional removal takes no lock, so its DELETE gets the 423 and that becomes busy.
    EXPECT_EQ(syncErrorOf([&] { WebDAVStore(lockedRemoval.base(), "u", "p").remove("items/a.vitem", std::nullopt); }),
              SyncError::busy("items/a.vitem"));
}

// A device that dies holding a lock must not block the path for long, so locks are short; a write that takes
// longer than that keeps its lock alive.
TEST(WebDAVStore, ShortLocksAreRefreshedWhileALongWriteRuns) {
    // The mutex and condition variable let the blocked PUT handler learn that a refresh LOCK has
    // arrived.
    std::mutex mutex;
    std::condition_variable refreshed;
    bool sawRefresh = false;
    LoopbackHTTPServer server(
        [&](const LoopbackHTTPServer::Request& request) {
            if (request.method == "OPTIONS") return reply(200, "", {{"DAV", "1,2"}});
            // A LOCK without an If header asks for a new lock. One with an If header is a refresh
            // of a held lock.
            if (request.method == "LOCK" && request.header("if").empty()) return lockGranted;
            if (request.method == "LOCK") {
                std::lock_guard guard(mutex);
                sawRefresh = true;
                refreshed.notify_all();
                return reply(200);
            }
            if (request.method == "PUT") {
                // The upload is still under way when the lock's refresh is due.
                std::unique_lock guard(mutex);
                // The PUT is held back until a refresh has arrived, or for at most 60 seconds.
                // Serving::concurrently lets the refresh be handled while this handler waits.
                refreshed.wait_for(guard, std::chrono::seconds(60), [&] { return sawRefresh; });
                return reply(201, "", {{"ETag", "\"1\""}});
            }
            return reply(204);
        },
        LoopbackHTTPServer::Serving::concurrently);
    WebDAVStore store(server.url("/dav/vault/"), "u", "p");
    EXPECT_EQ(store.put("manifest.vman", asBytes("slow"), std::nullopt), "\"1\"");

    std::vector<LoopbackHTTPServer::Request> locks, unlocks;
    for (const auto& request : server.requests()) {
        if (request.method == "LOCK") locks.push_back(request);
        if (request.method == "UNLOCK") unlocks.push_back(request);
    }
    ASSERT_GE(locks.size(), 2u);
    // Both the first lock and its refresh ask for 15 seconds.
    EXPECT_EQ(locks[0].header("timeout"), "Second-15");
    EXPECT_EQ(locks[1].header("timeout"), "Second-15");
    // The refresh names the held token in an untagged If list and sends no body, as WebDAV
    // specifies for refreshing a lock.
    EXPECT_EQ(locks[1].header("if"), "(<opaquelocktoken:t-1>)");
    EXPECT_TRUE(locks[1].body.empty());
    ASSERT_EQ(unlocks.size(), 1u);
    // The UNLOCK being the last request shows that refreshing stops before the lock is given back.
    EXPECT_EQ(server.requests().back().method, "UNLOCK");  // no refresh after the lock is given back
}

// A server that offers no write locks cannot make two conditional writes at once exclusive.
TEST(WebDAVStore, ProbeReportsAServerWithoutWriteLocks) {
    // The default probe's writes all behave; the answer comes from the missing locks.
    ScriptedServer server({reply(201, "", {{"ETag", "\"1\""}}), reply(412), reply(412),
                           reply(200, "", {{"ETag", "\"1\""}}), reply(204, "", {{"ETag", "\"2\""}}), reply(204)});
    // With `locking` off, OPTIONS advertises class 1 only. The verdict is then notEnforced with
    // the no-write-locks reason, even though every scripted write answer matches a server that
    // enforces conditions.
    EXPECT_EQ(WebDAVStore(server.base(), "u", "p").probeConditionalWrites(),
              ProbeResult::notEnforced(WebDAVStore::noWriteLocksReason));
}

}  // namespace
}  // namespace drovane
