// The S3 store's requests and its reading of answers that real servers give only in rare situations (server
// errors, missing ETags, odd listings), over a loopback server that answers as each test says.

#include <gtest/gtest.h>

#include <functional>

#include "Support/ErrorChecks.h"
#include "Support/LoopbackHTTPServer.h"
#include "Sync/S3Store.h"
#include "Sync/SyncError.h"

using namespace drovane;
using namespace drovane::test;

namespace {

using Request = LoopbackHTTPServer::Request;
using Headers = std::vector<std::pair<std::string, std::string>>;

std::string answer(int status, const std::string& body = "", const Headers& headers = {}) {
    return LoopbackHTTPServer::response(status, body, headers);
}

std::string s3Error(int status, const std::string& code) {
    return answer(status, "<?xml version=\"1.0\"?><Error><Code>" + code + "</Code><Message>m</Message></Error>");
}

std::string listing(const std::vector<std::pair<std::string, std::string>>& objects, bool truncated = false,
                    const std::optional<std::string>& token = std::nullopt) {
    std::string xml = "<ListBucketResult><IsTruncated>" + std::string(truncated ? "true" : "false") + "</IsTruncated>";
    for (const auto& [key, etag] : objects)
        xml += "<Contents><Key>" + key + "</Key><ETag>" + etag + "</ETag></Contents>";
    if (token) xml += "<NextContinuationToken>" + *token + "</NextContinuationToken>";
    return answer(200, xml + "</ListBucketResult>");
}

S3Store storeAt(const LoopbackHTTPServer& server, const std::string& prefix = "vault/") {
    return S3Store(S3Config(server.url(""), "eu-test-1", "b", prefix, "AKID"), "secret");
}

}  // namespace

TEST(S3Store, CreationChecksTheConfiguration) {
    auto create = [](const std::string& endpoint, const std::string& bucket, const std::string& accessKey,
                     const std::string& secret) {
        return syncErrorOf([&] { S3Store(S3Config(endpoint, "", bucket, "", accessKey), secret); });
    };
    EXPECT_EQ(create("https://s3.example.com", "", "AK", "SK"), SyncError::notConfigured());
    EXPECT_EQ(create("https://s3.example.com", "b", "", "SK"), SyncError::notConfigured());
    EXPECT_EQ(create("https://s3.example.com", "b", "AK", ""), SyncError::notConfigured());
    EXPECT_EQ(create("not an address", "b", "AK", "SK"), SyncError::notConfigured());
    EXPECT_EQ(
        create("http://192.168.1.10:9000", "b", "AK", "SK"),
        SyncError::remote(0, "The address must start with https:// (plain http is only accepted for localhost)."));
    EXPECT_NO_THROW(S3Store(S3Config("http://localhost:9000", "", "b", "", "AK"), "SK"));
    EXPECT_EQ(S3Store(S3Config("https://s3.example.com", "", "my-bucket", "", "AK"), "SK").displayName(),
              "S3 my-bucket");
}

TEST(S3Store, AddressesArePathStyleWithEveryPieceEscapedOnce) {
    S3Store store(S3Config("https://s3.example.com:9000/base/", "", "b.1", "vault/", "AK"), "SK");
    EXPECT_EQ(store.requestURL("vault/items/x.vitem"), "https://s3.example.com:9000/base/b.1/vault/items/x.vitem");
    EXPECT_EQ(store.requestURL("a b//c~!\xc3\xa9"), "https://s3.example.com:9000/base/b.1/a%20b//c~%21%C3%A9");
    EXPECT_EQ(store.requestURL("", {{"list-type", "2"}, {"prefix", "vault/items/"}}),
              "https://s3.example.com:9000/base/b.1?list-type=2&prefix=vault%2Fitems%2F");
    S3Store bare(S3Config("http://[::1]:8080", "", "b", "", "AK"), "SK");
    EXPECT_EQ(bare.requestURL("k"), "http://[::1]:8080/b/k");
}

