/*
 * Tests GitHubStore, the remote store over GitHub's REST contents API, against two loopback
 * servers. GitHubContentsServer keeps repositories, branches, commits and blobs and records each
 * request; ScriptedGitHub answers every request with one prepared response. The first server shows
 * what the store sends: headers, percent-encoded paths, the branch in query or body, base64
 * content, git blob identifiers as ETags, blob reads for large files and lost races as conflicts.
 * The second maps each status and body to a result or a SyncError. Setup tests cover names,
 * endpoints and paths refused before any request, and the last test keeps the token out of logs
 * and errors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "Support/GitHubContentsServer.h"
#include "Support/LoopbackHTTPServer.h"
#include "Support/RunProgram.h"
#include "Support/SyncErrorPrinting.h"
#include "Support/TempDir.h"
#include "Sync/GitBlob.h"
#include "Sync/GitHubStore.h"
#include "Sync/SyncError.h"

namespace drovane {

namespace {

using test::GitHubContentsServer;
using test::LoopbackHTTPServer;
using JSON = nlohmann::json;

// The only token the fixture's server accepts; stores built with any other key are answered as
// unauthorized, and the last test checks that neither this token nor parts of it appear in logs or
// errors.
constexpr const char* token = "github_pat_11SECRETTOKEN";

// Runs the call and hands back the SyncError it threw, or nullopt when it returned. Any other
// exception passes through, so EXPECT_EQ can compare an outcome against an expected error or
// against success.
template <class Call>
std::optional<SyncError> errorOf(Call&& call) {
    try {
        call();
    } catch (const SyncError& error) {
        return error;
    }
    return std::nullopt;
}

// A store over the stand-in GitHub with one repository, acme/vault, on the branch "main".
class GitHubStoreTest : public testing::Test {
  protected:
    // Each test gets a fresh server, so the recorded request list starts with the store's own
    // requests; creating the repository is not counted among them, and the request counts below
    // rely on that.
    GitHubStoreTest() { server.createRepository("acme/vault"); }

    // The defaults name the repository and the token the server knows; tests vary the prefix,
    // branch, name or key to reach other repositories or to use an unauthorized token.
    std::unique_ptr<GitHubStore> makeStore(const std::string& prefix = "", const std::string& branch = "main",
                                           const std::string& name = "vault", const std::string& key = token) {
        return std::make_unique<GitHubStore>(GitHubRepo("acme", name, branch, prefix), key, SyncNetwork::session(),
                                             server.apiURL());
    }

    GitHubContentsServer server{token};
};

// A server that answers every request with one scripted response.
struct ScriptedGitHub {
    // Every answer comes from the handler; the store targets the server's root and the repository
    // acme/vault on main.
    explicit ScriptedGitHub(std::function<std::string(const LoopbackHTTPServer::Request&)> handler)
        : http(std::move(handler)),
          store(GitHubRepo("acme", "vault", "main", ""), token, SyncNetwork::session(), http.url("")) {}
    ScriptedGitHub(int status, const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {})
        : ScriptedGitHub([=](const auto&) { return LoopbackHTTPServer::response(status, body, headers); }) {}

    // Declared before store because members initialise in declaration order and store's
    // constructor reads http.url("").
    LoopbackHTTPServer http;
    GitHubStore store;
};

// GitHub's error bodies carry a "message" member; the store copies its text into the remote errors
// the cases below expect.
std::string messageBody(const std::string& message) { return JSON{{"message", message}}.dump(); }

// Five operations make exactly five requests, so verify and each of the other calls send one
// request each. The DELETE carries a JSON body too, yet, like the GETs, it has no content type.
TEST_F(GitHubStoreTest, EveryRequestCarriesTheAPIHeadersAndOnlyPutsDeclareJSON) {
    auto store = makeStore();
    const std::string path = "items/A.vitem";
    std::string etag = store->put(path, asBytes("one"), std::nullopt);
    store->get(path);
    store->list("items/");
    store->remove(path, etag);
    store->verify();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.method + " " + request.target);
        EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + token);
        EXPECT_EQ(request.header("accept"), "application/vnd.github+json");
        EXPECT_EQ(request.header("x-github-api-version"), "2022-11-28");
        EXPECT_EQ(request.header("user-agent"), "Drovane");
        EXPECT_EQ(request.header("content-type"), request.method == "PUT" ? "application/json" : "");
    }
}

// A branch with a space and a slash, and a prefix with stray spaces and slashes, show the
// encoding. Reads put the percent-encoded branch in a ref query, writes put the plain branch in
// the JSON body, and the prefix becomes "team/vault/" in front of the path.
TEST_F(GitHubStoreTest, ReadsNameTheBranchInTheQueryAndWritesInTheBody) {
    const std::string branch = "dev team/x";
    server.createBranch("acme/vault", branch);
    auto store = makeStore(" /team/vault// ", branch);
    const std::string path = "items/a b.vitem";

    EXPECT_EQ(store->get(path), std::nullopt);
    std::string first = store->put(path, asBytes("first"), std::nullopt);
    std::string second = store->put(path, asBytes("second"), first);
    EXPECT_EQ(server.file("acme/vault", "team/vault/items/a b.vitem", branch), toBytes("second"));
    // The writes went only to the named branch; main holds nothing.
    EXPECT_EQ(server.file("acme/vault", "team/vault/items/a b.vitem", "main"), std::nullopt);
    EXPECT_EQ(store->list("items/"), (std::map<std::string, std::string>{{path, second}}));
    store->remove(path, second);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    // The requests run in order: get, create, replace, list, delete. The space in the path is sent
    // as %20.
    const std::string contents = "/repos/acme/vault/contents/team/vault/items/a%20b.vitem";
    EXPECT_EQ(requests[0].target, contents + "?ref=dev%20team%2Fx");
    // The listing drops the trailing slash of "items/" and names the prefixed folder.
    EXPECT_EQ(requests[3].target, "/repos/acme/vault/contents/team/vault/items?ref=dev%20team%2Fx");

    auto body = [&](size_t index) {
        EXPECT_EQ(requests[index].target, contents) << "writes carry no query";
        return JSON::parse(requests[index].body);
    };
    // Commit messages name the path as the caller gave it, without the prefix. The replace sends
    // the first write's ETag as GitHub's sha, and the delete sends the second write's ETag.
    EXPECT_EQ(body(1), (JSON{{"message", "vault: items/a b.vitem"}, {"content", "Zmlyc3Q="}, {"branch", branch}}));
    EXPECT_EQ(
        body(2),
        (JSON{{"message", "vault: items/a b.vitem"}, {"content", "c2Vjb25k"}, {"branch", branch}, {"sha", first}}));
    EXPECT_EQ(body(4), (JSON{{"message", "vault: remove items/a b.vitem"}, {"sha", second}, {"branch", branch}}));
    EXPECT_EQ(requests[4].method, "DELETE");

    EXPECT_EQ(server.commitMessages("acme/vault"),
              (std::vector<std::string>{"vault: items/a b.vitem", "vault: items/a b.vitem",
                                        "vault: remove items/a b.vitem"}));
    EXPECT_EQ(server.file("acme/vault", "team/vault/items/a b.vitem", branch), std::nullopt);
}

// 3000 bytes encode to 4000 base64 characters, long enough that an encoder wrapping lines would
// break them; the request must carry none.
TEST_F(GitHubStoreTest, LongContentIsSentAsOneLineOfBase64) {
    auto store = makeStore();
    Bytes data(3000, 'x');
    store->put("vault.vhdr", data, std::nullopt);
    const std::string content = JSON::parse(server.requests().back().body).at("content");
    EXPECT_EQ(content.find('\n'), std::string::npos);
    EXPECT_EQ(server.file("acme/vault", "vault.vhdr"), data);
}

TEST_F(GitHubStoreTest, ETagIsTheBlobIdentifierGitComputes) {
    auto store = makeStore();
    Bytes data;
    // The bytes cycle through multiples of 7 wrapped to a byte, so zero bytes and high byte values
    // are hashed too.
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<uint8_t>(i * 7));
    std::string etag = store->put("manifest.vman", data, std::nullopt);

    test::TempDir dir;
    std::ofstream(dir / "object", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    auto git = test::runProgram({"git", "hash-object", (dir / "object").string()});
    ASSERT_EQ(git.exitStatus, 0);
    EXPECT_EQ(etag + "\n", git.output);
    EXPECT_EQ(etag, GitBlob::sha(data));
}

TEST_F(GitHubStoreTest, LargeFilesComeThroughTheBlobsAPI) {
    // The server treats files over 16 bytes as large, so a get of the 100-byte file needs a second
    // request, to the blobs API under the ETag. The put, the contents read and the blob read make
    // three requests.
    server.setLargeFileSize(16);
    auto store = makeStore("team");
    const std::string path = "items/big.vitem";
    Bytes data(100, 'b');
    std::string etag = store->put(path, data, std::nullopt);

    EXPECT_EQ(store->get(path), (RemoteObject{data, etag}));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/repos/acme/vault/git/blobs/" + etag);

    // Small files never touch the blobs API.
    store->put("items/small", asBytes("tiny"), std::nullopt);
    EXPECT_EQ(store->get("items/small")->data, toBytes("tiny"));
    // The put and get of the small file add one request each to the earlier three.
    EXPECT_EQ(server.requests().size(), 5u);
}

TEST_F(GitHubStoreTest, BlobBytesThatDoNotHashToTheReportedIdentifierFail) {
    server.setLargeFileSize(16);
    auto store = makeStore();
    const std::string path = "items/big.vitem";
    store->put(path, Bytes(100, 'b'), std::nullopt);
    // From here the server sends blob bytes that do not hash to the identifier it reports; the
    // store checks them, refuses them and names the path.
    server.setCorruptBlobs(true);
    EXPECT_EQ(errorOf([&] { store->get(path); }),
              SyncError::remote(200, "items/big.vitem failed its integrity check on download"));
}

TEST(GitHubStoreBlobs, UnusableBlobAnswersAreRemoteErrors) {
    const std::string sha = GitBlob::sha(asBytes("the real bytes"));
    // The contents answer has the right sha but empty content, which sends the store to the blobs
    // API, whose answer each case scripts.
    const std::string contents = JSON{{"type", "file"}, {"sha", sha}, {"content", ""}}.dump();
    struct Case {
        int blobStatus;
        std::string blobBody;
        SyncError expected;
    };
    // A success status other than 200, a body with no content, or a body that is not JSON all read
    // as the blob being unavailable. A 401 and other errors go through the shared status check.
    const Case cases[] = {
        {404, messageBody("Not Found"), SyncError::remote(404, "blob " + sha + " unavailable")},
        {203, JSON{{"content", base64Encode(asBytes("the real bytes"))}}.dump(),
         SyncError::remote(203, "blob " + sha + " unavailable")},
        {200, JSON{{"sha", sha}}.dump(), SyncError::remote(200, "blob " + sha + " unavailable")},
        {200, "not json", SyncError::remote(200, "blob " + sha + " unavailable")},
        {401, messageBody("Bad credentials"), SyncError::unauthorized()},
        {500, messageBody("boom"), SyncError::remote(500, "boom")},
    };
    for (const Case& c : cases) {
        ScriptedGitHub github([&](const LoopbackHTTPServer::Request& request) {
            if (request.target.find("/git/blobs/") != std::string::npos)
                return LoopbackHTTPServer::response(c.blobStatus, c.blobBody);
            return LoopbackHTTPServer::response(200, contents);
        });
        EXPECT_EQ(errorOf([&] { github.store.get("vault.vhdr"); }), c.expected) << c.blobStatus << " " << c.blobBody;
    }
}

TEST(GitHubStoreBlobs, AnIdentifierThatIsNoBlobNameFailsWithoutAnotherRequest) {
    // An sha that is not a blob identifier is refused before it could be put into a blobs URL, so
    // only the contents request is sent.
    ScriptedGitHub github(200, JSON{{"sha", "../../user"}, {"content", ""}}.dump());
    EXPECT_EQ(errorOf([&] { github.store.get("vault.vhdr"); }),
              SyncError::remote(200, "vault.vhdr failed its integrity check on download"));
    EXPECT_EQ(github.http.requests().size(), 1u);
}

TEST(GitHubStoreBlobs, ContentWithLineBreaksDecodes) {
    Bytes data(200, 'z');
    std::string wrapped = base64Encode(data);
    // Inserting at 60 and then every 61 characters leaves lines of 60, since each inserted newline
    // shifts what follows by one; a final newline is added too.
    for (size_t at = 60; at < wrapped.size(); at += 61) wrapped.insert(at, "\n");
    ScriptedGitHub github(200, JSON{{"sha", GitBlob::sha(data)}, {"content", wrapped + "\n"}}.dump());
    EXPECT_EQ(github.store.get("vault.vhdr"), (RemoteObject{data, GitBlob::sha(data)}));
    // Content that arrives inline is decoded and used without a blob request.
    EXPECT_EQ(github.http.requests().size(), 1u);
}

// Each value is one store call in run(): create and replace are a put without and with an expected
// ETag, and remove and removeCurrent are a delete with and without one.
enum class Operation { get, create, replace, list, remove, removeCurrent, verify };

const char* name(Operation operation) {
    switch (operation) {
        case Operation::get:
            return "get";
        case Operation::create:
            return "put without If-Match";
        case Operation::replace:
            return "put with If-Match";
        case Operation::list:
            return "list";
        case Operation::remove:
            return "delete with If-Match";
        case Operation::removeCurrent:
            return "delete without If-Match";
        case Operation::verify:
            return "verify";
    }
    return "?";
}

// The results are ignored; only whether the call throws, and what it throws, matters. The fixed
// ETag need not match anything on the server.
void run(GitHubStore& store, Operation operation) {
    const std::string path = "items/x.vitem";
    switch (operation) {
        case Operation::get:
            store.get(path);
            break;
        case Operation::create:
            store.put(path, asBytes("data"), std::nullopt);
            break;
        case Operation::replace:
            store.put(path, asBytes("data"), std::string("0123abcd"));
            break;
        case Operation::list:
            store.list("items/");
            break;
        case Operation::remove:
            store.remove(path, std::string("0123abcd"));
            break;
        case Operation::removeCurrent:
            store.remove(path, std::nullopt);
            break;
        case Operation::verify:
            store.verify();
            break;
    }
}

// Each case builds its own scripted server, so the store sees exactly one prepared answer and the
// test can count the requests sent.
TEST(GitHubStoreStatus, EveryStatusMapsToItsOutcome) {
    // A 403 whose message mentions a rate limit, whatever its letter case, stays a remote 403
    // carrying that message. Any other 403, even one with a non-JSON body, is unauthorized, as is
    // every 401.
    const std::string rateLimit = "API rate limit exceeded for user ID 1.";
    // Conflicts name the path passed to the call. Among writes, a 409, a 422 whose message
    // mentions sha in any letter case, and a replace answered 404 are conflicts; among deletes,
    // 409 and 422 are. A create answered 404, or a 422 about anything else, is a remote error.
    const std::string path = "items/x.vitem";
    struct Case {
        Operation operation;
        int status;
        std::string body;
        std::optional<SyncError> expected;  // nullopt: the call succeeds
    };
    using O = Operation;
    // For reads, 404 is absent, and an answer that is not an object with a string sha is
    // unexpected. Content that is missing or null, and the content "abcde", read as too large for
    // the contents API. For lists, 404 is empty, and anything but an array of objects is "not a
    // directory". Other 3xx, 4xx and 5xx answers keep their status and message, or carry an empty
    // message when the body is not JSON.
    const Case cases[] = {
        // The shared check.
        {O::get, 401, messageBody("Bad credentials"), SyncError::unauthorized()},
        {O::get, 403, messageBody(rateLimit), SyncError::remote(403, rateLimit)},
        {O::list, 403, messageBody("You have exceeded a secondary RATE LIMIT."),
         SyncError::remote(403, "You have exceeded a secondary RATE LIMIT.")},
        {O::get, 403, messageBody("Resource not accessible by personal access token"), SyncError::unauthorized()},
        {O::verify, 403, "<html>forbidden</html>", SyncError::unauthorized()},
        {O::get, 301, messageBody("Moved Permanently"), SyncError::remote(301, "Moved Permanently")},
        {O::list, 302, "", SyncError::remote(302, "")},
        {O::get, 500, messageBody("Server Error"), SyncError::remote(500, "Server Error")},
        {O::verify, 502, "<html>bad gateway</html>", SyncError::remote(502, "")},
        {O::get, 400, messageBody("Problems parsing JSON"), SyncError::remote(400, "Problems parsing JSON")},
        // Reads.
        {O::get, 404, messageBody("Not Found"), std::nullopt},
        {O::get, 200, "[]", SyncError::remote(200, "unexpected contents response")},
        {O::get, 200, JSON{{"sha", 7}, {"content", ""}}.dump(), SyncError::remote(200, "unexpected contents response")},
        {O::get, 200, JSON{{"sha", "abc"}}.dump(), SyncError::remote(200, "object too large for the contents API")},
        {O::get, 200, JSON{{"sha", "abc"}, {"content", nullptr}}.dump(),
         SyncError::remote(200, "object too large for the contents API")},
        {O::get, 200, JSON{{"sha", "abc"}, {"content", "abcde"}}.dump(),
         SyncError::remote(200, "object too large for the contents API")},
        {O::list, 404, messageBody("Not Found"), std::nullopt},
        {O::list, 200, JSON{{"type", "file"}, {"name", "x"}, {"sha", "abc"}}.dump(),
         SyncError::remote(200, "items is not a directory")},
        {O::list, 200, "[1, 2]", SyncError::remote(200, "items is not a directory")},
        {O::list, 200, "[]", std::nullopt},
        // Writes.
        {O::create, 409, messageBody("items/x.vitem does not match"), SyncError::conflict(path)},
        {O::replace, 409, messageBody("items/x.vitem does not match 0123abcd"), SyncError::conflict(path)},
        {O::create, 422, messageBody("Invalid request.\n\n\"sha\" wasn't supplied."), SyncError::conflict(path)},
        {O::replace, 422, messageBody("Invalid request.\n\n\"SHA\" IS WRONG"), SyncError::conflict(path)},
        {O::create, 422, messageBody("Invalid request.\n\n\"content\" wasn't supplied."),
         SyncError::remote(422, "Invalid request.\n\n\"content\" wasn't supplied.")},
        {O::replace, 404, messageBody("Not Found"), SyncError::conflict(path)},
        {O::create, 404, messageBody("Branch main not found"), SyncError::remote(404, "Branch main not found")},
        {O::create, 202, messageBody("Accepted"), SyncError::remote(202, "Accepted")},
        {O::create, 200, JSON{{"commit", JSON::object()}}.dump(), SyncError::remote(200, "missing sha in response")},
        {O::replace, 201, JSON{{"content", nullptr}}.dump(), SyncError::remote(201, "missing sha in response")},
        {O::create, 403, messageBody(rateLimit), SyncError::remote(403, rateLimit)},
        {O::replace, 401, messageBody("Bad credentials"), SyncError::unauthorized()},
        {O::create, 301, messageBody("Moved Permanently"), SyncError::remote(301, "Moved Permanently")},
        // Deletes.
        {O::remove, 200, JSON{{"content", nullptr}}.dump(), std::nullopt},
        {O::remove, 404, messageBody("Not Found"), std::nullopt},
        {O::remove, 409, messageBody("items/x.vitem does not match 0123abcd"), SyncError::conflict(path)},
        {O::remove, 422, messageBody("Invalid request."), SyncError::conflict(path)},
        {O::remove, 204, "", SyncError::remote(204, "")},
        {O::remove, 500, messageBody("Server Error"), SyncError::remote(500, "Server Error")},
        {O::remove, 403, messageBody("Must have admin rights"), SyncError::unauthorized()},
        {O::removeCurrent, 404, messageBody("Not Found"), std::nullopt},
        // The repository.
        {O::verify, 404, messageBody("Not Found"), SyncError::notFound("acme/vault")},
        {O::verify, 401, messageBody("Bad credentials"), SyncError::unauthorized()},
        {O::verify, 200, JSON::object().dump(), std::nullopt},
    };
    // A delete answered 200 succeeds, and one answered 404 counts as already gone. Writes answered
    // 202, or answered without a sha, are remote errors. Verify maps 404 to notFound naming the
    // configured owner/name and accepts any 200 object.
    for (const Case& c : cases) {
        // Every answer carries a Location header, so a redirect the store followed would show up
        // as a second request.
        ScriptedGitHub github(c.status, c.body, {{"Location", "/repos/acme/elsewhere"}});
        EXPECT_EQ(errorOf([&] { run(github.store, c.operation); }), c.expected)
            << name(c.operation) << " answered " << c.status << " " << c.body;
        EXPECT_EQ(github.http.requests().size(), 1u) << "redirects are not followed, nothing is retried";
    }
}

TEST(GitHubStoreStatus, MissingThingsReadAsAbsentAndEmpty) {
    ScriptedGitHub github(404, messageBody("Not Found"));
    EXPECT_EQ(github.store.get("vault.vhdr"), std::nullopt);
    EXPECT_TRUE(github.store.list("items/").empty());
    github.store.remove("vault.vhdr", std::nullopt);  // read first, found nothing, sent nothing
    // There are three GETs: one each for get and list, and the read that opened the delete.
    EXPECT_EQ(github.http.requests().size(), 3u);
    EXPECT_EQ(github.http.requests().back().method, "GET");
}

TEST(GitHubStoreStatus, VerifyReturnsTheNameGitHubReportsOrTheConfiguredOne) {
    ScriptedGitHub withName(200, JSON{{"full_name", "Acme/Vault"}}.dump());
    EXPECT_EQ(withName.store.verify(), "Acme/Vault");
    // Verify reads the repository itself, at /repos/owner/name.
    EXPECT_EQ(withName.http.requests().at(0).target, "/repos/acme/vault");
    ScriptedGitHub without(200, JSON{{"name", "vault"}}.dump());
    EXPECT_EQ(without.store.verify(), "acme/vault");
}

// Entries cycle through five kinds: a file, a folder, a symlink, a file without sha, and a hidden
// file. Only the first and last kinds are complete files, so of 999 entries, indices 0..998, 200
// have i%5 == 0 and 199 have i%5 == 4, giving the 399 the next test expects.
JSON listing(size_t entries) {
    JSON array = JSON::array();
    // Each pass pushes one entry, so stopping on the array's size gives exactly `entries` of them.
    for (size_t i = 0; array.size() < entries; ++i) {
        const std::string name = "f" + std::to_string(i);
        switch (i % 5) {
            case 0:
                array.push_back({{"type", "file"}, {"name", name}, {"sha", "s" + name}});
                break;
            case 1:
                array.push_back({{"type", "dir"}, {"name", name}, {"sha", "s" + name}});
                break;
            case 2:
                array.push_back({{"type", "symlink"}, {"name", name}, {"sha", "s" + name}});
                break;
            case 3:
                array.push_back({{"type", "file"}, {"name", name}});
                break;  // incomplete
            case 4:
                array.push_back({{"type", "file"}, {"name", "." + name}, {"sha", "s" + name}});
                break;
        }
    }
    return array;
}

TEST(GitHubStoreList, KeepsOnlyCompleteFileEntriesUpTo999) {
    ScriptedGitHub github(200, listing(999).dump());
    auto files = github.store.list("items/");
    EXPECT_EQ(files.size(), 200u + 199u);  // the complete files among entries 0..998, plain and hidden
    EXPECT_EQ(files.at("items/f0"), "sf0");
    EXPECT_EQ(files.at("items/.f4"), "sf4") << "hidden names are listed";
    EXPECT_FALSE(files.count("items/f1"));
    EXPECT_FALSE(files.count("items/f3"));
}

TEST(GitHubStoreList, AListingOf1000EntriesMayBeCutAndFails) {
    // One entry more than the previous test, and the store fails rather than return what may be
    // part of the folder.
    ScriptedGitHub github(200, listing(1000).dump());
    EXPECT_EQ(errorOf([&] { github.store.list("items/"); }),
              SyncError::remote(200,
                                "items has 1,000 or more files; the GitHub contents listing is truncated. Split items "
                                "into a prefix per vault or move to the Git trees API."));
}

TEST_F(GitHubStoreTest, ListShowsFilesNotFolders) {
    // Under prefix "p", list sees only the direct children of items. The nested items/sub/B.vitem
    // shows as a folder and is left out, while the hidden .probe-x is a file and is kept.
    auto store = makeStore("p");
    std::string a = store->put("items/A.vitem", asBytes("a"), std::nullopt);
    std::string probe = store->put("items/.probe-x", asBytes("p"), std::nullopt);
    store->put("items/sub/B.vitem", asBytes("b"), std::nullopt);
    EXPECT_EQ(store->list("items/"),
              (std::map<std::string, std::string>{{"items/A.vitem", a}, {"items/.probe-x", probe}}));
    EXPECT_EQ(server.requests().back().target, "/repos/acme/vault/contents/p/items?ref=main");
}

TEST_F(GitHubStoreTest, DeleteWithoutIfMatchRemovesTheCurrentBlob) {
    auto store = makeStore();
    store->put("vault.vhdr", asBytes("one"), std::nullopt);
    // The file changes without the store knowing, so its blob sha no longer matches the store's
    // ETag. A delete without ETag reads and sends the current sha, and the file is removed anyway.
    server.setFile("acme/vault", "vault.vhdr", asBytes("changed behind our back"));
    store->remove("vault.vhdr", std::nullopt);
    EXPECT_EQ(server.file("acme/vault", "vault.vhdr"), std::nullopt);
    const auto requests = server.requests();
    EXPECT_EQ(JSON::parse(requests.back().body).at("sha"), GitBlob::sha(asBytes("changed behind our back")));
}

// Another computer deleted the file between our read and our replace. GitHub has been seen to answer such a replace
// by creating the file afresh (201) rather than refusing it (404); either way the replace lost its race and the
// file stays deleted.
TEST_F(GitHubStoreTest, ReplacingAFileDeletedMeanwhileIsAConflictWhateverGitHubAnswers) {
    for (bool createsAfresh : {false, true}) {
        SCOPED_TRACE(createsAfresh ? "answered 201" : "answered 404");
        server.setReplaceOfMissingFileCreates(createsAfresh);
        auto mine = makeStore(), theirs = makeStore();
        // The fixture's server lives across both passes, and the first pass ends by creating A
        // afresh, so the second pass uses another path.
        const std::string path = createsAfresh ? "items/B.vitem" : "items/A.vitem";
        const std::string etag = mine->put(path, asBytes("first"), std::nullopt);
        // theirs deletes with the same ETag, so mine's ETag now names a file that is gone.
        theirs->remove(path, etag);

        EXPECT_EQ(errorOf([&] { mine->put(path, asBytes("second"), etag); }), SyncError::conflict(path));
        EXPECT_EQ(server.file("acme/vault", path), std::nullopt);
        EXPECT_EQ(mine->get(path), std::nullopt);
        EXPECT_EQ(errorOf([&] { mine->put(path, asBytes("created"), std::nullopt); }), std::nullopt)
            << "the path is free for a create";
    }
}

// GitHub refuses a commit whose branch moved while it was being made, even for another file: 409, a conflict the
// sync engine answers with a new round.
TEST_F(GitHubStoreTest, WritesThatOverlapOnOneBranchLoseWithAConflict) {
    auto one = makeStore(), two = makeStore();
    const std::string replaced = "items/R.vitem";
    const std::string etag = one->put(replaced, asBytes("before"), std::nullopt);

    // holdCommits stops the server before it commits. Waiting until one write is held before
    // starting the second makes both writes reach the server on the same branch before either
    // commits.
    server.holdCommits();
    std::optional<SyncError> created, changed;
    std::thread creating([&] { created = errorOf([&] { one->put("items/N.vitem", asBytes("n"), std::nullopt); }); });
    ASSERT_TRUE(server.awaitHeldCommits(1));
    std::thread replacing([&] { changed = errorOf([&] { two->put(replaced, asBytes("after"), etag); }); });
    // The wait's result is asserted only after release and join, so a failing assertion cannot
    // return past joinable threads, whose destruction would call std::terminate.
    const bool bothHeld = server.awaitHeldCommits(2);
    server.releaseCommits();
    creating.join();
    replacing.join();
    ASSERT_TRUE(bothHeld);

    // The write with no error won. The loser's conflict names its own path, one commit is added
    // beside the setup write, and the replaced file holds the winner's bytes.
    const bool createWon = !created.has_value();
    EXPECT_EQ(createWon ? changed : created, SyncError::conflict(createWon ? replaced : std::string("items/N.vitem")));
    EXPECT_EQ(server.commitMessages("acme/vault").size(), 2u) << "one initial write and one winner";
    EXPECT_EQ(server.file("acme/vault", replaced), toBytes(createWon ? "before" : "after"));
}

TEST_F(GitHubStoreTest, RateLimitAndRejectedTokensReachEveryOperation) {
    auto good = makeStore();
    good->put("vault.vhdr", asBytes("x"), std::nullopt);
    // This store uses a key the server does not accept.
    auto wrongToken = makeStore("", "main", "vault", "github_pat_wrong");
    const auto all = {Operation::get,    Operation::create,        Operation::replace, Operation::list,
                      Operation::remove, Operation::removeCurrent, Operation::verify};
    for (Operation operation : all)
        EXPECT_EQ(errorOf([&] { run(*wrongToken, operation); }), SyncError::unauthorized()) << name(operation);
    // probeConditionalWrites is not reached through run(), so it is checked on its own.
    EXPECT_EQ(errorOf([&] { wrongToken->probeConditionalWrites(); }), SyncError::unauthorized());

    server.setRateLimited(true);
    for (Operation operation : all)
        EXPECT_EQ(errorOf([&] { run(*good, operation); }),
                  SyncError::remote(403, "API rate limit exceeded for user ID 1."))
            << name(operation);
    // Once the limit lifts, the same store reads again, so a rate-limit answer leaves nothing
    // behind in it.
    server.setRateLimited(false);
    EXPECT_EQ(good->get("vault.vhdr")->data, toBytes("x"));
}

// The branch "gone" does not exist. Its 404 must not come back as a conflict, which the sync
// engine would answer with another round.
TEST_F(GitHubStoreTest, WritesToABranchThatDoesNotExistAreRemoteErrorsNotConflicts) {
    auto store = makeStore("", "gone");
    EXPECT_EQ(errorOf([&] { store->put("vault.vhdr", asBytes("x"), std::nullopt); }),
              SyncError::remote(404, "Branch gone not found"));
}

TEST_F(GitHubStoreTest, VerifyReportsTheRepositoryAsGitHubNamesIt) {
    // The server finds the store's "acme/vault-two" under "Acme/Vault-Two", and verify returns
    // that casing; a missing repository is reported with the configured owner/name.
    server.createRepository("Acme/Vault-Two");
    EXPECT_EQ(makeStore("", "main", "vault-two")->verify(), "Acme/Vault-Two");
    EXPECT_EQ(errorOf([&] { makeStore("", "main", "missing")->verify(); }), SyncError::notFound("acme/missing"));
}

TEST(GitHubStoreSetup, RefusesNamesThatCouldLeaveTheirPathSegment) {
    const std::string refusal =
        "The GitHub owner and repository name must not hold \"/\", \"..\" or control characters.";
    struct Case {
        GitHubRepo repo;
        SyncError expected;
    };
    // Names holding "/", dot segments, a newline or other control characters are refused at
    // construction with status 0, which marks an error raised before any request. A blank owner
    // after trimming, or an empty name, is notConfigured instead. Nothing reaches the server.
    const Case cases[] = {
        {GitHubRepo("acme", "vault/../../../user", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("acme/other", "vault", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("..", "vault", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("acme", ".", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("acme\n", "vault", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("acme", "va\x01ult", "", ""), SyncError::remote(0, refusal)},
        {GitHubRepo("  ", "vault", "", ""), SyncError::notConfigured()},
        {GitHubRepo("acme", "", "", ""), SyncError::notConfigured()},
    };
    LoopbackHTTPServer http([](const auto&) { return LoopbackHTTPServer::response(200, "{}"); });
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { GitHubStore(c.repo, token, SyncNetwork::session(), http.url("")); }), c.expected)
            << c.repo.owner << "/" << c.repo.name;
    EXPECT_TRUE(http.requests().empty());
}

TEST(GitHubStoreSetup, TalksHTTPSOrPlainHTTPOnlyToLoopback) {
    // With no endpoint given, the default is accepted. https is accepted for any host, plain http
    // only for localhost, and an address without a scheme is not a URL.
    const GitHubRepo repo("acme", "vault", "", "");
    EXPECT_NO_THROW(GitHubStore(repo, token, SyncNetwork::session()));
    EXPECT_NO_THROW(GitHubStore(repo, token, SyncNetwork::session(), "https://github.example.com/api/v3/"));
    EXPECT_NO_THROW(GitHubStore(repo, token, SyncNetwork::session(), "http://localhost:8080"));
    EXPECT_EQ(
        errorOf([&] { GitHubStore(repo, token, SyncNetwork::session(), "http://192.168.1.10"); }),
        SyncError::remote(0, "The address must start with https:// (plain http is only accepted for localhost)."));
    EXPECT_EQ(errorOf([&] { GitHubStore(repo, token, SyncNetwork::session(), "api.github.com"); }),
              SyncError::remote(0, "The address is not a valid URL."));

    GitHubStore store(repo, token, SyncNetwork::session());
    EXPECT_EQ(store.displayName(), "GitHub acme/vault");
    EXPECT_EQ(store.repo(), repo);
}

TEST(GitHubStoreSetup, AnEndpointWithAPathKeepsIt) {
    LoopbackHTTPServer http([](const auto&) { return LoopbackHTTPServer::response(200, "{}"); });
    // A path on the endpoint stays in front of the API paths, and its trailing slash does not
    // double: "/api/v3/" gives "/api/v3/repos/acme/vault".
    GitHubStore store(GitHubRepo("acme", "vault", "", ""), token, SyncNetwork::session(), http.url("/api/v3/"));
    store.verify();
    EXPECT_EQ(http.requests().at(0).target, "/api/v3/repos/acme/vault");
}

TEST_F(GitHubStoreTest, PathsThatWouldClimbOutOfTheContentsAreRefusedUnsent) {
    // Any "." or ".." segment is refused with status 0, for writes and reads alike and before any
    // request, even under a prefix that ".." would climb out of.
    auto store = makeStore("team");
    for (const std::string path : {"../../../user", "items/../../x", "items/./a"}) {
        auto error = errorOf([&] { store->put(path, asBytes("x"), std::nullopt); });
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->kind(), SyncError::Kind::remote);
        EXPECT_EQ(error->status(), 0);
        EXPECT_TRUE(errorOf([&] { store->get(path); })) << path;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GitHubStoreTest, TheTokenNeverReachesTheLogOrAnError) {
    auto good = makeStore();
    auto wrongToken = makeStore("", "main", "vault", "github_pat_22OTHERSECRET");
    // The good store answers get, list and verify, but its replace with a made-up ETag of a
    // missing file is a conflict. The wrong-token store fails all four calls. With the transport
    // failure, that makes at least 4 + 1 + 1 = 6 messages.
    std::vector<std::string> messages;
    testing::internal::CaptureStderr();
    for (GitHubStore* store : {good.get(), wrongToken.get()})
        for (Operation operation : {Operation::get, Operation::replace, Operation::list, Operation::verify})
            if (auto error = errorOf([&] { run(*store, operation); })) messages.push_back(error->what());
    {
        // A transport failure: nothing listens on the port any more.
        int port;
        {
            // The server is built and destroyed inside this block, so its port is free and
            // connections to it fail.
            LoopbackHTTPServer gone([](const auto&) { return std::string(); });
            port = gone.port();
        }
        GitHubStore unreachable(GitHubRepo("acme", "vault", "", ""), token, SyncNetwork::session(),
                                "http://127.0.0.1:" + std::to_string(port));
        if (auto error = errorOf([&] { unreachable.get("vault.vhdr"); })) messages.push_back(error->what());
    }
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("drovane[github]"), std::string::npos) << "failures are logged";
    EXPECT_NE(log.find("Bad credentials"), std::string::npos) << log;
    EXPECT_GE(messages.size(), 6u);
    // Both the whole token and distinctive parts of both tokens are searched for, so a copy cut
    // short at either end is caught too.
    for (const std::string& secret : {std::string(token), std::string("SECRETTOKEN"), std::string("OTHERSECRET")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
        for (const std::string& message : messages) EXPECT_EQ(message.find(secret), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace drovane
