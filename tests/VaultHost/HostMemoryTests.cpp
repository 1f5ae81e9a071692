// What only root may see of drovane-host: its memory, which it keeps from every other program of its user by being
// not dumpable. The host runs as an ordinary user (OrdinaryUser), driven through pipes as a browser drives it,
// against a bridge server on a real Unix socket; the test, as root, reads its memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "Support/HostProcess.h"
#include "Support/MemoryScan.h"
#include "Support/OrdinaryUser.h"
#include "Support/TempDir.h"
#include "TestBridge.h"

namespace drovane::test {
namespace {

namespace fs = std::filesystem;

// Where the ASCII `needle` occurs in the writable private memory of process `pid` (heap, stack, anonymous
// mappings), read through /proc/PID/mem; nullopt when that cannot be read (only root may, once the host is not
// dumpable).
std::optional<std::vector<std::string>> findInProcess(pid_t pid, std::string_view needle) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const int memory = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0) return std::nullopt;
    std::vector<std::string> places;
    std::ifstream maps(proc + "/maps");
    bool readAny = false;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (permissions.size() < 4 || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p') continue;
        if (!(name.empty() || name == "[heap]" || name == "[stack]")) continue;
        const size_t dash = range.find('-');
        const uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        std::string contents(end - start, '\0');
        const ssize_t got = ::pread(memory, contents.data(), contents.size(), static_cast<off_t>(start));
        if (got <= 0) continue;
        readAny = true;
        contents.resize(static_cast<size_t>(got));
        for (size_t at = contents.find(needle); at != std::string::npos; at = contents.find(needle, at + 1))
            places.push_back((name.empty() ? "anonymous" : name) + " + " + std::to_string(at));
    }
    ::close(memory);
    if (!readAny) return std::nullopt;
    return places;
}

// A filled password passes through the host in a reply (and a saved one in a request): once relayed, no copy of it
// is left in the host's memory. A long one, since the buffers of the JSON code that held it are then blocks of
// their own, which only the host's wiping heap clears.
TEST(HostMemory, LeavesNoCopyOfARelayedPasswordInItsMemory) {
    if (!OrdinaryUser::isOther()) GTEST_SKIP() << "only root may read the memory of a process that is not dumpable";
    static constexpr std::string_view canary = "Fill-canary-Qm7Rz2Lp9Xv4Tn8Wd-Hk3Jc6Bs1Ny5Gf0Ut2Ea8Ow4Ri9Lz7Pq3Mx6Vd1";
    TempDir dir;
    const fs::path dataHome = dir / "data";
    TestBridge bridge(dataHome / "Drovane" / "bridge.sock");  // its reply carries the request, canary included
    // The host runs as the person does, from a copy that person can reach; its socket is theirs.
    const fs::path hostCopy = dir / "bin" / "drovane-host";
    fs::create_directories(hostCopy.parent_path());
    fs::copy_file(DROVANE_HOST_PATH, hostCopy);
    OrdinaryUser::give(dataHome, dir.path());
    OrdinaryUser::give(hostCopy.parent_path(), dir.path());
    auto host = std::make_unique<HostProcess>(hostCopy, std::vector<std::string>{"chrome-extension://test/"}, dataHome,
                                              -1, OrdinaryUser::launcher());
    host->send({{"id", 1}, {"type", "save"}, {"password", canary}});
    auto reply = host->readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["seen"]["password"], canary) << "the canary went both ways";
    // Once the next reply is out, the host is done with the first one and waits for input.
    host->send({{"id", 2}, {"type", "ping"}});
    ASSERT_TRUE(host->readReply());

    const auto places = findInProcess(host->pid(), tailOf(canary, 12));
    ASSERT_TRUE(places) << "the host's memory could not be read";
    EXPECT_EQ(*places, std::vector<std::string>()) << "copies of the password in the host";
}

}  // namespace
}  // namespace drovane::test