TEST(S3Store, SendsSignedRequestsWithOneConditionalHeader) {
    LoopbackHTTPServer server([](const Request& request) {
        if (request.method == "PUT") return answer(200, "", {{"ETag", "\"new\""}});
        return listing({});
    });
    S3Store store = storeAt(server);
    EXPECT_EQ(store.put("items/a b.vitem", asBytes("data"), std::nullopt), "\"new\"");
    EXPECT_EQ(store.put("items/a b.vitem", asBytes("more"), std::string("\"old\"")), "\"new\"");
    store.list("items/");

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/b/vault/items/a%20b.vitem");
    EXPECT_EQ(requests[0].header("if-none-match"), "*");
    EXPECT_EQ(requests[0].header("if-match"), "");
    EXPECT_EQ(requests[0].body, "data");
    EXPECT_EQ(requests[0].header("x-amz-content-sha256"), SigV4::sha256Hex(asBytes("data")));
    EXPECT_NE(requests[0]
                  .header("authorization")
                  .find("SignedHeaders=host;if-none-match;x-amz-content-sha256;x-amz-date, Signature="),
              std::string::npos);
    EXPECT_NE(requests[0].header("authorization").find("Credential=AKID/"), std::string::npos);
    EXPECT_EQ(requests[0].header("user-agent"), "Drovane");
    EXPECT_EQ(requests[1].header("if-match"), "\"old\"");
    EXPECT_EQ(requests[1].header("if-none-match"), "");
    EXPECT_EQ(requests[2].method, "GET");
    EXPECT_EQ(requests[2].target, "/b?list-type=2&prefix=vault%2Fitems%2F");
    for (const auto& request : requests) EXPECT_EQ(request.headers.count("secret"), 0u);
}

TEST(S3Store, MapsAnswersToResultsAndErrors) {
    struct Case {
        std::string name;
        std::string reply;
        std::function<void(S3Store&)> call;
        std::optional<SyncError> expected;  // nullopt: the call succeeds
    };
    const std::string path = "items/x.vitem";
    auto get = [&](S3Store& s) { s.get(path); };
    auto create = [&](S3Store& s) { s.put(path, asBytes("d"), std::nullopt); };
    auto replace = [&](S3Store& s) { s.put(path, asBytes("d"), std::string("\"e\"")); };
    auto list = [&](S3Store& s) { s.list("items/"); };
    auto remove = [&](S3Store& s) { s.remove(path, std::nullopt); };
    auto verify = [&](S3Store& s) { s.verify(); };
    const SyncError noETag = SyncError::remote(0, S3Store::noETagMessage);
    const std::vector<Case> cases{
        {"get without ETag", answer(200, "d"), get, noETag},
        {"get with empty ETag", answer(200, "d", {{"ETag", ""}}), get, noETag},
        {"get 500 InternalError", s3Error(500, "InternalError"), get, SyncError::remote(500, "InternalError")},
        {"get 503 empty", answer(503), get, SyncError::remote(503, "unexpected response")},
        {"get 403", s3Error(403, "SignatureDoesNotMatch"), get, SyncError::unauthorized()},
        {"get 401", answer(401), get, SyncError::unauthorized()},
        {"get 301", s3Error(301, "PermanentRedirect"), get, SyncError::remote(301, "PermanentRedirect")},
        {"create 201 with ETag", answer(201, "", {{"ETag", "\"e\""}}), create, std::nullopt},
        {"create without ETag", answer(200), create, noETag},
        {"create 412", s3Error(412, "PreconditionFailed"), create, SyncError::conflict(path)},
        {"create 409", s3Error(409, "ConditionalRequestConflict"), create, SyncError::conflict(path)},
        {"create 404 NoSuchKey", s3Error(404, "NoSuchKey"), create, SyncError::notFound(path)},
        {"create 404 NoSuchBucket", s3Error(404, "NoSuchBucket"), create, SyncError::notFound("bucket b")},
        {"replace 404 NoSuchKey", s3Error(404, "NoSuchKey"), replace, SyncError::conflict(path)},
        {"replace 412", s3Error(412, "PreconditionFailed"), replace, SyncError::conflict(path)},
        {"create 400", s3Error(400, "EntityTooLarge"), create, SyncError::remote(400, "EntityTooLarge")},
        {"list 404 NoSuchBucket", s3Error(404, "NoSuchBucket"), list, SyncError::notFound("bucket b")},
        {"list other 404", answer(404), list, SyncError::notFound("items/")},
        {"list 403", s3Error(403, "AccessDenied"), list, SyncError::unauthorized()},
        {"list not XML", answer(200, "<html>"), list, SyncError::remote(200, "the bucket listing is not valid XML")},
        {"remove 404", s3Error(404, "NoSuchKey"), remove, std::nullopt},
        {"remove 200", answer(200), remove, std::nullopt},
        {"remove 500", s3Error(500, "InternalError"), remove, SyncError::remote(500, "InternalError")},
        {"verify 404 NoSuchBucket", s3Error(404, "NoSuchBucket"), verify, SyncError::notFound("bucket b")},
        {"verify other 404", answer(404, "<Code>NoSuchKey</Code>"), verify, SyncError::notFound("the bucket")},
        {"verify 403", answer(403), verify, SyncError::unauthorized()},
        {"verify 200", listing({}), verify, std::nullopt},
        {"code not UTF-8", answer(500, "<Code>\xff</Code>"), get, SyncError::remote(500, "unexpected response")},
        {"code taken verbatim", answer(500, "<Code> A&amp;B </Code>"), get, SyncError::remote(500, " A&amp;B ")},
        {"code ends before it starts", answer(500, "</Code><Code>X"), get,
         SyncError::remote(500, "unexpected response")},
    };
    for (const Case& c : cases) {
        LoopbackHTTPServer server([&](const Request&) { return c.reply; });
        S3Store store = storeAt(server);
        try {
            c.call(store);
            EXPECT_FALSE(c.expected) << c.name << ": succeeded";
        } catch (const SyncError& e) {
            if (!c.expected)
                ADD_FAILURE() << c.name << ": " << e.what();
            else
                EXPECT_EQ(e, *c.expected) << c.name << ": " << e.what();
        }
    }
}

