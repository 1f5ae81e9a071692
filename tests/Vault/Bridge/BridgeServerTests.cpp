// The bridge server over a real Unix socket. Two kinds of peer: the real drovane-host of this build, started by
// the test as a browser starts it (the test program stands in for the browser), and the test itself as a raw
// client (standing in for the host, with the test's own parent as the browser), which can send what no host sends:
// merged and split frames, oversized frames, and requests whose replies it never reads.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QString>
#include <QThread>
#include <nlohmann/json.hpp>

#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeLog.h"
#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "HostReply.h"
#include "Platform/FileDescriptor.h"
#include "Support/EnvironmentGuard.h"
#include "Support/FileContents.h"
#include "Support/HostProcess.h"
#include "Support/RunProgram.h"
#include "Support/TempDir.h"
#include "TestPeerCheck.h"
#include "VaultError.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using namespace std::chrono_literals;

constexpr int patience = 20000;  // milliseconds; only ever reached when something is wrong
constexpr size_t bigReplyItems = 800;

Bytes frameOf(const JSON& json) { return NativeMessageFraming::frame(asBytes(json.dump())); }

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The test's end of a raw connection to the bridge. Reads turn the event loop, where the server's handler runs.
class Client {
  public:
    explicit Client(const fs::path& socket) : fd_(UnixSocket::connect(socket.string()).value_or(-1)) {}

    void write(ByteView bytes) { ASSERT_TRUE(tryWrite(bytes)); }
    // For a peer the server may close before it has written everything.
    bool tryWrite(ByteView bytes) { return UnixSocket::writeAll(fd_.get(), bytes); }
    void send(const JSON& request) { write(frameOf(request)); }

    // The next reply; nullopt when the connection ends first.
    std::optional<JSON> reply() {
        std::optional<Bytes> payload;
        test::waitUntil(
            [&] {
                if (!payload) payload = nextFrame();  // waitUntil asks once more at the end
                return payload || ended_;
            },
            patience);
        if (!payload) return std::nullopt;
        return JSON::parse(payload->begin(), payload->end());
    }

    // Whether the server has closed its end, read or not what it sent before.
    bool hungUp() const {
        pollfd polled{fd_.get(), POLLRDHUP, 0};
        return ::poll(&polled, 1, 0) == 1 && (polled.revents & (POLLHUP | POLLRDHUP | POLLERR));
    }

    // Everything still to come until the server closes the connection; fails when it does not.
    Bytes restUntilClosed() {
        EXPECT_TRUE(test::waitUntil(
            [&] {
                receive();
                return ended_;
            },
            patience))
            << "the connection stayed open";
        return std::exchange(buffer_, {});
    }

  private:
    void receive() {
        uint8_t chunk[65536];
        for (;;) {
            const ssize_t count = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) ended_ = true;
            if (count <= 0) return;
            buffer_.insert(buffer_.end(), chunk, chunk + count);
        }
    }

    std::optional<Bytes> nextFrame() {
        receive();
        NativeMessageFraming::Decoder decoder;
        decoder.append(buffer_);
        auto payload = decoder.next();
        if (payload) buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(4 + payload->size()));
        return payload;
    }

    FileDescriptor fd_;
    Bytes buffer_;
    bool ended_ = false;
};

class BridgeServerTest : public ::testing::Test {
  protected:
    fs::path dataHome() const { return dir / "data"; }
    // Where drovane-host looks under our XDG_DATA_HOME.
    fs::path socketPath() const { return dataHome() / "Drovane" / "bridge.sock"; }

    void startServer(const fs::path& hostPath, const std::string& browserStandIn, BridgeLimits limits = {}) {
        server = std::make_unique<BridgeServer>(
            socketPath(), std::make_shared<test::TestPeerCheck>(hostPath, browserStandIn),
            [this](BridgeRequest request, BridgeServer::Reply reply) { handle(std::move(request), std::move(reply)); },
            limits);
        server->onBrowserServed([this](const std::string& browser) { servedBrowsers.push_back(browser); });
    }

    // Answers every request with a status-like reply naming its type and the length of its url; "big" adds about
    // 880 KB of items. "hold" keeps the reply for the test; "drop" never answers; "throw" fails.
    void handle(BridgeRequest request, BridgeServer::Reply reply) {
        seen.push_back(request);
        releasedWhenSeen.push_back(released);
        if (request.type == "hold") return held.push_back(std::move(reply));
        if (request.type == "drop") return;
        if (request.type == "throw") throw std::runtime_error("handler failed");
        reply(answer(request));
    }

