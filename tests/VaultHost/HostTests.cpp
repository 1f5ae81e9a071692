// drovane-host driven as a browser drives it: through pipes, against a bridge server on a real Unix socket under
// a temporary XDG_DATA_HOME.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "Browser/NativeMessageFraming.h"
#include "Support/FileContents.h"
#include "Support/HostProcess.h"
#include "Support/MemoryScan.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "TestBridge.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using Behaviour = TestBridge::Behaviour;
using namespace std::chrono_literals;

JSON errorReply(const JSON& id, const char* code) { return {{"id", id}, {"ok", false}, {"error", code}}; }

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HostTest : public ::testing::Test {
  protected:
    fs::path dataHome() const { return dir / "data"; }
    // Where the host must look: $XDG_DATA_HOME/Drovane/bridge.sock.
    fs::path socketPath() const { return dir / "data" / "Drovane" / "bridge.sock"; }

    std::unique_ptr<HostProcess> start(const std::vector<std::string>& arguments = {"chrome-extension://test/"},
                                       const fs::path& executable = DROVANE_HOST_PATH, int inheritedFD = -1) {
        return std::make_unique<HostProcess>(executable, arguments, dataHome(), inheritedFD);
    }

    // A copy of the host in an installation folder of its own, so that no application beside the build's host can
    // be started by accident; with `application`, a copy of it as the sibling "drovane".
    fs::path installHost(const std::optional<fs::path>& application = std::nullopt) const {
        const fs::path bin = dir / "install" / "bin";
        fs::create_directories(bin);
        fs::copy_file(DROVANE_HOST_PATH, bin / "drovane-host");
        if (application) fs::copy_file(*application, bin / "drovane");
        return bin / "drovane-host";
    }

    TempDir dir;
};

TEST_F(HostTest, CallerOriginFollowsBrowserArgumentRules) {
    struct Case {
        std::vector<std::string> arguments;
        std::string origin;
    };
    const Case cases[] = {
        {{}, ""},
        {{"chrome-extension://abcdefgh/", "--parent-window=0"}, "chrome-extension://abcdefgh/"},
        {{"/home/u/.mozilla/native-messaging-hosts/com.qorvanti.drovane.json", "{ec8030f7-c20a-464f-9b0e}"},
         "{ec8030f7-c20a-464f-9b0e}"},
        {{"/home/u/.mozilla/native-messaging-hosts/com.qorvanti.drovane.json", "drovane@qorvanti"}, "drovane@qorvanti"},
        {{"drovane@qorvanti", "chrome-extension://later/"}, "chrome-extension://later/"},
        {{"{unclosed", "first", "last"}, "last"},
        {{"only"}, "only"},
    };
    TestBridge bridge(socketPath());
    for (const auto& c : cases) {
        auto host = start(c.arguments);
        host->send({{"id", 1}, {"type", "ping"}});
        auto reply = host->readReply();
        ASSERT_TRUE(reply) << c.origin;
        EXPECT_EQ((*reply)["seen"]["origin"], c.origin)
            << "arguments ending " << (c.arguments.empty() ? "" : c.arguments.back());
    }
}

TEST_F(HostTest, OverwritesOriginAndForwardsEverythingElse) {
    TestBridge bridge(socketPath());
    auto host = start({"chrome-extension://good/"});
    const JSON request = {{"id", 7},
                          {"type", "fill"},
                          {"origin", "chrome-extension://evil/"},
                          {"url", "https://ex\xC3\xA4mple.com/\xE2\x82\xAC"},
                          {"nested", {{"list", {1, 2.5, nullptr, true, "x"}}}}};
    host->send(request);
    auto reply = host->readReply();
    ASSERT_TRUE(reply);
    JSON expected = request;
    expected["origin"] = "chrome-extension://good/";
    EXPECT_EQ((*reply)["seen"], expected);
    EXPECT_EQ((*reply)["id"], 7);
}

