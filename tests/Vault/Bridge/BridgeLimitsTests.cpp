// The bridge's limits on peers and their input, decided on virtual time.

#include <gtest/gtest.h>

#include "Bridge/BridgeLimits.h"

namespace drovane {
namespace {

using BridgeAdmission::Peer;

Peer stalledPeer(uint64_t id, double lastInput, size_t buffered = 1000) {
    return {.id = id, .buffered = buffered, .midFrame = true, .busy = false, .lastInput = lastInput};
}
Peer idlePeer(uint64_t id, double lastInput) { return {.id = id, .lastInput = lastInput}; }
Peer busyPeer(uint64_t id, double lastInput) { return {.id = id, .busy = true, .lastInput = lastInput}; }
Peer servedPeer(uint64_t id, double lastInput) { return {.id = id, .served = true, .lastInput = lastInput}; }

TEST(BridgeLimits, ANewPeerTakesThePlaceOfTheLongestStalledThenIdleThenServedThenBusyOne) {
    const BridgeLimits limits{.maxConnections = 3};
    struct Case {
        const char* name;
        std::vector<Peer> open;
        std::optional<uint64_t> giving;
    };
    const Case cases[] = {
        {"room left", {idlePeer(1, 0), stalledPeer(2, 0)}, std::nullopt},
        {"stalled before idle", {idlePeer(1, 0), stalledPeer(2, 50), stalledPeer(3, 40)}, 3},
        {"idle before busy", {busyPeer(1, 0), idlePeer(2, 60), idlePeer(3, 50)}, 3},
        // A browser's host waits between requests: peers that never asked anything go before it.
        {"never served before served", {servedPeer(1, 0), idlePeer(2, 60), busyPeer(3, 0)}, 2},
        {"served before busy", {servedPeer(1, 70), busyPeer(2, 0), busyPeer(3, 0)}, 1},
        {"all busy: the longest silent", {busyPeer(1, 30), busyPeer(2, 20), busyPeer(3, 40)}, 2},
        {"over the limit already", {idlePeer(1, 5), idlePeer(2, 1), idlePeer(3, 9), idlePeer(4, 7)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BridgeAdmission::placeForNewPeer(c.open, limits), c.giving);
    }
}

TEST(BridgeLimits, InputBeyondTheBudgetClosesStalledPeersFirstThenTheReader) {
    const BridgeLimits limits{.inputBudget = 10'000};
    const Peer reader{.id = 9, .buffered = 2000, .midFrame = true, .lastInput = 100};
    struct Case {
        const char* name;
        std::vector<Peer> others;
        size_t incoming;
        std::vector<uint64_t> closing;
    };
    const Case cases[] = {
        {"within the budget", {stalledPeer(1, 0, 4000)}, 3000, {}},
        {"exactly the budget", {stalledPeer(1, 0, 4000)}, 4000, {}},
        {"one stalled peer makes room", {stalledPeer(1, 10, 4000), stalledPeer(2, 5, 4000)}, 3000, {2}},
        {"two must go, longest silent first",
         {stalledPeer(1, 10, 3000), stalledPeer(2, 5, 3000), stalledPeer(3, 20, 3000)},
         4000,
         {2, 1}},
        // Requests that wait for the handler are not stalled input: they stay, and the reader goes.
        {"only waiting requests", {{.id = 4, .buffered = 7000, .busy = true, .lastInput = 0}}, 2000, {9}},
        {"the reader alone is too much", {stalledPeer(1, 0, 10)}, 9000, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Peer> open = c.others;
        open.push_back(reader);
        EXPECT_EQ(BridgeAdmission::roomForInput(open, reader.id, c.incoming, limits), c.closing);
    }
}

TEST(BridgeLimits, OnlyAFrameLeftUnfinishedHasADeadline) {
    const BridgeLimits limits{.stallSeconds = 10};
    EXPECT_EQ(BridgeAdmission::stallDeadline(stalledPeer(1, 100), limits), 110.0);
    EXPECT_EQ(BridgeAdmission::stallDeadline(idlePeer(1, 100), limits), std::nullopt) << "idle for good is fine";
    EXPECT_EQ(BridgeAdmission::stallDeadline(busyPeer(1, 100), limits), std::nullopt);
}

}  // namespace
}  // namespace drovane