    static BridgeResponse answer(const BridgeRequest& request) {
        BridgeResponse response;
        response.id = request.id;
        response.ok = true;
        response.version = "1";
        response.info = BridgeInfo{};
        response.info->workspace = request.type;
        response.remaining = request.url ? static_cast<int64_t>(request.url->size()) : 0;
        if (request.type == "big") {
            BridgeItem item;
            item.title = std::string(1000, 'x');
            item.type = "login";
            response.items = std::vector<BridgeItem>(bigReplyItems, item);
        }
        return response;
    }

    static JSON request(int64_t id, const char* type = "status") { return {{"id", id}, {"type", type}}; }

    test::TempDir dir;
    std::vector<BridgeRequest> seen;
    std::vector<BridgeServer::Reply> held;
    bool released = false;  // set by a test before it answers a held request
    std::vector<bool> releasedWhenSeen;
    std::vector<std::string> servedBrowsers;  // as the server reported them
    test::BridgeLog log;
    std::unique_ptr<BridgeServer> server;
};

// --- the real drovane-host, started by the test program as its browser ---

class HostPeerTest : public BridgeServerTest {
  protected:
    void SetUp() override { startServer(DROVANE_HOST_PATH, fs::read_symlink("/proc/self/exe").string()); }

    std::unique_ptr<test::HostProcess> startHost(const fs::path& executable = DROVANE_HOST_PATH,
                                                 const std::vector<std::string>& launcher = {}) {
        return std::make_unique<test::HostProcess>(executable, std::vector<std::string>{chromiumOrigin}, dataHome(), -1,
                                                   launcher);
    }

    static std::optional<JSON> replyFrom(test::HostProcess& host) { return test::nextReplyFrom(host, patience); }

    // The host's own answer when the application hung up without a reply.
    static JSON disconnected(int64_t id) { return {{"id", id}, {"ok", false}, {"error", "app_disconnected"}}; }

    const std::string chromiumOrigin = BrowserIntegration::chromiumOrigin();
};

TEST_F(HostPeerTest, RepliesInOrderForSplitMergedEmptyAndLargestFrames) {
    // The host stamps "origin" and writes its keys sorted; the url fills the stamped request to exactly 1 MiB.
    const size_t urlLength = NativeMessageFraming::maxLength -
                             JSON{{"id", 4}, {"origin", chromiumOrigin}, {"type", "match"}, {"url", ""}}.dump().size();
    const std::string url(urlLength, 'u');

    auto host = startHost();
    const Bytes first = frameOf(request(1));
    host->write(ByteView(first).first(3));
    host->write(ByteView(first).subspan(3));
    host->write(joined({frameOf(request(2, "hello")), NativeMessageFraming::frame({}), frameOf(request(3, "lock"))}));
    for (int64_t id : {1, 2, 0, 3}) {
        auto reply = replyFrom(*host);
        ASSERT_TRUE(reply) << "no reply for " << id;
        EXPECT_EQ((*reply)["id"], id);
        EXPECT_EQ((*reply)["ok"], id != 0) << "the host refuses the empty frame itself: " << reply->dump();
    }
    // Sent once the host is idle: the handler runs on this thread, which a full pipe would block.
    host->send({{"id", 4}, {"type", "match"}, {"url", url}});
    auto reply = replyFrom(*host);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], 4);

    ASSERT_EQ(seen.size(), 4u);
    const char* types[] = {"status", "hello", "lock", "match"};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].id, static_cast<int64_t>(i + 1));
        EXPECT_EQ(seen[i].type, types[i]);
        EXPECT_EQ(seen[i].origin, chromiumOrigin);
    }
    EXPECT_EQ(seen[3].url, url) << "the largest frame arrived whole";
}

