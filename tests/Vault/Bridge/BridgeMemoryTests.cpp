// What a password that passes between the browser and the vault leaves in memory once the vault is locked: the
// extension asks "match" and then "fill" for a login's site, or "save"s one, through the real drovane-host, over the
// bridge socket to the server and the request handler in this process, and the vault is locked. Nothing of the
// password may stay in the process, in UTF-8, UTF-16 or UTF-32: not the request's or the reply's JSON text, nor a
// buffer that text grew out of, nor the values it was read into or made from.
//
// The allocator runs as in the program: freed blocks are filled (M_PERTURB), while glibc's per-thread cache keeps its
// small blocks unfilled until they are reused, so a buffer freed without being wiped shows up as surely as a copy
// something still holds. The test's own copies stay out of the way: the password comes from the program's constants,
// goes into the vault without a copy of the test's, and the reply is read into memory that is wiped (HostProcess).

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppIdentity.h"
#include "Bridge/BridgeServer.h"
#include "Bridge/BrowserIntegration.h"
#include "BridgeHandlerRig.h"
#include "Crypto/WipingAllocator.h"
#include "HostReply.h"
#include "Platform/MemoryHardening.h"
#include "Session/VaultSession.h"
#include "Support/HostProcess.h"
#include "Support/MemoryScan.h"
#include "TestPeerCheck.h"
#include "WaitUntil.h"

namespace drovane::test {
namespace {

using namespace std::chrono_literals;

// Searched by their last 12 characters, which lie past the bytes the allocator writes into a freed block. The tests
// are told apart by the passwords' names: test parameters are printed into memory the test framework keeps.
constexpr struct {
    const char* name;
    std::string_view text;
} passwords[] = {
    // Every copy a block of its own.
    {"Long", "Fill-canary-Cm625555522545eaoxRq7Wz"},
    // Within the room a string keeps inside itself (15 bytes): copies lie in the objects that hold the string.
    {"Short", "Rq7Wz-Canary-8x"},
};
constexpr size_t tailLength = 12;

std::vector<std::string> traces(std::string_view password) {
    std::vector<std::string> found;
    for (Encoding encoding : allEncodings)
        for (const std::string& place : findInMemory(tailOf(password, tailLength), encoding))
            found.push_back(std::string(nameOf(encoding)) + " at " + place);
    return found;
}

// The next frame the host writes, read while this thread answers the bridge's requests.
std::optional<Bytes> nextFrameFrom(HostProcess& host) {
    std::optional<Bytes> frame;
    waitUntil(
        [&] {
            if (!frame) frame = host.readFrame(10ms);
            return frame.has_value();
        },
        20000);
    return frame;
}

bool holds(const Bytes& frame, std::string_view text) {
    return std::ranges::search(frame, asBytes(text)).begin() != frame.end();
}

// The frame of a "save" of `password` for the login page, made where no copy of it is left behind.
WipingBytes saveFrame(std::string_view password) {
    constexpr std::string_view before = R"({"id":41,"type":"save","url":"https://mail.example.com/login","password":")";
    constexpr std::string_view after = R"(","username":"marksuser"})";
    const auto length = static_cast<uint32_t>(before.size() + password.size() + after.size());
    WipingBytes frame(sizeof length);
    frame.reserve(sizeof length + length);
    std::memcpy(frame.data(), &length, sizeof length);
    for (std::string_view part : {before, password, after}) frame.insert(frame.end(), part.begin(), part.end());
    return frame;
}

class BridgeMemoryTest : public testing::TestWithParam<size_t> {
  protected:
    void SetUp() override {
        ::mallopt(M_PERTURB, MemoryHardening::perturbByte);  // the program's setting
        rig.openUnlocked();
    }

    std::string_view password() const { return passwords[GetParam()].text; }

    // The bridge's server over the rig's handler, and the real host a browser starts.
    void startBridge() {
        server = std::make_unique<BridgeServer>(
            AppIdentity::bridgeSocketURL(),
            std::make_shared<TestPeerCheck>(DROVANE_HOST_PATH,
                                            std::filesystem::read_symlink("/proc/self/exe").string()),
            rig.handler->serverHandler());
        host = std::make_unique<HostProcess>(
            DROVANE_HOST_PATH, std::vector<std::string>{BrowserIntegration::chromiumOrigin()}, rig.dataHome());
    }

    // Locks the vault, as Ctrl+Shift+L does; then where the password lies in the process.
    std::vector<std::string> tracesAfterLock() {
        rig.session().lock();
        rig.settle();
        EXPECT_EQ(rig.session().state(), VaultSession::State::locked);
        return traces(password());
    }

    BridgeHandlerRig rig;
    std::unique_ptr<BridgeServer> server;
    std::unique_ptr<HostProcess> host;
};

TEST_P(BridgeMemoryTest, AFilledPasswordIsGoneAfterALock) {
    ItemFields fields;
    fields["password"].assign(password());  // the vault's only copy, wiped with the details it moves into
    const ItemOverview login =
        rig.add(ItemType::login, "Mail", "marksuser", {"https://mail.example.com"}, std::move(fields), rig.clock);
    startBridge();
    host->send({{"id", 31}, {"type", "match"}, {"url", "https://mail.example.com/login"}});
    const auto match = nextReplyFrom(*host, 20000);
    ASSERT_TRUE(match) << "no reply to match";
    ASSERT_EQ((*match)["items"].size(), 1u) << match->dump();

    host->send(
        {{"id", 32}, {"type", "fill"}, {"url", "https://mail.example.com/login"}, {"itemID", login.id().uuidString()}});
    std::optional<Bytes> fill = nextFrameFrom(*host);
    ASSERT_TRUE(fill) << "no reply to fill";
    ASSERT_TRUE(holds(*fill, password())) << "the reply hands out the password";
    EXPECT_FALSE(traces(password()).empty()) << "the scan sees the reply the test holds";
    wipe(*fill);

    EXPECT_EQ(tracesAfterLock(), std::vector<std::string>());
}

TEST_P(BridgeMemoryTest, ASavedPasswordIsGoneAfterALock) {
    startBridge();
    {
        WipingBytes frame = saveFrame(password());
        host->write(ByteView(frame.data(), frame.size()));
    }
    const auto saved = nextReplyFrom(*host, 20000);
    ASSERT_TRUE(saved) << "no reply to save";
    ASSERT_EQ((*saved)["ok"], true) << saved->dump();
    rig.settle();
    ASSERT_EQ(rig.session().items().size(), 1u) << "the login reached the vault";

    EXPECT_EQ(tracesAfterLock(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Passwords, BridgeMemoryTest, testing::Range<size_t>(0, std::size(passwords)),
                         [](const testing::TestParamInfo<size_t>& info) { return passwords[info.param].name; });

}  // namespace
}  // namespace drovane::test
