#pragma once
// The bridge's socket work, on a thread of its own: accepting and vetting connections, reading and cutting frames,
// decoding requests, and writing replies. Nothing here blocks on a peer: every descriptor is non-blocking, and
// each connection keeps its own queue of reply bytes, so a peer that stops reading holds up nobody else. A
// connection whose unsent replies grow beyond `outputLimit` bytes is closed.
//
// Per connection, requests are handed out one at a time in arrival order: the next only after the reply to the
// previous one has arrived through reply(). Replies are written in that order, each frame whole. A frame that is no
// BridgeRequest is answered here with {"id":0,"ok":false,"error":"bad_request"} in its place in the order. While
// requests of a connection wait for their turn, no more of its input is read, so a fast sender cannot make it
// buffer without end. A connection ends when its peer closes or errs, sends a frame longer than 1 MiB, or exceeds
// the output limit, or when BridgeLimits close it (too many peers, too much input held, a frame left unfinished,
// replies left untaken); requests it sent before that still go out one by one, and their replies are dropped.
//
// A connection whose first frame is the host's greeting (BridgeGreeting::hello) gets BridgeGreeting::accepted in
// reply; it reaches no sink.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Bridge/BridgeLimits.h"
#include "Bridge/BridgePeerCheck.h"
#include "Bridge/BridgeRefusalLog.h"
#include "Bridge/BridgeRequest.h"
#include "Bridge/BridgeResponse.h"
#include "Platform/FileDescriptor.h"

namespace drovane {

class BridgeSocketLoop {
  public:
    using ConnectionID = uint64_t;
    // Called on the loop's thread with each request when its turn comes; must not block.
    using RequestSink = std::function<void(ConnectionID, BridgeRequest)>;

    // Seconds on a clock that only moves forward (CLOCK_MONOTONIC in the program); read on the loop's thread.
    using Clock = std::function<double()>;

    // What the loop tells of its peers, on its own thread; neither may block. Either may be empty.
    struct Reports {
        // A line for the log on connections closed unserved (the peer check's refusal, or that every place was
        // taken), as BridgeRefusalLog lets them through.
        std::function<void(const std::string& line)> refused;
        // A connection got the reply to its first request: the browser executable at the top of its chain.
        std::function<void(const std::string& browserExecutable)> served;
    };

    // Takes over `listeningFD` (a listening, non-blocking Unix-domain socket) and starts the thread.
    // Throws std::system_error when the thread or its wake-up descriptor cannot be made.
    BridgeSocketLoop(int listeningFD, std::shared_ptr<const BridgePeerCheck> peerCheck, RequestSink sink,
                     size_t outputLimit, BridgeLimits limits = {}, Reports reports = {},
                     Clock clock = monotonicSeconds);

    static double monotonicSeconds();
    ~BridgeSocketLoop();
    BridgeSocketLoop(const BridgeSocketLoop&) = delete;
    BridgeSocketLoop& operator=(const BridgeSocketLoop&) = delete;

    // Any thread. The reply to the request last handed out for `connection`; nullopt when none could be made (the
    // bytes "{}" are sent then). Ignored once the loop has stopped.
    void reply(ConnectionID connection, std::optional<BridgeResponse> response);

    // Ends the thread and closes the listening socket and every connection; requests not yet handed out are
    // dropped. Idempotent; not from the loop's own thread (the sink).
    void stop();

  private:
    struct Connection;
    struct Delivery {
        ConnectionID connection;
        std::optional<BridgeResponse> response;
    };

    void run();
    void wake();
    void takeDeliveries();
    void acceptWaiting();
    void admit(std::unique_ptr<Connection> connection, const BridgePeerCheck::Verdict& verdict);
    void identifyBrowser(Connection& connection, const BridgePeerCheck::Verdict& verdict, double now);
    void readBrowserStates(std::vector<BridgeAdmission::Peer>& peers, double now);
    // Browser processes that share one memory count as one browser (MemorySharing): the peers of all of them, and
    // the newcomer, are given the browser of the earliest. The newcomer's browser as counted then.
    BridgeAdmission::BrowserID countSharedMemoryAsOne(std::vector<BridgeAdmission::Peer>& peers,
                                                      const Connection& newcomer) const;
    void refuse(const std::string& reason);
    void report(const std::vector<std::string>& lines);
    std::vector<BridgeAdmission::Peer> openPeers() const;
    void closeByID(ConnectionID id);
    void closeStalled();
    int pollTimeout() const;
    void readFrom(Connection& connection);
    void handOutNext(Connection& connection);
    void send(Connection& connection, Bytes frame);
    void flush(Connection& connection);
    void close(Connection& connection);

    FileDescriptor listener_;
    FileDescriptor wakeup_;  // an eventfd: replies have arrived, or stop
    const std::shared_ptr<const BridgePeerCheck> peerCheck_;
    const RequestSink sink_;
    const size_t outputLimit_;
    const BridgeLimits limits_;
    const Reports reports_;
    const Clock clock_;

    std::mutex mutex_;  // guards deliveries_ and stopping_
    std::vector<Delivery> deliveries_;
    bool stopping_ = false;

    // Touched on the loop's thread only.
    std::unordered_map<ConnectionID, std::unique_ptr<Connection>> connections_;
    ConnectionID lastID_ = 0;
    BridgeAdmission::BrowserID lastBrowserID_ = 0;
    double acceptingAgainAt_ = 0;  // accepting rests until then after descriptors ran short
    BridgeRefusalLog refusals_;

    std::thread thread_;
};

}  // namespace drovane