// Refused peers are logged with the step of the check that failed, never with what they sent; a served one is
// reported with its browser, once per connection.
TEST_F(HostPeerTest, ClosesOnEveryPeerButOurHostStartedByABrowser) {
    const fs::path copy = dir / "elsewhere" / "drovane-host";
    fs::create_directories(copy.parent_path());
    fs::copy_file(DROVANE_HOST_PATH, copy);
    const std::string host = fs::canonical(DROVANE_HOST_PATH).string();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* name;
        fs::path executable;
        std::vector<std::string> launcher;
        std::string refusal;  // what the log says; empty: served
    };
    const Case cases[] = {
        {"our host started by the browser", DROVANE_HOST_PATH, {}, ""},
        {"a copy of our host elsewhere",
         copy,
         {},
         "runs \"" + fs::canonical(copy).string() + "\", not \"" + host + "\""},
        // the shell stays as the host's parent, since a command follows
        {"our host started by a shell",
         DROVANE_HOST_PATH,
         {"/bin/sh", "-c", "\"$0\" \"$@\"; exit $?"},
         "runs \"" + fs::canonical("/bin/sh").string() + "\", which is no browser"},
        {"our host again, after the refusals", DROVANE_HOST_PATH, {}, ""},
    };
    const std::string canary = "https://canary-in-the-request.example/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        servedBrowsers.clear();
        const std::string logged = test::BridgeLog::text();
        auto process = startHost(c.executable, c.launcher);
        process->send({{"id", 5}, {"type", "status"}, {"url", canary}});
        auto reply = replyFrom(*process);
        ASSERT_TRUE(reply);
        const std::string added = test::BridgeLog::text().substr(logged.size());
        if (c.refusal.empty()) {
            EXPECT_EQ((*reply)["ok"], true) << reply->dump();
            EXPECT_EQ(seen.size(), 1u);
            process->send(request(6));
            ASSERT_TRUE(replyFrom(*process));
            EXPECT_EQ(servedBrowsers, std::vector<std::string>{self}) << "once for the connection";
            EXPECT_EQ(added, "");
        } else {
            EXPECT_EQ(*reply, disconnected(5));
            EXPECT_TRUE(seen.empty()) << "the request reached the handler";
            EXPECT_TRUE(servedBrowsers.empty());
            EXPECT_NE(added.find("refused a connection: "), std::string::npos) << added;
            EXPECT_NE(added.find(c.refusal), std::string::npos) << added;
            EXPECT_EQ(added.find("canary"), std::string::npos) << added;
        }
    }
}

