// The bridge refuses a peer of another user, whatever else it is: our own drovane-host, started by the test program
// standing in for a browser, run as a second user. Needs root to run that host; only the peer check stands between
// that user and the server, since the folders and the socket are opened to it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "HostReply.h"
#include "Support/HostProcess.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "TestPeerCheck.h"
#include "WaitUntil.h"

namespace drovane {
namespace {

namespace fs = std::filesystem;
using JSON = nlohmann::json;
using namespace std::chrono_literals;

TEST(BridgeOtherUser, ClosesOnOurHostRunAsAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the host as a second user";
    test::TempDir dir;
    const fs::path dataHome = dir / "data";
    const fs::path socket = dataHome / "Drovane" / "bridge.sock";
    // A copy of the host that the other user can reach, beside nothing it could start.
    const fs::path host = dir / "bin" / "drovane-host";
    fs::create_directories(host.parent_path());
    fs::copy_file(DROVANE_HOST_PATH, host);
    std::vector<BridgeRequest> seen;
    BridgeServer server(socket,
                        std::make_shared<test::TestPeerCheck>(host, fs::read_symlink("/proc/self/exe").string()),
                        [&](BridgeRequest request, BridgeServer::Reply) { seen.push_back(std::move(request)); });
    for (const fs::path& folder : {dir.path(), dataHome, socket.parent_path(), host.parent_path()})
        fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(socket, fs::perms::all, fs::perm_options::add);

    // A user id no account uses, and not the ordinary user the other tests run as.
    uid_t other = test::OrdinaryUser::id() + 1;
    while (::getpwuid(other)) ++other;
    const std::string id = std::to_string(other);
    test::HostProcess process(host, {BrowserIntegration::chromiumOrigin()}, dataHome, -1,
                              {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    process.send({{"id", 6}, {"type", "status"}});
    const std::optional<JSON> reply = test::nextReplyFrom(process, 20000);
    ASSERT_TRUE(reply) << "the host did not run as user " << id;
    EXPECT_EQ(*reply, (JSON{{"id", 6}, {"ok", false}, {"error", "app_disconnected"}}));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace drovane
