/*
 * Decides from plain snapshots of peers which connection a newcomer replaces, whether the newcomer
 * is turned away, and which connections close so that buffered input stays within inputBudget.
 * isStalled and closingDeadline time a peer's waits. Both deciders group peers by browser through
 * byBrowser and break ties with firstToGo's ordering. Nothing is kept between calls: every result
 * follows from the arguments alone.
 */
#include "Bridge/BridgeLimits.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace drovane::BridgeAdmission {

namespace {

// The earlier of the two waits counts, so a peer waiting both for a frame and for its replies is
// timed from whichever began first; nullopt only when it waits for neither.
std::optional<double> waitingSince(const Peer& peer) {
    if (peer.frameSince && peer.replySince) return std::min(*peer.frameSince, *peer.replySince);
    return peer.frameSince ? peer.frameSince : peer.replySince;
}

// The one of `peers` to give way: a stalled one first, then an idle one, then a busy one; the longest silent first.
uint64_t firstToGo(const std::vector<const Peer*>& peers, double now, const BridgeLimits& limits) {
    const auto order = [&](const Peer* peer) {
        // Tuples compare left to right and false sorts before true: stalled peers come first, then
        // idle before busy, then the smallest lastInput, with id settling exact ties.
        return std::tuple(!isStalled(*peer, now, limits), peer->busy, peer->lastInput, peer->id);
    };
    // Callers pass only non-empty lists; the result of min_element is dereferenced without a
    // check.
    return (*std::ranges::min_element(peers, {}, order))->id;
}

std::map<BrowserID, std::vector<const Peer*>> byBrowser(std::span<const Peer> open) {
    std::map<BrowserID, std::vector<const Peer*>> browsers;
    // The pointers point into `open` and live only as long as its storage; std::map keeps browsers
    // in ascending id order, so the later scan over them is deterministic.
    for (const Peer& peer : open) browsers[peer.browser].push_back(&peer);
    return browsers;
}

}  // namespace

bool isStalled(const Peer& peer, double now, const BridgeLimits& limits) {
    const std::optional<double> since = waitingSince(peer);
    // Example: with stallGraceSeconds 1, a frame awaited since 5.0 counts as stalled at now 6.0
    // but not at 5.9.
    return since && now - *since >= limits.stallGraceSeconds;
}

std::optional<double> closingDeadline(const Peer& peer, const BridgeLimits& limits) {
    const std::optional<double> since = waitingSince(peer);
    if (!since) return std::nullopt;
    // Example: waiting since 5.0 with stallSeconds 10 gives a deadline of 15.0.
    return *since + limits.stallSeconds;
}

Place placeForNewPeer(std::span<const Peer> open, BrowserID browser, double now, const BridgeLimits& limits) {
    auto browsers = byBrowser(open);
    // operator[] inserts an empty entry when the newcomer's browser holds none, so `own` is always
    // valid with size 0; the id != browser test below skips that entry.
    const std::vector<const Peer*>& own = browsers[browser];
    // The per-browser cap comes before the total: a browser at maxPerBrowser replaces one of its
    // own even while places are free.
    if (!own.empty() && own.size() >= limits.maxPerBrowser) return {true, firstToGo(own, now, limits)};
    if (open.size() < limits.maxConnections) return {true, std::nullopt};

    // Places of browsers that have ended count for none; those of stopped ones serve none that asks now.
    for (const BrowserState state : {BrowserState::ended, BrowserState::stopped}) {
        std::vector<const Peer*> held;
        for (const Peer& peer : open)
            if (peer.browserState == state) held.push_back(&peer);
        // The loop returns on the first state that has any peers, so ended browsers give way
        // before any stopped one.
        if (!held.empty()) return {true, firstToGo(held, now, limits)};
    }

    std::vector<const Peer*> stalled;
    for (const Peer& peer : open)
        if (isStalled(peer, now, limits)) stalled.push_back(&peer);
    // Stalled peers of any browser, the newcomer's own included.
    if (!stalled.empty()) return {true, firstToGo(stalled, now, limits)};

    // Browsers that would still hold at least as many as the newcomer's give way: idle connections before busy
    // ones, the largest holder's first, then the longest idle.
    const Peer* giving = nullptr;
    const auto order = [&](const Peer* peer) {
        // Idle first; the negated size puts the largest holder first; then the oldest input, then
        // id.
        return std::tuple(peer->busy, -static_cast<long long>(browsers[peer->browser].size()), peer->lastInput,
                          peer->id);
    };
    // Example: if the newcomer's browser holds 1, only browsers holding 3 or more qualify; after
    // giving one up they hold 2, as many as the newcomer's browser then does.
    for (const auto& [id, peers] : browsers)
        if (id != browser && peers.size() >= own.size() + 2)
            for (const Peer* peer : peers)
                if (!giving || order(peer) < order(giving)) giving = peer;
    if (giving) return {true, giving->id};
    // No browser holds two more, so the newcomer's own browser gives way by firstToGo's order; a
    // browser holding none is turned away below.
    if (!own.empty()) return {true, firstToGo(own, now, limits)};
    return {false, std::nullopt};
}