// A program chooses the path it runs from, and a refusal names it: the log line shows it quoted and escaped, on one
// line, whatever it holds. Here copies of drovane-host run from folders of such names.
TEST_F(HostPeerTest, ARefusedPeersPathIsLoggedEscapedOnOneLine) {
    const std::string host = fs::canonical(DROVANE_HOST_PATH).string();
    struct Case {
        const char* name;
        std::string folder;
        std::string shown;  // as the log line shows it
    };
    const Case cases[] = {
        {"a newline and a forged line", "x\ndrovane.bridge: served a host of /usr/lib/chromium/chromium",
         "x\\ndrovane.bridge: served a host of /usr/lib/chromium/chromium"},
        {"a terminal's title, a cleared screen and a C1 control", "\x1b]0;owned\x07\x1b[2J\xc2\x9b",
         "\\x1b]0;owned\\x07\\x1b[2J\\u{9b}"},
        {"a right-to-left override", "a\u202Egpj", "a\\u{202e}gpj"},
        // each byte as it is, so that names that differ read differently
        {"bytes that are not UTF-8", "\xff\xfe", "\\xff\\xfe"},
        {"what those would have been replaced with", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
        {"a quote and a backslash", "say \"\\n\"", "say \\\"\\\\n\\\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = dir / "copies" / c.folder / "drovane-host";
        fs::create_directories(copy.parent_path());
        fs::copy_file(DROVANE_HOST_PATH, copy);
        const std::string logged = test::BridgeLog::text();
        auto process = startHost(copy);
        process->send(request(5));
        EXPECT_EQ(replyFrom(*process), disconnected(5));
        const std::string added = test::BridgeLog::text().substr(logged.size());
        const std::string copies = fs::canonical(dir / "copies").string() + "/";
        EXPECT_EQ(std::ranges::count(added, '\n'), 1) << added;
        EXPECT_NE(added.find(" runs \"" + copies + c.shown + "/drovane-host\", not \"" + host + "\"\n"),
                  std::string::npos)
            << added;
        for (const char raw : {'\x1b', '\x07', '\r'}) EXPECT_EQ(added.find(raw), std::string::npos) << added;
        EXPECT_EQ(added.find("\xff"), std::string::npos) << added;
    }
}

// In namespaces of its own, a program of the user's can bind any file over drovane-host and over a browser's
// executable: /proc then names the files it runs by those paths. Here a copy of drovane-host (another file) and the
// test's browser stand-in pose as both. The program's own check refuses them, and the log says why.
TEST_F(HostPeerTest, AFakeHostAndBrowserBoundOverTheRealOnesInANamespaceAreRefused) {
    const fs::path chromium = "/usr/lib/chromium/chromium";
    if (!fs::exists(chromium)) GTEST_SKIP() << "needs Chromium's executable, " << chromium << ", to bind over";
    const test::ProgramResult probe = test::runProgram({"unshare", "-Urm", "true"});
    if (probe.exitStatus != 0)
        GTEST_SKIP() << "this kernel lets no ordinary user make a user namespace (unshare -Urm failed), so no program "
                        "of the user's can pose so either";
    server.reset();
    startServer(DROVANE_HOST_PATH, "/nonexistent");  // the program's own browsers only
    const fs::path fakeHost = dir / "fake" / "drovane-host";
    fs::create_directories(fakeHost.parent_path());
    fs::copy_file(DROVANE_HOST_PATH, fakeHost);

    // In the namespace, "Chromium" starts "drovane-host", which connects through its helper and asks.
    const char* script = R"(mount --bind "$1" "$2" && mount --bind "$3" "$4" && exec "$4" "$2" "$5" hosts=1)";
    test::HostProcess fake("/bin/sh",
                           {"-c", script, "sh", fakeHost.string(), DROVANE_HOST_PATH, DROVANE_TEST_BROWSER,
                            chromium.string(), chromiumOrigin},
                           dataHome(), -1, {"/usr/bin/unshare", "-Urm"});
    EXPECT_EQ(replyFrom(fake), (JSON{{"ready", true}})) << "the fake never got an answer";
    fake.closeInput();
    const auto tally = replyFrom(fake);
    ASSERT_TRUE(tally);
    EXPECT_EQ((*tally)["answered"], 0) << tally->dump();
    EXPECT_GE((*tally)["refused"], 1) << tally->dump();
    EXPECT_TRUE(seen.empty()) << "a request reached the handler";
    EXPECT_TRUE(servedBrowsers.empty());
    EXPECT_NE(test::BridgeLog::text().find("runs in another user and mount namespace than this program"),
              std::string::npos)
        << test::BridgeLog::text();
}

// A host that connects by itself while not dumpable, as older hosts did: the check cannot read its executable, and
// the log says so and why (as root it can, and the executable is the test's).
TEST_F(HostPeerTest, APeerThatHidesItsExecutableIsRefusedWithTheSystemsReason) {
    const auto address = UnixSocket::address(socketPath().string());
    ASSERT_TRUE(address);
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(hold[1]);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) ::_exit(1);
        char ignored;
        [[maybe_unused]] ssize_t ended = ::read(hold[0], &ignored, 1);  // until the test is done
        ::_exit(0);
    }
    ::close(hold[0]);
    const std::string expected = ::geteuid() == 0 ? "runs \"" + fs::read_symlink("/proc/self/exe").string() + "\", not "
                                                  : "the executable of the peer (process " + std::to_string(child) +
                                                        ") cannot be read: Permission denied";
    EXPECT_TRUE(test::waitUntil([&] { return test::BridgeLog::text().find(expected) != std::string::npos; }, patience))
        << test::BridgeLog::text();
    ::close(hold[1]);
    ::waitpid(child, nullptr, 0);
}

// --- the test itself as the peer, its own parent standing in for the browser ---

class RawPeerTest : public BridgeServerTest {
  protected:
    void SetUp() override {
        if (!UnixSocket::executablePath(::getppid()))
            GTEST_SKIP() << "the program that started the test stands in for the browser, and this user cannot see "
                            "it (it runs as another user): start the test from a shell of this user";
        restartServer({});
    }

    void restartServer(BridgeLimits limits) {
        server.reset();
        auto parent = UnixSocket::executablePath(::getppid());
        ASSERT_TRUE(parent);
        startServer(fs::read_symlink("/proc/self/exe"), *parent, limits);
    }

    // The frame of a status request padded with blanks to `length` bytes.
    static Bytes paddedRequest(int64_t id, size_t length) {
        Bytes frame = NativeMessageFraming::frame(Bytes(length, ' '));
        const std::string body = request(id).dump();
        std::copy(body.begin(), body.end(), frame.begin() + 4);
        return frame;
    }

