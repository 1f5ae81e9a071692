#pragma once
// How many peers the bridge serves at once and how much of their input it holds, so that no number of peers (any
// program of the user's can get a browser executable to start drovane-host) can exhaust the program's memory or
// descriptors, or push a browser's host out. Peers are told apart by the browser process at the top of their chain
// (the peer check's verdict), pinned, so that a process id reused by another process is another browser: all the
// connections of one browser are our extension's, so a program that runs browsers of its own competes only with
// itself and with its own browser processes.
//
// - At most maxPerBrowser connections per browser process: one more from it takes the place of one of its own.
// - At most maxConnections in all. When they are taken, browser processes that share one memory (clone(CLONE_VM)
//   makes such processes, each with an id of its own) count as one browser, the caller's reading (MemorySharing), so
//   that holding places costs a memory each. Then a newcomer takes the place of a connection whose browser
//   process has ended or runs another program now (it counts for no browser), else of one whose browser process is
//   stopped or kept at a tracer's stop (it serves nobody now), else of a stalled connection (any browser's); else of
//   one of a browser that holds at least two more than the newcomer's browser (so that it still holds as many once
//   the newcomer is in): an idle one before a busy one, the largest holder's first, then the one whose input came
//   longest ago; else of one of its own browser's; otherwise it is turned away. So a browser holding one connection
//   never loses it to another's newcomers while it runs (traced or not: under strace it runs), and a browser holding
//   none finds a place as long as any browser holds two or any has ended or is held: only as many running browser
//   processes as there are places, each with a memory of its own and holding one, can keep a browser out. Within one
//   browser, and among those ended or held, a stalled connection goes first, then an idle one, then a busy one; among
//   equals the one whose input came longest ago.
// - Stalled: waiting for the rest of a frame, for the first frame since acceptance, or for the peer to take its
//   replies (the socket holds no more), for stallGraceSeconds. Whoever waits so for stallSeconds is closed: a frame
//   begun must be whole within stallSeconds, however its bytes trickle in; the time counts only while the
//   connection's input is read.
// - The bytes of frames received and not yet handed out, over all peers, stay within inputBudget. Before a peer's
//   bytes would pass it, other peers in the middle of a frame are closed, longest silent first; then peers of
//   browsers that hold more of the budget than the reader's would, the largest holders first; only then the reader.
// - No connection is accepted while fewer than descriptorReserve descriptors are free under the soft limit, or
//   when accepting runs out of descriptors; accepting then rests for acceptPause seconds.
// - Refusals are logged once per reason within refusalLogSeconds (BridgeRefusalLog), at most refusalReasonsLogged
//   reasons in that time; the refusals left out are counted once it ends.
//
// The decisions are pure functions of the peers' states and the time the caller read (monotonic seconds), so that
// they are tested on virtual time; BridgeSocketLoop applies them, and reads the browsers' states only when every
// place is taken.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Browser/NativeMessageFraming.h"

namespace drovane {

struct BridgeLimits {
    // Holding every place takes this many processes that run installed browsers' executables, each with a memory of
    // its own, none of them ended, replaced by another program, stopped, or kept at a tracer's stop (BrowserProcess).
    // (A tracer can still keep such a process from doing a browser's work while it looks at work: made to unmap all
    // its memory but one page of the loader's code that every process shares and to sleep there, it costs some
    // 48 KiB of page tables and kernel records, some 6 MB for 127, as drovane-bench's bridge/lockout-held-processes
    // measures it; docs/DESIGN.md says how.)
    size_t maxConnections = 128;
    // Room for a browser's profiles, each with a host of its own.
    size_t maxPerBrowser = 8;
    // Room for several peers sending the largest frames at once.
    size_t inputBudget = 8 * (NativeMessageFraming::maxLength + 4);
    double stallSeconds = 10;
    double stallGraceSeconds = 1;
    // A browser process at a tracer's stop that has not run for this long is held there (BrowserProcess): strace's
    // stops and a debugger's steps last far less, and it runs in between.
    double tracerHoldSeconds = 1;
    size_t descriptorReserve = 64;
    double acceptPause = 1;
    double refusalLogSeconds = 60;
    size_t refusalReasonsLogged = 6;
};

namespace BridgeAdmission {

// A browser process at the top of peers' chains: one number per process, never reused, whatever its process id.
using BrowserID = uint64_t;

// What the browser process of a peer is doing, as read when every place is taken.
enum class BrowserState {
    running,
    stopped,  // stopped by a signal, or kept at a tracer's stop
    ended,    // exited, or runs another program than the browser it was checked as
};

// One open connection as the limits see it.
struct Peer {
    uint64_t id = 0;
    BrowserID browser = 0;  // the browser process at the top of its chain
    size_t buffered = 0;    // bytes of frames received and not yet handed out
    // Since when a frame is awaited while the connection is read: from acceptance until its first frame, and from
    // the first byte of each later one (or from when reading it resumed) until the frame is whole. Unset while idle
    // between frames or while its input waits for earlier requests.
    std::optional<double> frameSince = std::nullopt;
    std::optional<double> replySince = std::nullopt;  // since when replies wait for the peer to take them
    bool busy = false;     // a request is with the handler or waits for its turn, or a reply waits
    double lastInput = 0;  // when its bytes last arrived, or it was accepted, or reading it resumed
    BrowserState browserState = BrowserState::running;
};

// What becomes of a newcomer that passed the peer check.
struct Place {
    bool admitted = false;
    std::optional<uint64_t> giving = std::nullopt;  // the connection to close first
};

// The place of a newcomer from `browser` (a running one) among `open` at `now`. The peers' browserState counts only
// when every place is taken; so does the caller's counting of browser processes that share one memory as one
// browser, which `browser` and the peers' `browser` then carry.
Place placeForNewPeer(std::span<const Peer> open, BrowserID browser, double now, const BridgeLimits& limits);

// The peers to close before `reader` (one of `open`) adds `incoming` bytes: none while the total stays within the
// budget; else others stalled mid-frame, longest silent first, then peers of browsers holding more than the
// reader's would, largest holders first, until it does; only `reader` when closing all of those would not be enough.
std::vector<uint64_t> roomForInput(std::span<const Peer> open, uint64_t reader, size_t incoming,
                                   const BridgeLimits& limits);

// Whether `peer` has waited for a frame or for its replies to be taken for stallGraceSeconds by `now`.
bool isStalled(const Peer& peer, double now, const BridgeLimits& limits);

// When `peer` is to be closed for waiting stallSeconds; nullopt while it waits for neither.
std::optional<double> closingDeadline(const Peer& peer, const BridgeLimits& limits);

}  // namespace BridgeAdmission

}  // namespace drovane
