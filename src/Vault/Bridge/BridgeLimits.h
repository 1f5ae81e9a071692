#pragma once
// How many peers the bridge serves at once and how much of their input it holds, so that no number of peers (any
// program of the user's may connect, though only our host is served) can exhaust the program's memory or
// descriptors, or keep a browser's host out.
//
// - At most maxConnections peers are served. One more that passes the peer check takes the place of another:
//   first a peer stalled in the middle of a frame, then an idle one that never sent a whole request, then an idle
//   one that did (a browser's host stays connected between requests), then any; among equals the one whose input
//   came longest ago.
// - The bytes of frames received and not yet handed out, over all peers, stay within inputBudget. Before a peer's
//   bytes would pass it, other peers in the middle of a frame are closed, longest silent first; when that would not
//   be enough, the peer itself is.
// - A peer that leaves a frame unfinished for stallSeconds while it is being read is closed.
// - No connection is accepted while fewer than descriptorReserve descriptors are free under the soft limit, or
//   when accepting runs out of descriptors; accepting then rests for acceptPause seconds.
//
// The decisions are pure functions of the peers' states and the time the caller read (monotonic seconds), so that
// they are tested on virtual time; BridgeSocketLoop applies them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Browser/NativeMessageFraming.h"

namespace drovane {

struct BridgeLimits {
    size_t maxConnections = 32;
    // Room for several peers sending the largest frames at once.
    size_t inputBudget = 8 * (NativeMessageFraming::maxLength + 4);
    double stallSeconds = 10;
    size_t descriptorReserve = 64;
    double acceptPause = 1;
};

namespace BridgeAdmission {

// One open connection as the limits see it.
struct Peer {
    uint64_t id = 0;
    size_t buffered = 0;    // bytes of frames received and not yet handed out
    bool midFrame = false;  // part of a frame waits for the rest while the connection is read
    bool busy = false;      // a request is with the handler or waits for its turn, or a reply waits to be written
    bool served = false;    // it has sent at least one whole request
    double lastInput = 0;   // when its bytes last arrived, or it was accepted, or reading it resumed
};

// The peer to close so that one more can be served; nullopt while `open` holds fewer than maxConnections.
std::optional<uint64_t> placeForNewPeer(std::span<const Peer> open, const BridgeLimits& limits);

// The peers to close before `reader` (one of `open`) adds `incoming` bytes: none while the total stays within the
// budget, else others stalled mid-frame, longest silent first, until it does; only `reader` when closing all of
// those would not be enough.
std::vector<uint64_t> roomForInput(std::span<const Peer> open, uint64_t reader, size_t incoming,
                                   const BridgeLimits& limits);

// When `peer` is to be closed for leaving its frame unfinished; nullopt while it is not in the middle of one.
std::optional<double> stallDeadline(const Peer& peer, const BridgeLimits& limits);

}  // namespace BridgeAdmission

}  // namespace drovane