    // The first `sent` payload bytes of `frame`; the server may close the connection meanwhile.
    static void park(Client& client, const Bytes& frame, size_t sent) {
        client.tryWrite(ByteView(frame).first(4 + sent));
    }

    // A request and, in the same write, the start of `frame` (less than one read of the server's); once the
    // request's reply is back, the server has read both and waits for the rest.
    static void parkAfterARequest(Client& client, int64_t id, const Bytes& frame, size_t sent) {
        client.write(joined({frameOf(request(id)), Bytes(frame.begin(), frame.begin() + 4 + sent)}));
        auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["id"], id);
    }
};

TEST_F(RawPeerTest, ServesANewPeerInThePlaceOfTheLongestStalledOneBeyondTheCap) {
    restartServer({.maxConnections = 4});
    const Bytes parked = paddedRequest(2, 1000);
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(std::make_unique<Client>(socketPath()));
        parkAfterARequest(*stalled.back(), 10 + i, parked, 100);
    }
    Client newcomer(socketPath());
    newcomer.send(request(1));
    auto reply = newcomer.reply();
    ASSERT_TRUE(reply) << "the fifth peer was not served";
    EXPECT_EQ((*reply)["id"], 1);
    EXPECT_TRUE(stalled[0]->restUntilClosed().empty()) << "the longest stalled peer made room";

    // The others are still served once they finish their frames.
    for (size_t i = 1; i < stalled.size(); ++i) {
        stalled[i]->write(ByteView(parked).subspan(4 + 100));
        auto answered = stalled[i]->reply();
        ASSERT_TRUE(answered) << "peer " << i;
        EXPECT_EQ((*answered)["id"], 2);
    }
}

// A frame begun must be whole in time, however its bytes trickle in; and a connection's first frame is due too.
TEST_F(RawPeerTest, ClosesAPeerWhoseFrameTricklesInPastTheDeadline) {
    restartServer({.stallSeconds = 1});
    Client trickling(socketPath());
    const Bytes frame = paddedRequest(1, 1000);
    size_t sent = 0;
    const bool closed = test::waitUntil(
        [&] {
            if (sent < frame.size()) trickling.tryWrite(ByteView(frame).subspan(sent++, 1));
            QThread::msleep(100);  // a byte every tenth of a second: never silent for long
            return trickling.hungUp();
        },
        patience);
    EXPECT_TRUE(closed) << sent << " bytes sent, the connection still open";
    EXPECT_LT(sent, frame.size());

    Client silent(socketPath());
    EXPECT_TRUE(test::waitUntil([&] { return silent.hungUp(); }, patience)) << "a connection that never sends stays";
}

TEST_F(RawPeerTest, ClosesAPeerThatLeavesItsRepliesUntaken) {
    restartServer({.stallSeconds = 0.5});
    Client stalled(socketPath());
    stalled.send(request(1, "big"));  // its reply is far larger than the socket holds
    EXPECT_TRUE(test::waitUntil([&] { return stalled.hungUp(); }, patience));
    EXPECT_EQ(seen.size(), 1u);
}

// drovane-host greets the bridge first; the answer says its connection was accepted.
TEST_F(RawPeerTest, AnswersTheGreetingAndServesWhatFollows) {
    Client client(socketPath());
    client.write(joined({NativeMessageFraming::frame(asBytes(BridgeGreeting::hello)), frameOf(request(1))}));
    EXPECT_EQ(client.reply(), JSON::parse(BridgeGreeting::accepted));
    auto reply = client.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], 1);
    // Greeting later is no greeting: the server answers it as the request it is not.
    client.write(NativeMessageFraming::frame(asBytes(BridgeGreeting::hello)));
    EXPECT_EQ(client.reply(), (JSON{{"id", 0}, {"ok", false}, {"error", "bad_request"}}));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(RawPeerTest, ClosesAPeerThatLeavesAFrameUnfinishedButKeepsAnIdleOne) {
    restartServer({.stallSeconds = 0.3});
    Client idle(socketPath());
    idle.send(request(1));
    ASSERT_TRUE(idle.reply());
    Client stalled(socketPath());
    park(stalled, paddedRequest(3, 1000), 10);
    EXPECT_TRUE(stalled.restUntilClosed().empty());

    idle.send(request(2));  // idle longer than the stalled one was given, and still served
    auto reply = idle.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], 2);
}