std::vector<uint64_t> roomForInput(std::span<const Peer> open, uint64_t reader, size_t incoming,
                                   const BridgeLimits& limits) {
    // Starting from the incoming bytes makes the check about what would be held after this read.
    size_t total = incoming;
    std::map<BrowserID, size_t> held;  // per browser
    // Stays 0 when `reader` is not among `open`.
    BrowserID readerBrowser = 0;
    for (const Peer& peer : open) {
        total += peer.buffered;
        held[peer.browser] += peer.buffered;
        if (peer.id == reader) readerBrowser = peer.browser;
    }
    // Example: with a budget of 100 and 70 held, 30 incoming gives 100 and closes nothing; 31
    // starts closing.
    if (total <= limits.inputBudget) return {};

    std::vector<uint64_t> closing;
    // Keeps total and the per-browser sums in step, so every later check sees what remains after
    // the closings.
    const auto close = [&](const Peer& peer) {
        total -= peer.buffered;
        held[peer.browser] -= peer.buffered;
        closing.push_back(peer.id);
    };

    std::vector<const Peer*> midFrame;
    for (const Peer& peer : open)
        if (peer.id != reader && peer.buffered > 0 && peer.frameSince && !peer.busy) midFrame.push_back(&peer);
    std::ranges::sort(midFrame, {}, [](const Peer* peer) { return std::tuple(peer->lastInput, peer->id); });
    for (const Peer* peer : midFrame) {
        // Checked before each close, so no more peers close than the budget needs.
        if (total <= limits.inputBudget) return closing;
        close(*peer);
    }

    // What other browsers hold beyond what the reader's would, largest holders first.
    const size_t readerShare = held[readerBrowser] + incoming;
    std::vector<const Peer*> heavy;
    for (const Peer& peer : open)
        if (peer.browser != readerBrowser && peer.buffered > 0 && std::ranges::find(closing, peer.id) == closing.end())
            heavy.push_back(&peer);
    std::ranges::sort(heavy, {}, [&](const Peer* peer) {
        // Largest browser sum first, then the largest single buffer, then id; the sums are read
        // while sorting, before this loop closes anything.
        return std::tuple(-static_cast<long long>(held[peer->browser]), -static_cast<long long>(peer->buffered),
                          peer->id);
    });
    for (const Peer* peer : heavy) {
        if (total <= limits.inputBudget) return closing;
        // The sums are re-read after each close. Example: with readerShare 40, a browser holding
        // 50 in peers of 30 and 20 loses the 30 one, then holds 20, so its other peer is skipped.
        if (held[peer->browser] <= readerShare) continue;
        close(*peer);
    }
    // When even these closings leave the total over budget, the result is the reader alone and the
    // peers chosen above stay open.
    if (total > limits.inputBudget) return {reader};
    return closing;
}

}  // namespace drovane::BridgeAdmission