TEST_F(HostTest, PassesApplicationReplyOnByteForByte) {
    TestBridge bridge(socketPath());
    bridge.queue({Behaviour::answerVerbatim});
    auto host = start();
    host->send({{"id", 1}});
    EXPECT_EQ(host->readFrame(), toBytes(TestBridge::verbatimReply));
}

TEST_F(HostTest, AnswersTwoFramesFromOneWriteInOrderOnOneConnection) {
    TestBridge bridge(socketPath());
    auto host = start();
    host->write(concat(NativeMessageFraming::frame(asBytes(R"({"id":1,"type":"a"})")),
                       NativeMessageFraming::frame(asBytes(R"({"id":2,"type":"b"})"))));
    auto first = host->readReply();
    auto second = host->readReply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)["seen"]["type"], "a");
    EXPECT_EQ((*second)["seen"]["type"], "b");
    EXPECT_EQ(bridge.connections(), 1);
}

std::string nested(const std::string& open, const std::string& close, size_t levels, const std::string& inside) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += open;
    text += inside;
    for (size_t i = 0; i < levels; ++i) text += close;
    return text;
}

TEST_F(HostTest, MalformedPayloadsGetBadRequestAndTheHostGoesOn) {
    const std::string payloads[] = {
        "[1,2,3]",
        "not json",
        "",
        "\"text\"",
        "42",
        "{\"id\":5",
        "{\"id\":\"\xFF\"}",
        "{\"id\":1} trailing",
        "{\"id\":1,\"deep\":" + nested("[", "]", 512, "") + "}",  // 513 levels
        nested("{\"a\":", "}", 170'000, "1"),                     // a megabyte of nesting
    };
    TestBridge bridge(socketPath());
    auto host = start();
    for (const auto& payload : payloads) {
        host->write(NativeMessageFraming::frame(asBytes(payload)));
        EXPECT_EQ(host->readReply(), errorReply(0, "bad_request")) << payload;
    }
    // 512 levels, brackets inside strings not counted.
    host->write(NativeMessageFraming::frame(
        asBytes("{\"id\":\"after\",\"s\":\"[[[\\\"[[\",\"deep\":" + nested("[", "]", 511, "") + "}")));
    auto reply = host->readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["ok"], true);
    EXPECT_EQ((*reply)["id"], "after");
    EXPECT_EQ(bridge.requests().size(), 1u) << "nothing malformed reaches the application";
}

TEST_F(HostTest, RequestThatTheStampedOriginPushesOverTheLimitGetsBadRequest) {
    TestBridge bridge(socketPath());
    auto host = start({"chrome-extension://an-origin-of-some-length/"});
    auto padded = [](size_t length) {  // {"id":3,"pad":"xx…"} of exactly `length` bytes
        const std::string frame = R"({"id":3,"pad":""})";
        return frame.substr(0, frame.size() - 2) + std::string(length - frame.size(), 'x') + "\"}";
    };
    host->write(NativeMessageFraming::frame(asBytes(padded(NativeMessageFraming::maxLength))));
    EXPECT_EQ(host->readReply(), errorReply(3, "bad_request"));
    EXPECT_TRUE(bridge.requests().empty()) << "an oversized frame reached the application";

    // Room left for the origin: relayed, on the same connection as what follows.
    host->write(NativeMessageFraming::frame(asBytes(padded(NativeMessageFraming::maxLength - 200))));
    auto reply = host->readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["ok"], true);
    EXPECT_EQ(bridge.requests().size(), 1u);
    EXPECT_EQ(bridge.connections(), 1);
}