TEST(S3Store, GetKeepsTheETagAsSentAndReadsAnyMissingObjectAsAbsent) {
    LoopbackHTTPServer server([](const Request& request) {
        if (request.target.find("gone") != std::string::npos) return s3Error(404, "NoSuchBucket");
        return answer(200, "bytes", {{"ETag", "W/\"x\""}});
    });
    S3Store store = storeAt(server);
    EXPECT_EQ(store.get("items/here"), (RemoteObject{toBytes("bytes"), "W/\"x\""}));
    EXPECT_EQ(store.get("items/gone"), std::nullopt);
}

TEST(S3Store, ConditionalRemoveChecksTheETagThenDeletesWithIt) {
    std::string current = "\"v2\"";
    int deleteStatus = 204;
    LoopbackHTTPServer server([&](const Request& request) {
        if (request.method == "GET")
            return current.empty() ? s3Error(404, "NoSuchKey") : answer(200, "x", {{"ETag", current}});
        return deleteStatus == 412 ? s3Error(412, "PreconditionFailed") : answer(deleteStatus);
    });
    S3Store store = storeAt(server);
    const std::string path = "items/x.vitem";

    EXPECT_EQ(syncErrorOf([&] { store.remove(path, std::string("\"v1\"")); }), SyncError::conflict(path));
    EXPECT_EQ(server.requests().size(), 1u) << "a stale ETag deletes nothing";

    store.remove(path, std::string("\"v2\""));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].header("if-match"), "\"v2\"");
    EXPECT_NE(requests[2].header("authorization").find("SignedHeaders=host;if-match;"), std::string::npos);

    // Changed between the check and the delete, on a server that honours If-Match.
    deleteStatus = 412;
    EXPECT_EQ(syncErrorOf([&] { store.remove(path, std::string("\"v2\"")); }), SyncError::conflict(path));

    // Already gone: the delete still goes out, unconditionally, and succeeds.
    current.clear();
    deleteStatus = 204;
    store.remove(path, std::string("\"v2\""));
    requests = server.requests();
    EXPECT_EQ(requests.back().method, "DELETE");
    EXPECT_EQ(requests.back().header("if-match"), "");

    store.remove(path, std::nullopt);
    EXPECT_EQ(server.requests().back().method, "DELETE") << "an unconditional remove reads nothing first";
    EXPECT_EQ(server.requests().size(), requests.size() + 1);
}

