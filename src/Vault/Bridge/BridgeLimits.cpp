#include "Bridge/BridgeLimits.h"

#include <algorithm>
#include <tuple>

namespace drovane::BridgeAdmission {

namespace {

// The order peers give way in: stalled mid-frame, idle and never served, idle after a request, busy.
int keepRank(const Peer& peer) {
    if (peer.busy) return 3;
    if (peer.midFrame) return 0;
    return peer.served ? 2 : 1;
}

}  // namespace

std::optional<uint64_t> placeForNewPeer(std::span<const Peer> open, const BridgeLimits& limits) {
    if (open.size() < limits.maxConnections || open.empty()) return std::nullopt;
    const auto first = std::ranges::min_element(open, [](const Peer& a, const Peer& b) {
        return std::tuple(keepRank(a), a.lastInput, a.id) < std::tuple(keepRank(b), b.lastInput, b.id);
    });
    return first->id;
}

std::vector<uint64_t> roomForInput(std::span<const Peer> open, uint64_t reader, size_t incoming,
                                   const BridgeLimits& limits) {
    size_t total = incoming;
    for (const Peer& peer : open) total += peer.buffered;
    if (total <= limits.inputBudget) return {};

    std::vector<const Peer*> stalled;
    for (const Peer& peer : open)
        if (peer.id != reader && peer.midFrame && !peer.busy) stalled.push_back(&peer);
    std::ranges::sort(stalled, [](const Peer* a, const Peer* b) {
        return std::tie(a->lastInput, a->id) < std::tie(b->lastInput, b->id);
    });
    std::vector<uint64_t> closing;
    for (const Peer* peer : stalled) {
        if (total <= limits.inputBudget) break;
        total -= peer->buffered;
        closing.push_back(peer->id);
    }
    if (total > limits.inputBudget) return {reader};  // closing the others would not be enough
    return closing;
}

std::optional<double> stallDeadline(const Peer& peer, const BridgeLimits& limits) {
    if (!peer.midFrame) return std::nullopt;
    return peer.lastInput + limits.stallSeconds;
}

}  // namespace drovane::BridgeAdmission