TEST_F(HostTest, LostConnectionGivesAppDisconnectedAndNextRequestReconnects) {
    struct Case {
        const char* name;
        std::vector<Behaviour> bridgeBehaviour;
        JSON failingRequest;  // the second request, which the bridge lets fail
        JSON expectedID;
    };
    const Case cases[] = {
        {"server closes between requests", {Behaviour::answerThenClose}, {{"id", "second"}}, "second"},
        {"server closes without reply", {Behaviour::answer, Behaviour::closeWithoutReply}, {{"type", "x"}}, 0},
        {"oversized reply", {Behaviour::answer, Behaviour::oversizedReply}, {{"id", {{"n", {1}}}}}, {{"n", {1}}}},
        {"half a reply", {Behaviour::answer, Behaviour::partialReplyThenClose}, {{"id", nullptr}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBridge bridge(socketPath());
        bridge.queue(c.bridgeBehaviour);
        auto host = start();
        host->send({{"id", 1}});
        auto first = host->readReply();
        ASSERT_TRUE(first);
        EXPECT_EQ((*first)["ok"], true);

        host->send(c.failingRequest);
        EXPECT_EQ(host->readReply(), errorReply(c.expectedID, "app_disconnected"));

        host->send({{"id", 3}});
        auto third = host->readReply();
        ASSERT_TRUE(third);
        EXPECT_EQ((*third)["id"], 3);
        EXPECT_EQ((*third)["ok"], true);
        EXPECT_EQ(bridge.connections(), 2);
    }
}

// The application serves a connection only once its peer check has passed, and tells the host so by answering its
// greeting; an older application answers it as a bad request, which says as much. An answer that does not come, or a
// connection closed instead, costs that request "app_disconnected" in bounded time, and the next request tries again.
TEST_F(HostTest, ARequestIsRelayedOnlyOnceTheApplicationHasAnsweredTheGreeting) {
    using Greeting = TestBridge::Greeting;
    struct Case {
        const char* name;
        Greeting greeting;
        bool relayed;
    };
    const Case cases[] = {
        {"accepted", Greeting::accept, true},
        {"answered by an older application", Greeting::asOlder, true},
        {"refused", Greeting::refuse, false},
        {"never answered", Greeting::ignore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBridge bridge(socketPath());
        bridge.setGreeting(c.greeting);
        auto host = start();
        host->send({{"id", 1}, {"type", "ping"}});
        const auto reply = host->readReply(20s);
        ASSERT_TRUE(reply) << "the host hung";
        if (c.relayed) {
            EXPECT_EQ((*reply)["seen"]["type"], "ping");
        } else {
            EXPECT_EQ(*reply, errorReply(1, "app_disconnected"));
        }
        EXPECT_EQ(bridge.requests().size(), c.relayed ? 1u : 0u);

        bridge.setGreeting(Greeting::accept);
        host->send({{"id", 2}, {"type", "ping"}});
        const auto next = host->readReply(20s);
        ASSERT_TRUE(next);
        EXPECT_EQ((*next)["id"], 2);
        EXPECT_EQ((*next)["ok"], true);
        EXPECT_EQ(bridge.greetings(), c.relayed ? 1 : 2) << "a connection is greeted once";
    }
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid) children.push_back(std::stoi(name));
    }
    return children;
}

// Who may read a process's memory: /proc hands the files of a process that is not dumpable to root.
uid_t memoryOwner(pid_t pid) {
    struct stat st {};
    return ::stat(("/proc/" + std::to_string(pid) + "/mem").c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// The application reads the executable of the process that connected, which the kernel shows only while that process
// is dumpable: the host has a helper connect for it, a fresh copy of itself that holds only the socket, and stays not
// dumpable itself, with the request in its memory, throughout.
TEST_F(HostTest, AHelperConnectsWhileTheHostStaysNotDumpable) {
    if (::geteuid() == 0) GTEST_SKIP() << "as root every process's memory belongs to root: run as an ordinary user";
    TestBridge bridge(socketPath());
    bridge.setGreeting(TestBridge::Greeting::ignore);  // the host waits for the answer, its helper beside it
    auto host = start();
    host->send({{"id", 1}, {"type", "save"}, {"password", "in-the-host"}});
    std::vector<pid_t> helpers;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(bridge.greetings() == 1 && !(helpers = childrenOf(host->pid())).empty()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(helpers.size(), 1u);
    const std::string helper = "/proc/" + std::to_string(helpers[0]);
    EXPECT_EQ(fs::read_symlink(helper + "/exe"), fs::canonical(DROVANE_HOST_PATH)) << "the application can see it";
    EXPECT_EQ(memoryOwner(helpers[0]), ::geteuid()) << "the helper is dumpable";
    EXPECT_EQ(memoryOwner(host->pid()), 0u) << "the host is not";
    std::vector<std::string> open;
    for (const auto& entry : fs::directory_iterator(helper + "/fd")) open.push_back(entry.path().filename());
    std::ranges::sort(open);
    EXPECT_EQ(open, (std::vector<std::string>{"0", "1", "2", "3", "4"})) << "the socket and its line to the host";
    for (const char* standard : {"/fd/0", "/fd/1", "/fd/2"})
        EXPECT_EQ(fs::read_symlink(helper + standard), "/dev/null") << "it holds none of the browser's pipes";

    EXPECT_EQ(host->readReply(20s), errorReply(1, "app_disconnected"));
    EXPECT_TRUE(childrenOf(host->pid()).empty()) << "the helper is gone with its connection";
    EXPECT_TRUE(bridge.requests().empty());
}

TEST_F(HostTest, NoSocketAndNoApplicationGivesAppNotRunningAfterRetrying) {
    auto host = start({"chrome-extension://test/"}, installHost());
    const auto started = std::chrono::steady_clock::now();
    host->send({{"id", "x"}, {"type", "ping"}});
    EXPECT_EQ(host->readReply(20s), errorReply("x", "app_not_running"));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 5900ms);
    EXPECT_LT(waited, 11s);
    host->closeInput();
    EXPECT_EQ(host->waitForExit(), 0);
}

TEST_F(HostTest, EndOfInputAndOversizedHeaderEndTheHostWithNothingWritten) {
    struct Case {
        const char* name;
        Bytes input;
        int status;
    };
    const Case cases[] = {
        {"immediate end of input", {}, 0},
        {"end in the middle of a frame", {10, 0, 0, 0, '{', '"', 'i'}, 0},
        {"header announcing 1,048,577 bytes", {0x01, 0x00, 0x10, 0x00, '{', '}'}, 1},
    };
    TestBridge bridge(socketPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = start();
        host->write(c.input);
        if (c.status == 0) host->closeInput();  // the oversized header must end the host on its own
        EXPECT_EQ(host->waitForExit(), c.status);
        EXPECT_EQ(host->readToEnd(), Bytes{});
    }
    EXPECT_TRUE(bridge.requests().empty());
}

bool readEndsWithin(int fd, std::chrono::milliseconds timeout) {
    pollfd poller{fd, POLLIN, 0};
    char byte;
    return ::poll(&poller, 1, static_cast<int>(timeout.count())) == 1 && ::read(fd, &byte, 1) == 0;
}

TEST_F(HostTest, StartsTheApplicationBesideItAndRelaysOnceItsSocketIsUp) {
    const fs::path host = installHost(DROVANE_BRIDGE_STUB_PATH);
    // A descriptor the browser let the host inherit: the application must not hold it.
    int leaked[2];
    ASSERT_EQ(::pipe2(leaked, O_CLOEXEC), 0);
    auto process = start({"chrome-extension://test/"}, host, leaked[1]);
    ::close(leaked[1]);

    process->send({{"id", 1}, {"type", "ping"}});
    auto reply = process->readReply(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], 1);
    const JSON stub = (*reply)["stub"];
    const pid_t stubPID = stub["pid"];
    EXPECT_EQ(stub["standard"], JSON({"/dev/null", "/dev/null", "/dev/null"}));
    EXPECT_EQ(stub["descriptors"], JSON({0, 1, 2}));
    EXPECT_NE(stub["session"], ::getsid(0)) << "the browser's session, which the host shares";
    EXPECT_EQ(stub["sigpipeDefault"], true);

    // Once the host is gone nobody holds the browser's pipes or the leaked descriptor.
    process->closeInput();
    EXPECT_EQ(process->waitForExit(), 0);
    EXPECT_EQ(process->readToEnd(5s), Bytes{});
    EXPECT_TRUE(readEndsWithin(leaked[0], 5s));
    ::close(leaked[0]);

    std::error_code ignored;
    if (fs::read_symlink("/proc/" + std::to_string(stubPID) + "/exe", ignored) == host.parent_path() / "drovane")
        ::kill(stubPID, SIGKILL);
}

// A browser gives the host pipes: replies go out with plain writes, not each first as a send(2) that a pipe can only
// refuse with ENOTSOCK. strace (a test package) shows the system calls.
TEST_F(HostTest, WritesRepliesToItsPipePlainly) {
    const fs::path trace = dir / "calls";
    TestBridge bridge(socketPath());
    HostProcess host(DROVANE_HOST_PATH, {"chrome-extension://test/"}, dataHome(), -1,
                     {"/usr/bin/strace", "-f", "-qq", "-e", "trace=sendto,write", "-o", trace.string()});
    for (int id : {1, 2}) {
        host.send({{"id", id}, {"type", "ping"}});
        const auto reply = host.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["id"], id);
    }
    host.closeInput();
    EXPECT_EQ(host.waitForExit(), 0);
    const std::string calls = readText(trace);
    EXPECT_EQ(calls.find("ENOTSOCK"), std::string::npos) << calls;
    EXPECT_NE(calls.find("write(1, "), std::string::npos) << "the replies were written:\n" << calls;
}

// The uid a /proc/PID/status line names ("Uid:" or "Gid:": real, effective, saved, file system).
std::optional<uid_t> realID(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return static_cast<uid_t>(std::stoul(line.substr(field.size() + 1)));
    return std::nullopt;
}

// Whether every folder above `file` lets others through and `file` lets others run it.
bool othersCanRun(const fs::path& file) {
    for (fs::path path = file; path != path.parent_path(); path = path.parent_path()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    }
    return true;
}

// The kernel hands the /proc files of a process that is not dumpable to root, and lets only root attach to it or
// read its memory. Run as root, the test runs the host as another user to see it.
TEST_F(HostTest, MakesItselfNotDumpable) {
    std::vector<std::string> launcher;
    uid_t hostUser = ::geteuid();
    if (hostUser == 0) {
        if (!othersCanRun(DROVANE_HOST_PATH)) GTEST_SKIP() << "the build folder is closed to other users";
        hostUser = test::OrdinaryUser::id();
        const std::string id = std::to_string(hostUser);
        launcher = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    HostProcess host(DROVANE_HOST_PATH, {"chrome-extension://test/"}, dataHome(), -1, launcher);
    host.send(JSON::array({1}));  // answered by the host itself: it has run past its start
    EXPECT_EQ(host.readReply(), errorReply(0, "bad_request"));

    ASSERT_EQ(realID(host.pid(), "Uid"), hostUser) << "setpriv runs the host in its own place";
    struct stat st {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(host.pid()) + "/mem").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the host's memory is open to its user " << hostUser;
}

TEST(HostProgram, LinksNeitherCurlNorQt) {
    std::unique_ptr<FILE, int (*)(FILE*)> ldd(::popen("ldd " DROVANE_HOST_PATH, "r"), ::pclose);
    ASSERT_TRUE(ldd);
    std::string output;
    char buffer[4096];
    while (size_t count = std::fread(buffer, 1, sizeof buffer, ldd.get())) output.append(buffer, count);
    EXPECT_NE(output.find("libc.so"), std::string::npos) << output;
    EXPECT_EQ(output.find("libcurl"), std::string::npos) << output;
    EXPECT_EQ(output.find("libQt"), std::string::npos) << output;
}

}  // namespace
}  // namespace drovane::test