TEST(S3Store, RefusesETagsWithControlCharactersBeforeSendingAnything) {
    LoopbackHTTPServer server([](const Request&) { return answer(200, "", {{"ETag", "\"e\""}}); });
    S3Store store = storeAt(server);
    const SyncError refused = SyncError::remote(0, "An ETag holds control characters and cannot be sent.");
    for (const std::string& etag :
         {std::string("\"e\"\r\nX-Injected: 1"), std::string("\"e\"\n"), std::string("a\x01"), std::string("\x7f")}) {
        EXPECT_EQ(syncErrorOf([&] { store.put("items/x", asBytes("d"), etag); }), refused);
        EXPECT_EQ(syncErrorOf([&] { store.remove("items/x", etag); }), refused);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(S3Store, RefusesDotPiecesThatTheTransportWouldResolve) {
    LoopbackHTTPServer server([](const Request&) { return answer(200, "", {{"ETag", "\"e\""}}); });
    S3Store store = storeAt(server);
    for (std::string path : {"items/../vault.vhdr", "./x", "items/."})
        EXPECT_EQ(syncErrorOf([&] { store.get(path); }), SyncError::remote(0, path + " is not a valid store path"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_NO_THROW(store.get("items/.probe-x..y"));
}

TEST(S3Store, ListingKeepsOneLevelBelowThePrefixAcrossPages) {
    LoopbackHTTPServer server([](const Request& request) {
        if (request.target.find("continuation-token=t%2F2") != std::string::npos)
            return listing({{"vault/items/c", "\"c\""}, {"vault/items/a", "\"a2\""}}, true);  // truncated, no token
        return listing({{"vault/items/a", "&quot;a&quot;"},
                        {"vault/items/deeper/d", "\"d\""},
                        {"vault/items/", "\"folder marker\""},
                        {"other/items/x", "\"x\""},
                        {"vault/itemsX", "\"y\""}},
                       true, "t/2");
    });
    S3Store store = storeAt(server);
    auto listed = store.list("items/");
    EXPECT_EQ(listed, (std::map<std::string, std::string>{{"items/a", "\"a2\""}, {"items/c", "\"c\""}}));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].target, "/b?list-type=2&prefix=vault%2Fitems%2F&continuation-token=t%2F2");
}

TEST(S3Store, ListingWithoutPrefixKeepsTopLevelKeys) {
    LoopbackHTTPServer server([](const Request&) {
        return listing({{"vault.vhdr", "\"h\""}, {"items/a", "\"a\""}, {"manifest.vman", "\"m\""}});
    });
    S3Store store = storeAt(server, "");
    EXPECT_EQ(store.list(""),
              (std::map<std::string, std::string>{{"manifest.vman", "\"m\""}, {"vault.vhdr", "\"h\""}}));
}

TEST(S3Store, ListingThatRepeatsATokenFailsInsteadOfLooping) {
    int pages = 0;
    LoopbackHTTPServer server([&](const Request&) {
        ++pages;
        return listing({{"vault/items/a", "\"a\""}}, true, pages % 2 ? "one" : "two");
    });
    S3Store store = storeAt(server);
    EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }),
              SyncError::remote(200, "the bucket listing repeats a continuation token"));
    EXPECT_EQ(pages, 3);
}

TEST(S3Store, ListingThatNeverEndsFailsAfterTheLastAllowedPage) {
    int pages = 0;
    LoopbackHTTPServer server([&](const Request&) {
        ++pages;
        return listing({}, true, "page-" + std::to_string(pages));
    });
    S3Store store = storeAt(server);
    EXPECT_EQ(syncErrorOf([&] { store.list("items/"); }),
              SyncError::remote(200, "the bucket listing has too many pages"));
    EXPECT_EQ(pages, S3Store::maximumListPages);
}

// A server that compares If-Match only with the unquoted ETag (Ceph RGW): a refusal while the object still carries
// the tag sent is retried unquoted, and the store sends it unquoted from then on.
TEST(S3Store, IfMatchRefusedForItsQuotesIsSentUnquoted) {
    std::vector<std::string> conditions;
    LoopbackHTTPServer server([&](const Request& request) {
        if (request.method == "GET") return answer(200, "old", {{"ETag", "\"e\""}});
        conditions.push_back(request.header("if-match"));
        return request.header("if-match") == "e" ? answer(200, "", {{"ETag", "\"f\""}})
                                                 : s3Error(412, "PreconditionFailed");
    });
    S3Store store = storeAt(server);
    EXPECT_EQ(store.put("items/x.vitem", asBytes("new"), std::string("\"e\"")), "\"f\"");
    EXPECT_EQ(store.put("items/x.vitem", asBytes("newer"), std::string("\"e\"")), "\"f\"");
    EXPECT_EQ(conditions, (std::vector<std::string>{"\"e\"", "e", "e"}));
}

// Of two racing conditional writes Ceph RGW may answer the loser with 500: it is a lost race unless the object now
// holds this write's bytes.
TEST(S3Store, ServerErrorOnAConditionalWriteIsDecidedByWhatTheObjectHolds) {
    for (const std::string& held : {std::string("mine"), std::string("theirs")}) {
        LoopbackHTTPServer server([&](const Request& request) {
            if (request.method == "GET") return answer(200, held, {{"ETag", "\"h\""}});
            return s3Error(500, "InternalError");
        });
        S3Store store = storeAt(server);
        if (held == "mine")
            EXPECT_EQ(store.put("items/x.vitem", asBytes("mine"), std::string("\"e\"")), "\"h\"");
        else
            expectError(SyncError::conflict("items/x.vitem"),
                        [&] { store.put("items/x.vitem", asBytes("mine"), std::string("\"e\"")); });
    }
}