TEST_F(RawPeerTest, InputBeyondTheBudgetClosesTheStalledPeerFirstThenTheOneThatWouldPassIt) {
    constexpr size_t budget = 100'000;
    restartServer({.inputBudget = budget});
    Client stalled(socketPath());
    parkAfterARequest(stalled, 1, paddedRequest(2, 1'000'000), 60'000);

    // A whole frame that fits the budget only once the stalled peer's bytes are gone.
    Client sender(socketPath());
    sender.write(paddedRequest(3, 50'000));
    auto reply = sender.reply();
    ASSERT_TRUE(reply) << "the peer within the budget was closed";
    EXPECT_EQ((*reply)["id"], 3);
    EXPECT_TRUE(stalled.restUntilClosed().empty());

    // A frame larger than the whole budget cannot be held at all.
    Client greedy(socketPath());
    park(greedy, paddedRequest(4, 1'000'000), budget + 1);
    EXPECT_TRUE(greedy.restUntilClosed().empty());
}

TEST_F(RawPeerTest, CutsFramesAcrossReadsAndAnswersEachInItsPlace) {
    Client client(socketPath());
    const Bytes split = frameOf(request(5));
    // Merged: four frames and the start of a fifth in one write; the empty and the undecodable frame are answered
    // by the server itself, in their places.
    client.write(joined({frameOf(request(1)), NativeMessageFraming::frame({}), frameOf(request(2)),
                         frameOf({{"type", "status"}}), frameOf(request(3)), Bytes(split.begin(), split.begin() + 6)}));
    for (int64_t id : {1, 0, 2, 0, 3}) {
        auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["id"], id);
        if (id == 0) {
            EXPECT_EQ(*reply, (JSON{{"id", 0}, {"ok", false}, {"error", "bad_request"}}));
        }
    }
    client.write(ByteView(split).subspan(6));
    auto last = client.reply();
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["id"], 5);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(RawPeerTest, AnswersADeeplyNestedFrameAsABadRequestAndGoesOn) {
    Client client(socketPath());
    // 60,000 levels of arrays in a 120 KB frame, inside an otherwise good request.
    const std::string deep =
        R"({"id":1,"type":"status","x":)" + std::string(60'000, '[') + std::string(60'000, ']') + "}";
    client.write(joined({NativeMessageFraming::frame(asBytes(deep)), frameOf(request(2))}));
    auto refused = client.reply();
    ASSERT_TRUE(refused) << "the connection ended";
    EXPECT_EQ(*refused, (JSON{{"id", 0}, {"ok", false}, {"error", "bad_request"}}));
    auto next = client.reply();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)["id"], 2);
}

TEST_F(RawPeerTest, HandsOverTheNextRequestOnlyOnceTheFirstIsAnswered) {
    Client client(socketPath());
    client.write(joined({frameOf(request(1, "hold")), frameOf(request(2))}));
    ASSERT_TRUE(test::waitUntil([&] { return !held.empty(); }, patience));

    released = true;
    held[0](answer(seen[0]));
    held[0](answer(seen[0]));  // a second call is ignored
    for (int64_t id : {1, 2}) {
        auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["id"], id);
    }
    EXPECT_EQ(releasedWhenSeen, (std::vector<bool>{false, true}))
        << "the second request reached the handler while the first was unanswered";
}

TEST_F(RawPeerTest, ClosesOnAFrameOverOneMebibyte) {
    struct Case {
        uint32_t declaredLength;
        bool answered;
    };
    for (const Case& c :
         {Case{NativeMessageFraming::maxLength, true}, Case{NativeMessageFraming::maxLength + 1, false}}) {
        Client client(socketPath());
        Bytes frame = NativeMessageFraming::frame(Bytes(c.declaredLength, ' '));
        const std::string body = request(8).dump();
        std::copy(body.begin(), body.end(), frame.begin() + 4);  // the request, padded with blanks
        if (c.answered) {
            client.write(frame);
            auto reply = client.reply();
            ASSERT_TRUE(reply);
            EXPECT_EQ((*reply)["id"], 8);
        } else {
            // The server may close on reading the length, before the rest is written.
            client.tryWrite(ByteView(frame).first(4 + 65536));
            EXPECT_TRUE(client.restUntilClosed().empty());
        }
    }
}

