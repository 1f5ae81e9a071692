// The whole road of a request: a frame written by the test, acting as the browser, to the real drovane-host, which
// relays it over the bridge socket to the server and the request handler in this process, over a real vault.

#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "AppIdentity.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeHandlerRig.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "Platform/FileDescriptor.h"
#include "Session/VaultSession.h"
#include "HostReply.h"
#include "Support/HostProcess.h"
#include "TestPeerCheck.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

using JSON = nlohmann::json;
using namespace std::chrono_literals;

std::optional<JSON> replyFrom(HostProcess& host) { return nextReplyFrom(host, 20000); }

TEST(BridgeThroughHost, AFramedMatchComesBackWithThePagesLogins) {
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const ItemOverview exact =
        rig.add(ItemType::login, "Mail", "ada", {"https://mail.example.com"}, {{"password", "pw"}}, rig.clock - 10);
    const ItemOverview site =
        rig.add(ItemType::login, "Example", "ada", {"https://example.com"}, {{"password", "pw"}}, rig.clock);
    rig.addLogin("Elsewhere", "https://other.org");

    BridgeServer server(
        AppIdentity::bridgeSocketURL(),
        std::make_shared<TestPeerCheck>(DROVANE_HOST_PATH, std::filesystem::read_symlink("/proc/self/exe").string()),
        rig.handler->serverHandler());
    HostProcess host(DROVANE_HOST_PATH, {BrowserIntegration::chromiumOrigin()}, rig.dataHome());

    host.send({{"id", 21}, {"type", "match"}, {"url", "https://mail.example.com/inbox"}});
    const auto reply = replyFrom(host);
    ASSERT_TRUE(reply) << "no framed reply";
    EXPECT_EQ((*reply)["id"], 21);
    EXPECT_EQ((*reply)["ok"], true);
    EXPECT_EQ((*reply)["locked"], false);
    ASSERT_EQ((*reply)["items"].size(), 2u) << reply->dump();
    EXPECT_EQ((*reply)["items"][0], JSON({{"id", exact.id().uuidString()},
                                          {"title", "Mail"},
                                          {"username", "ada"},
                                          {"host", "mail.example.com"},
                                          {"type", "login"},
                                          {"favorite", false}}));
    EXPECT_EQ((*reply)["items"][1]["id"], site.id().uuidString());

    // The host stamps the origin: a frame claiming another one is still our extension's.
    host.send({{"id", 22}, {"type", "status"}, {"origin", "chrome-extension://someone-else/"}});
    const auto status = replyFrom(host);
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)["ok"], true) << status->dump();
}

size_t openDescriptors() {
    size_t count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder))
            if (entry->d_name[0] != '.') ++count;
        ::closedir(folder);
    }
    return count;
}

// This process's soft descriptor limit, lowered for the test and put back after it.
class LoweredDescriptorLimit {
  public:
    explicit LoweredDescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlimit lowered{std::min(soft, saved_.rlim_cur), saved_.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~LoweredDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    rlimit saved_{};
};

// A peer that passes the check and leaves the start of a frame of the largest size unfinished; invalid when it
// could not connect. While the server's backlog is full it tries again, for a bounded time.
FileDescriptor parkedPeer(const std::string& socketPath) {
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const auto address = UnixSocket::address(socketPath);
    if (!fd.isOpen() || !address) return {};
    bool connected = false;
    waitUntil(
        [&] {
            connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
            return connected || errno != EAGAIN;
        },
        20000);
    if (!connected) return {};
    // Little enough that the input budget leaves them all be: only the cap stands between them and the limit.
    const Bytes start = NativeMessageFraming::frame(Bytes(NativeMessageFraming::maxLength, '['));
    [[maybe_unused]] ssize_t sent = ::send(fd.get(), start.data(), 4 + 1000, MSG_NOSIGNAL);
    return fd;
}

// Whether the server has closed the connection (its end reads as ended).
bool closedByServer(int fd) {
    pollfd polled{fd, POLLIN, 0};
    if (::poll(&polled, 1, 0) <= 0) return false;
    uint8_t byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0 || (polled.revents & (POLLHUP | POLLERR));
}

// A program of the user's opens far more connections than a browser ever would, each passing the peer check and
// each parking most of a 1 MiB frame, under a descriptor limit that leaves room for the cap but not for every
// peer. The browser's host must still be served, and the program's own work (lock, unlock, a save) must go on.
TEST(BridgeThroughHost, AHostIsServedAndTheVaultWorksWhileMorePeersThanTheCapParkFrames) {
    constexpr size_t hostilePeers = 200;
    const BridgeLimits limits;
    BridgeHandlerRig rig;
    rig.openUnlocked();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto parent = UnixSocket::executablePath(::getppid());
    if (!parent)
        GTEST_SKIP() << "the program that started the test stands in for the browser of the parked peers, and this "
                        "user cannot see it (it runs as another user): start the test from a shell of this user";
    BridgeServer server(AppIdentity::bridgeSocketURL(),
                        std::make_shared<EitherPeerCheck>(std::make_shared<TestPeerCheck>(DROVANE_HOST_PATH, self),
                                                          std::make_shared<TestPeerCheck>(self, *parent)),
                        rig.handler->serverHandler(), limits);

    // The test holds the peers' ends too: without the cap, both ends of every peer would not fit.
    LoweredDescriptorLimit limit(openDescriptors() + hostilePeers + limits.maxConnections + limits.descriptorReserve +
                                 40);
    std::vector<FileDescriptor> peers;
    for (size_t i = 0; i < hostilePeers; ++i)
        if (FileDescriptor peer = parkedPeer(AppIdentity::bridgeSocketURL().string()); peer.isOpen())
            peers.push_back(std::move(peer));
    EXPECT_EQ(peers.size(), hostilePeers) << "the test itself ran out of descriptors";

    HostProcess host(DROVANE_HOST_PATH, {BrowserIntegration::chromiumOrigin()}, rig.dataHome());
    host.send({{"id", 1}, {"type", "status"}});
    auto status = replyFrom(host);
    ASSERT_TRUE(status) << "the browser's host got no reply";
    EXPECT_EQ((*status)["ok"], true) << status->dump();

    // The peers beyond the cap were closed, the oldest first.
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::ranges::count_if(peers, [](const FileDescriptor& peer) {
                       return !closedByServer(peer.get());
                   }) < static_cast<ptrdiff_t>(limits.maxConnections);
        },
        20000));
    EXPECT_TRUE(closedByServer(peers.front().get()));

    host.send({{"id", 2}, {"type", "lock"}});
    auto locked = replyFrom(host);
    ASSERT_TRUE(locked);
    EXPECT_EQ((*locked)["locked"], true) << locked->dump();
    EXPECT_EQ(rig.session().state(), VaultSession::State::locked);

    rig.unlock();
    ASSERT_EQ(rig.session().state(), VaultSession::State::unlocked);

    host.send({{"id", 3}, {"type", "save"}, {"url", "https://parked.example.org/"}, {"password", "pw"}});
    auto saved = replyFrom(host);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["ok"], true) << saved->dump();
    ASSERT_EQ((*saved)["items"].size(), 1u) << saved->dump();
    const std::string savedID = (*saved)["items"][0]["id"];
    EXPECT_TRUE(std::ranges::any_of(rig.session().items(), [&](const ItemOverview& item) {
        return item.id().uuidString() == savedID;
    })) << "the save reached the vault";
}

}  // namespace
}  // namespace drovane::test
