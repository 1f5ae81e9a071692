/*
 * Tests HTTPClient against a LoopbackHTTPServer whose handler returns either a built response or
 * raw bytes, written by hand so that malformed, interim, chunked or oversized answers can be sent.
 * The helpers build a new client on SyncNetwork::session() for every request, so tests share that
 * session but no client object. Each test checks what send returns: status, body and
 * case-insensitive headers, or the SyncError it throws. Some tests also check the requests the
 * server recorded, to show what reached the wire. The last tests call the static path and URL
 * checks directly, with no server.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "Support/LoopbackHTTPServer.h"
#include "Support/SyncErrorPrinting.h"
#include "Support/TempDir.h"
#include "Support/TestCertificate.h"
#include "Sync/HTTPClient.h"
#include "Sync/SyncError.h"

namespace drovane {
namespace {

using test::LoopbackHTTPServer;

// The client's body limit; tests send answers one byte over it and exactly at it, so both sides of
// the boundary are fixed.
constexpr size_t cap = HTTPClient::maximumBodySize;

HTTPClient client() { return HTTPClient(SyncNetwork::session(), "test"); }

// Copies method, URL, body and headers into an HTTPRequest and returns the body bytes with the
// response. The empty default body becomes a zero-length byte body, which the empty-PUT test
// relies on. Failures surface as a thrown SyncError, which sendError catches.
std::pair<Bytes, HTTPResponse> send(const std::string& method, const std::string& url, std::string body = {},
                                    std::vector<std::pair<std::string, std::string>> headers = {}) {
    HTTPRequest request;
    request.method = method;
    request.url = url;
    request.body = toBytes(body);
    request.headers = std::move(headers);
    return client().send(request);
}

// Returns the SyncError that send throws. If send returns normally, the test is marked failed and
// notConfigured() is returned only so the function has a value to give back.
SyncError sendError(const std::string& method, const std::string& url) {
    try {
        send(method, url);
    } catch (const SyncError& e) {
        return e;
    }
    ADD_FAILURE() << "expected a SyncError from " << method << " " << url;
    return SyncError::notConfigured();
}

// A client that followed the Location would make a second request to /elsewhere and get 200
// "followed". The single recorded request, together with the 3xx status and the "moved" body,
// shows that no redirect is followed.
TEST(HTTPClient, RedirectsAreReturnedWithTheirOwnStatusAndBodyAndNeverFollowed) {
    for (int status : {301, 302, 307, 308}) {
        LoopbackHTTPServer server([&](const auto& request) {
            if (request.target == "/elsewhere") return LoopbackHTTPServer::response(200, "followed");
            return LoopbackHTTPServer::response(status, "moved", {{"Location", "/elsewhere"}});
        });
        auto [body, response] = send("GET", server.url("/start"));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(toString(body), "moved");
        EXPECT_EQ(response.header("location"), "/elsewhere");
        ASSERT_EQ(server.requests().size(), 1u) << status;
    }
}

// 4xx and 5xx answers come back as responses with their bodies, not as thrown errors; callers read
// the status themselves.
TEST(HTTPClient, ErrorStatusesAreOrdinaryResults) {
    for (int status : {404, 409, 412, 500}) {
        LoopbackHTTPServer server([&](const auto&) { return LoopbackHTTPServer::response(status, "why"); });
        auto [body, response] = send("DELETE", server.url("/x"));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(toString(body), "why");
    }
}

// Custom headers are passed through unchanged, and the recorded headers are looked up in lower
// case. The loop below checks that the client adds none of the listed headers on its own.
TEST(HTTPClient, SendsExactlyTheRequestTheStoreBuilt) {
    LoopbackHTTPServer server([](const auto&) { return LoopbackHTTPServer::response(207, "<ok/>"); });
    auto [body, response] = send("PROPFIND", server.url("/dav/items/"), "<propfind/>",
                                 {{"Depth", "1"}, {"Content-Type", "application/xml"}, {"User-Agent", "Drovane"}});
    EXPECT_EQ(response.status, 207);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "PROPFIND");
    EXPECT_EQ(request.target, "/dav/items/");
    EXPECT_EQ(request.body, "<propfind/>");
    EXPECT_EQ(request.header("depth"), "1");
    EXPECT_EQ(request.header("content-type"), "application/xml");
    EXPECT_EQ(request.header("user-agent"), "Drovane");
    for (const char* added : {"accept", "expect", "cookie", "accept-encoding", "transfer-encoding"})
        EXPECT_EQ(request.headers.count(added), 0u) << added;
}

// The HEAD handler declares Content-Length 5 but sends no body. The client must end the answer at
// the blank line instead of waiting for five bytes.
TEST(HTTPClient, EmptyPutSendsAZeroLengthBodyAndHeadReadsNoBody) {
    LoopbackHTTPServer server([](const auto& request) {
        if (request.method == "HEAD")
            return std::string("HTTP/1.1 200 OK\r\nETag: \"abc\"\r\nContent-Length: 5\r\nConnection: close\r\n\r\n");
        return LoopbackHTTPServer::response(201);
    });
    // The empty PUT must still carry Content-Length: 0 and no Content-Type; the assertions on
    // requests[0] check this.
    EXPECT_EQ(send("PUT", server.url("/a")).second.status, 201);
    auto [body, response] = send("HEAD", server.url("/a"));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(body.empty());
    // Looked up as "ETAG" to show that header lookup ignores case.
    EXPECT_EQ(response.header("ETAG"), "\"abc\"");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("content-length"), "0");
    EXPECT_EQ(requests[0].headers.count("content-type"), 0u);
}

// The over-cap handler declares cap + 1 bytes but sends only "xyz". The error can therefore come
// only from the declared length, before the body is read, and it carries the answer's status, 200.
TEST(HTTPClient, DeclaredLengthOverTheCapFailsBeforeReadingAndTheCapItselfIsRead) {
    LoopbackHTTPServer over([](const auto&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cap + 1) + "\r\nConnection: close\r\n\r\nxyz";
    });
    EXPECT_EQ(sendError("GET", over.url("/big")), SyncError::remote(200, "response too large"));

    // A body of exactly cap bytes is accepted in full, so the limit is inclusive.
    LoopbackHTTPServer exact([](const auto&) { return LoopbackHTTPServer::response(200, std::string(cap, 'x')); });
    auto [body, response] = send("GET", exact.url("/big"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(body.size(), cap);
}

// A HEAD answer declares the length of a body it never sends.
TEST(HTTPClient, HeadWithADeclaredLengthOverTheCapIsAnOrdinaryAnswer) {
    // A HEAD answer may declare any length, because no body follows. Here cap + 1 is neither an
    // error nor read, and the header is still returned as sent.
    LoopbackHTTPServer server([](const auto&) {
        return "HTTP/1.1 200 OK\r\nETag: \"big\"\r\nContent-Length: " + std::to_string(cap + 1) +
               "\r\nConnection: close\r\n\r\n";
    });
    auto [body, response] = send("HEAD", server.url("/big"));
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(response.header("etag"), "\"big\"");
    EXPECT_EQ(response.header("content-length"), std::to_string(cap + 1));
}

// Interim answers (100 Continue, 103 Early Hints) come before the final one; only the final one's status, headers
// and declared length count.
TEST(HTTPClient, InterimAnswersLendTheFinalOneNothing) {
    // Only the third interim below carries this length. A client that applied an interim answer's
    // headers would fail with "response too large" instead of returning 412.
    const std::string hugeLength = "Content-Length: " + std::to_string(cap + 1) + "\r\n";
    const std::string interims[] = {
        "HTTP/1.1 100 Continue\r\nETag: \"interim\"\r\nX-Interim: 1\r\n\r\n",
        "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\nETag: \"interim\"\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nX-Interim: 1\r\n" + hugeLength + "\r\n",
    };
    for (const std::string& interim : interims) {
        SCOPED_TRACE(interim);
        LoopbackHTTPServer server([&](const auto&) {
            // The final answer carries exactly three headers (ETag, Content-Length and
            // Connection), which is the count checked below.
            return interim + "HTTP/1.1 412 Precondition Failed\r\nETag: \"final\"\r\nContent-Length: 2\r\n" +
                   "Connection: close\r\n\r\nno";
        });
        // Sent both with a body (PUT) and as GET, both carrying "data", so that interim handling
        // does not depend on the method.
        for (const char* method : {"PUT", "GET"}) {
            auto [body, response] = send(method, server.url("/a"), "data");
            EXPECT_EQ(response.status, 412) << method;
            EXPECT_EQ(toString(body), "no") << method;
            EXPECT_EQ(response.header("etag"), "\"final\"") << method;
            EXPECT_EQ(response.header("x-interim"), std::nullopt) << method;
            EXPECT_EQ(response.header("link"), std::nullopt) << method;
            // Any header carried over from an interim answer would raise this count above three.
            EXPECT_EQ(response.headers.size(), 3u) << method;
        }
    }
}

// Builds a raw chunked answer in pieces of 1 << 20 = 1,048,576 bytes, each preceded by its length
// in hex. For example, 3,000,007 bytes gives two chunks of "100000" and a last one of "dc6c7"
// (902,855) bytes.
TEST(HTTPClient, ChunkedBodyIsReadUnderTheSameCap) {
    auto chunked = [](size_t size) {
        std::string out = "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        const size_t piece = 1 << 20;
        for (size_t sent = 0; sent < size; sent += piece) {
            size_t n = std::min(piece, size - sent);
            char head[32];
            std::snprintf(head, sizeof head, "%zx\r\n", n);
            out += head + std::string(n, 'y') + "\r\n";
        }
        // The zero-length chunk and the blank line end the chunked body.
        return out + "0\r\n\r\n";
    };
    // The size is not a multiple of the piece size, so the last chunk is short. The body is
    // returned whole, with the 404 status.
    LoopbackHTTPServer small([&](const auto&) { return chunked(3 * 1000 * 1000 + 7); });
    auto [body, response] = send("GET", small.url("/c"));
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(body.size(), 3u * 1000 * 1000 + 7);

    // Built before the server starts, so a busy machine cannot stall the answer past the client's idle limit.
    const std::string overCap = chunked(cap + 1);
    LoopbackHTTPServer over([&](const auto&) { return overCap; });
    // A chunked answer declares no length, so the limit must be enforced while reading. The error
    // still carries the answer's 404.
    EXPECT_EQ(sendError("GET", over.url("/c")), SyncError::remote(404, "response too large"));
}

// A port with nothing listening, a server that closes without answering, and a scheme the client
// does not speak: each is reported with the network kind.
TEST(HTTPClient, TransportFailuresAreNetworkErrors) {
    std::string url = "http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/";
    EXPECT_EQ(sendError("GET", url).kind(), SyncError::Kind::network);

    LoopbackHTTPServer hangsUp([](const auto&) { return std::string(); });
    EXPECT_EQ(sendError("GET", hangsUp.url("/")).kind(), SyncError::Kind::network);

    EXPECT_EQ(sendError("GET", "ftp://127.0.0.1/file").kind(), SyncError::Kind::network);
}

// A line that is not a status line, with or without a blank line after it, yields this exact
// network error, not a remote one.
TEST(HTTPClient, AnAnswerThatIsNotHTTPIsSaidSo) {
    for (const char* answer : {"SSH-2.0-OpenSSH_9.2\r\n", "garbage without a status line\r\n\r\n"}) {
        LoopbackHTTPServer server([&](const auto&) { return std::string(answer); });
        auto error = sendError("GET", server.url("/"));
        EXPECT_EQ(error, SyncError::network("not an HTTP response")) << error.what();
    }
}

TEST(HTTPClient, LogLineNamesMethodDecodedPathAndStatusButNoCredentialsOrQuery) {
    LoopbackHTTPServer server([](const auto&) { return LoopbackHTTPServer::response(404); });
    std::string url = server.url("/dav/a%20b.vitem?token=query-secret");
    url.replace(0, 7, "http://user:url-secret@");
    testing::internal::CaptureStderr();
    send("GET", url, "", {{"Authorization", "Basic header-secret"}});
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("GET /dav/a b.vitem \u2192 404"), std::string::npos) << log;
    for (const char* secret : {"query-secret", "url-secret", "header-secret", "user"})
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

// Eight threads each send five requests to their own path, and the server echoes the path. Each
// thread's last body matching its own path shows that answers are not crossed between concurrent
// sends.
TEST(HTTPClient, SendsFromManyThreadsAtOnce) {
    LoopbackHTTPServer server([](const auto& request) { return LoopbackHTTPServer::response(200, request.target); });
    std::vector<std::thread> threads;
    std::vector<std::string> bodies(8);
    for (size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                bodies[i] = toString(send("GET", server.url("/t" + std::to_string(i))).first);
        });
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], "/t" + std::to_string(i));
}

// Records what a sink is given; throws from write() once it has taken `stopAfter` bytes.
struct RecordingSink : HTTPBodySink {
    // A type unrelated to SyncError, so a test can see that the sink's own exception leaves send
    // unchanged.
    struct Enough {};
    std::vector<int> statuses;
    std::optional<std::string> etag;
    std::string body;
    size_t pieces = 0;
    // SIZE_MAX means write never throws.
    size_t stopAfter = SIZE_MAX;

    // Records one status per call, so a test can check that begin ran once and with the final
    // response.
    void begin(const HTTPResponse& response) override {
        statuses.push_back(response.status);
        etag = response.header("etag");
    }
    // Throws at the first write after body already holds stopAfter bytes. With stopAfter 1, the
    // first piece is kept and the second write throws.
    void write(ByteView piece) override {
        if (body.size() >= stopAfter) throw Enough{};
        body += toString(piece);
        ++pieces;
    }
};

// With a sink, a body 1000 bytes over the cap is not refused. It arrives whole and in more than
// one piece, so the limit applies only when send collects the body itself.
TEST(HTTPClient, ASinkTakesTheBodyInPiecesWithoutTheCap) {
    const std::string body(cap + 1000, 'z');
    LoopbackHTTPServer server([&](const auto&) {
        return LoopbackHTTPServer::response(200, body, {{"ETag", "\"e\""}});
    });
    RecordingSink sink;
    // Aggregate initialisation that sets the method and the URL.
    HTTPRequest request{"GET", server.url("/big")};
    HTTPResponse response = client().send(request, sink);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(sink.statuses, std::vector<int>{200});
    EXPECT_EQ(sink.etag, "\"e\"");
    EXPECT_EQ(sink.body.size(), body.size());
    EXPECT_GT(sink.pieces, 1u);
}

// An 8 << 20 = 8,388,608-byte body, large enough that stopping after the second write leaves most
// of it unsent.
TEST(HTTPClient, WhatASinkThrowsStopsTheTransferAndLeavesSend) {
    const std::string body(8u << 20, 'z');
    LoopbackHTTPServer server([&](const auto&) { return LoopbackHTTPServer::response(200, body); });
    RecordingSink sink;
    sink.stopAfter = 1;
    HTTPRequest request{"GET", server.url("/big")};
    // The sink's exception must leave send as it is, not wrapped in a SyncError.
    EXPECT_THROW(client().send(request, sink), RecordingSink::Enough);
    ASSERT_TRUE(server.waitForAnswers(1));
    // waitForAnswers(1) above ensures the count is final. Fewer bytes sent than the body shows the
    // transfer stopped rather than being read to the end and discarded.
    EXPECT_LT(server.requests().at(0).answerBytesSent, body.size());
}

// A session can be told to reach a name at another address and to trust a certificate of its own: tests stand in
// for servers whose names are fixed. Without those settings the same server is not reached.
TEST(HTTPClient, SessionOptionsReachAStandInUnderTheRealName) {
    test::TempDir dir;
    auto identity = test::makeSelfSignedCertificate(dir.path(), {"store.example"});
    LoopbackHTTPServer server(
        [](const auto& request) { return LoopbackHTTPServer::response(200, request.header("host")); },
        LoopbackHTTPServer::Serving::oneAtATime, identity);
    // The session takes a certificate file to trust and "name:port:address:port" entries. This
    // entry sends store.example:443 to the loopback server, while the request still carries the
    // real name; the echoed Host header shows that.
    HTTPSession standIn({identity.certificateFile, {"store.example:443:127.0.0.1:" + std::to_string(server.port())}});
    HTTPRequest request{"GET", "https://store.example/x"};
    auto [body, response] = HTTPClient(standIn, "test").send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(toString(body), "store.example");

    // The same mapping with no certificate file reaches the server, but the self-signed
    // certificate is not accepted, so send throws.
    HTTPSession untrusting({"", {"store.example:443:127.0.0.1:" + std::to_string(server.port())}});
    EXPECT_THROW(HTTPClient(untrusting, "test").send(request), SyncError);
}

// Reserved characters, spaces and non-ASCII bytes are percent-escaped, with é as its two UTF-8
// bytes. Empty pieces are dropped, so leading, doubled and trailing slashes vanish and "///" gives
// an empty path. Unreserved characters and sub-delimiters are kept.
TEST(HTTPClient, EncodePath) {
    const std::pair<std::string, std::string> cases[] = {
        {"items/a b.vitem", "items/a%20b.vitem"},
        {"/a//b/", "a/b"},
        {"x?y#z%", "x%3Fy%23z%25"},
        {"a;b", "a%3Bb"},
        {"\u00e9", "%C3%A9"},
        {"", ""},
        {"///", ""},
        {"-._~!$&'()*+,=:@", "-._~!$&'()*+,=:@"},
        {"items/ABC-123.vitem", "items/ABC-123.vitem"},
    };
    for (const auto& [path, encoded] : cases) EXPECT_EQ(HTTPClient::encodePath(path), encoded) << path;
}

// Any piece that is exactly "." or "..", including pieces separated by backslashes, is refused
// with a remote error of status 0.
TEST(HTTPClient, StorePathsWithDotSegmentsNeverReachAURL) {
    for (const char* bad : {"..", "../vault.vhdr", "items/../../etc", "items/./x", ".", "a\\..\\b"}) {
        try {
            HTTPClient::encodeStorePath(bad);
            ADD_FAILURE() << bad;
        } catch (const SyncError& e) {
            EXPECT_EQ(e.kind(), SyncError::Kind::remote) << bad;
            EXPECT_EQ(e.status(), 0);
        }
    }
    // Pieces that only begin with dots are kept. A trailing slash is dropped, as in encodePath.
    EXPECT_EQ(HTTPClient::encodeStorePath("items/.probe-x"), "items/.probe-x");
    EXPECT_EQ(HTTPClient::encodeStorePath("items/..x"), "items/..x");
    EXPECT_EQ(HTTPClient::encodeStorePath("items/"), "items");
}

TEST(HTTPClient, RequireSecure) {
    for (const char* accepted : {"https://example.com/dav", "https://192.168.1.10/", "HTTP://LOCALHOST/dav",
                                 "http://127.0.0.1:9000/x", "http://[::1]:8080/"}) {
        EXPECT_NO_THROW(HTTPClient::requireSecure(accepted)) << accepted;
    }
    const SyncError https =
        SyncError::remote(0, "The address must start with https:// (plain http is only accepted for localhost).");
    const SyncError invalid = SyncError::remote(0, "The address is not a valid URL.");
    // A private address over http, a non-http scheme and a host that only begins with "localhost"
    // get the https message. A bare path or an empty string gets the invalid-URL message.
    const std::pair<std::string, SyncError> refused[] = {
        {"http://192.168.1.10/dav", https},
        {"ftp://example.com/", https},
        {"http://localhost.example.com/", https},
        {"/just/a/path", invalid},
        {"", invalid},
    };
    for (const auto& [url, error] : refused) {
        try {
            HTTPClient::requireSecure(url);
            ADD_FAILURE() << url;
        } catch (const SyncError& e) {
            EXPECT_EQ(e, error) << url;
        }
    }
}

}  // namespace
}  // namespace drovane