TEST_F(RawPeerTest, APeerThatNeverReadsDelaysNobody) {
    Client stalled(socketPath());
    stalled.send(request(1, "big"));  // its reply is far larger than the socket holds
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }, patience));

    Client other(socketPath());
    other.send(request(2));
    auto reply = other.reply();
    ASSERT_TRUE(reply) << "one peer's unread reply held up another";
    EXPECT_EQ((*reply)["id"], 2);

    auto big = stalled.reply();
    ASSERT_TRUE(big) << "the waiting reply was lost";
    EXPECT_EQ((*big)["id"], 1);
    EXPECT_EQ((*big)["items"].size(), bigReplyItems);
}

TEST_F(RawPeerTest, CutsOffAPeerWhoseUnreadRepliesPileUp) {
    Client stalled(socketPath());
    const int piled = 8;  // about 7 MB of replies, beyond the limit and any socket buffer
    Bytes requests;
    for (int i = 1; i <= piled; ++i) requests = joined({requests, frameOf(request(i, "big"))});
    stalled.write(requests);
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == piled; }, patience))
        << "requests of a closed connection still reach the handler";

    Client other(socketPath());
    other.send(request(20));
    ASSERT_TRUE(other.reply());

    NativeMessageFraming::Decoder received;
    received.append(stalled.restUntilClosed());
    int whole = 0;
    while (received.next()) ++whole;
    EXPECT_LT(whole, piled) << "the connection was closed and the rest of its replies dropped";
}

TEST_F(RawPeerTest, AnswersEveryRequestEvenWhenTheHandlerFails) {
    Client client(socketPath());
    client.write(joined({frameOf(request(1, "throw")), frameOf(request(2, "drop")), frameOf(request(3))}));
    for (const JSON& expected : {JSON::object(), JSON::object()}) {
        auto reply = client.reply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, expected);
    }
    auto last = client.reply();
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["id"], 3);
}

TEST_F(RawPeerTest, MakesAPrivateSocketAtEveryStartAndTakesItAwayAtTheEnd) {
    struct stat st {};
    ASSERT_EQ(::stat(socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(socketPath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "the folder made for it";

    server.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath()))) << "a clean stop leaves no socket file";

    // One left behind, as after a crash, is replaced.
    ::close(UnixSocket::listen(socketPath().string(), 1));
    ASSERT_TRUE(fs::exists(fs::symlink_status(socketPath())));
    startServer(fs::read_symlink("/proc/self/exe"), *UnixSocket::executablePath(::getppid()));
    Client client(socketPath());
    client.send(request(4));
    ASSERT_TRUE(client.reply());

    // What another put in its place meanwhile is not the server's to take away.
    fs::remove(socketPath());
    test::writeBytes(socketPath(), asBytes("someone else's"));
    server.reset();
    EXPECT_EQ(test::readText(socketPath()), "someone else's");
}

TEST_F(BridgeServerTest, ApplicationServerServesOnlyHostsBesideTheProgram) {
    test::EnvironmentGuard environment;
    environment.set("XDG_DATA_HOME", (dir / std::string(100, 'd')).string());
    EXPECT_EQ(BridgeServer::startForApplication([](BridgeRequest, BridgeServer::Reply) {}), nullptr)
        << "a socket path over 103 bytes: no bridge, no error";

    environment.set("XDG_DATA_HOME", dataHome().string());
    auto application = BridgeServer::startForApplication(
        [this](BridgeRequest request, BridgeServer::Reply reply) { handle(std::move(request), std::move(reply)); });
    ASSERT_NE(application, nullptr);
    Client client(socketPath());  // the test program is no drovane-host beside itself
    // The server may close the refused connection before the write, which then fails: as good as unanswered.
    client.tryWrite(frameOf(request(1)));
    EXPECT_TRUE(client.restUntilClosed().empty());
    EXPECT_TRUE(seen.empty());
}

TEST_F(BridgeServerTest, ReportsASocketPathTooLong) {
    try {
        BridgeServer tooLong(dir / std::string(120, 's') / "bridge.sock",
                             std::make_shared<BridgePeerCheck>("/nonexistent"),
                             [](BridgeRequest, BridgeServer::Reply) {});
        FAIL() << "made a socket at a path the system cannot bind";
    } catch (const VaultError& error) {
        EXPECT_STREQ(error.what(), "socket path too long");
    }
}

}  // namespace
}  // namespace drovane
