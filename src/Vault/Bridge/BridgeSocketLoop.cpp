#include "Bridge/BridgeSocketLoop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <system_error>
#include <utility>

#include "Bridge/BrowserProcess.h"
#include "Bytes.h"
#include "Bridge/MemorySharing.h"
#include "Browser/BridgeGreeting.h"
#include "Browser/NativeMessageFraming.h"
#include "Browser/UnixSocket.h"
#include "OutsideText.h"
#include "VaultError.h"

namespace drovane {

namespace {

constexpr size_t readChunk = 65536;
// Connections accepted in one turn of the loop: a flood of them must leave the loop time for those it serves.
constexpr int acceptsPerTurn = 64;
// Sent when a reply cannot be encoded, so that the peer still gets one reply per request.
constexpr std::string_view unencodableReply = "{}";

// Descriptors this process may still open under its soft limit; 0 when even the count cannot be taken.
size_t freeDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return 0;
    size_t open = 0;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++open;  // the folder's own descriptor is among them, and goes again
    ::closedir(folder);
    return open > limit.rlim_cur ? 0 : static_cast<size_t>(limit.rlim_cur) - open + 1;
}

}  // namespace

struct BridgeSocketLoop::Connection {
    ConnectionID id;
    FileDescriptor fd;  // closed when the connection ends; the record lives on while requests are outstanding
    // The browser process at the top of its chain (the peer check's verdict), pinned; shared by the connections of
    // one browser process.
    BridgeAdmission::BrowserID browser = 0;
    std::shared_ptr<BrowserProcess> browserProcess;
    std::string browserExecutable;
    NativeMessageFraming::Decoder decoder;
    struct Waiting {
        std::optional<BridgeRequest> request;  // nullopt for an unreadable frame
        size_t bytes;                          // the frame's size, held against the input budget
    };
    std::deque<Waiting> waiting;  // read, not yet handed out
    size_t waitingBytes = 0;
    double lastInput = 0;              // when bytes last arrived, the connection was accepted, or reading it resumed
    std::optional<double> frameSince;  // a frame is awaited since then (BridgeAdmission::Peer)
    std::optional<double> replySince;  // the socket has taken no more of its replies since then
    bool anyFrame = false;             // a whole frame has come
    bool servedReported = false;
    bool handedOut = false;    // a request is with the sink and its reply has not come
    std::deque<Bytes> output;  // whole reply frames; the first may be partly written
    size_t writtenOfFirst = 0;
    size_t unsentBytes = 0;
    bool writeFailed = false;  // the peer no longer takes replies; later ones are dropped

    bool isOpen() const { return fd.isOpen(); }
    bool isFinished() const { return !isOpen() && !handedOut && waiting.empty(); }

    BridgeAdmission::Peer asPeer() const {
        return {.id = id,
                .browser = browser,
                .buffered = decoder.buffered() + waitingBytes,
                // Input that waits for earlier requests is not read: the peer is not the one keeping its frame.
                .frameSince = waiting.empty() ? frameSince : std::nullopt,
                .replySince = replySince,
                .busy = handedOut || !waiting.empty() || !output.empty(),
                .lastInput = lastInput};
    }

    void dropOutput() {
        for (Bytes& frame : output) wipe(frame);  // a reply may carry a credential
        output.clear();
        writtenOfFirst = 0;
        unsentBytes = 0;
        replySince.reset();
    }
};

BridgeSocketLoop::BridgeSocketLoop(int listeningFD, std::shared_ptr<const BridgePeerCheck> peerCheck, RequestSink sink,
                                   size_t outputLimit, BridgeLimits limits, Reports reports, Clock clock)
    : listener_(listeningFD),
      wakeup_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      peerCheck_(std::move(peerCheck)),
      sink_(std::move(sink)),
      outputLimit_(outputLimit),
      limits_(limits),
      reports_(std::move(reports)),
      clock_(std::move(clock)),
      refusals_(limits_) {
    if (!wakeup_.isOpen()) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { run(); });
}

BridgeSocketLoop::~BridgeSocketLoop() { stop(); }

double BridgeSocketLoop::monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BridgeSocketLoop::reply(ConnectionID connection, std::optional<BridgeResponse> response) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        deliveries_.push_back({connection, std::move(response)});
    }
    wake();
}

void BridgeSocketLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    for (auto& [id, connection] : connections_) connection->dropOutput();
    connections_.clear();
    listener_.reset();
}

void BridgeSocketLoop::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeup_.get(), &one, sizeof one);  // only fails when already due
}

void BridgeSocketLoop::run() {
    std::vector<pollfd> polled;
    std::vector<Connection*> polledConnections;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        // While accepting rests, the listener is left out: a backlog it cannot take would wake the loop at once.
        const bool accepting = clock_() >= acceptingAgainAt_;
        polled.assign({{wakeup_.get(), POLLIN, 0}, {accepting ? listener_.get() : -1, POLLIN, 0}});
        polledConnections.clear();
        for (auto& [id, connection] : connections_) {
            if (!connection->isOpen()) continue;
            // Input waits while earlier requests wait for their turn; hang-ups and errors are reported regardless.
            const short events = static_cast<short>((connection->waiting.empty() ? POLLIN : 0) |
                                                    (connection->output.empty() ? 0 : POLLOUT));
            polled.push_back({connection->fd.get(), events, 0});
            polledConnections.push_back(connection.get());
        }
        if (::poll(polled.data(), polled.size(), pollTimeout()) < 0) continue;  // EINTR

        if (polled[0].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t ignored = ::read(wakeup_.get(), &count, sizeof count);
            takeDeliveries();
        }
        report(refusals_.counts(clock_()));
        if (polled[1].revents & POLLIN) acceptWaiting();
        for (size_t i = 0; i < polledConnections.size(); ++i) {
            Connection& connection = *polledConnections[i];
            const short events = polled[i + 2].revents;
            if (connection.isOpen() && (events & POLLOUT)) flush(connection);
            if (connection.isOpen() && (events & (POLLIN | POLLHUP | POLLERR))) readFrom(connection);
        }
        closeStalled();
        std::erase_if(connections_, [](const auto& entry) { return entry.second->isFinished(); });
    }
}

void BridgeSocketLoop::takeDeliveries() {
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(mutex_);
        deliveries.swap(deliveries_);
    }
    for (Delivery& delivery : deliveries) {
        auto found = connections_.find(delivery.connection);
        if (found == connections_.end() || !found->second->handedOut) continue;
        Connection& connection = *found->second;
        connection.handedOut = false;
        std::optional<Bytes> payload = delivery.response ? delivery.response->encode() : std::nullopt;
        send(connection, NativeMessageFraming::frame(payload ? ByteView(*payload) : asBytes(unencodableReply)));
        if (payload) wipe(*payload);
        if (connection.isOpen() && !connection.servedReported) {
            connection.servedReported = true;
            if (reports_.served) reports_.served(connection.browserExecutable);
        }
        handOutNext(connection);
    }
}

int BridgeSocketLoop::pollTimeout() const {
    const double now = clock_();
    std::optional<double> next;
    if (acceptingAgainAt_ > now) next = acceptingAgainAt_;
    if (auto due = refusals_.countsDue()) next = next ? std::min(*next, *due) : *due;
    for (const auto& [id, connection] : connections_) {
        if (!connection->isOpen()) continue;
        if (auto deadline = BridgeAdmission::closingDeadline(connection->asPeer(), limits_))
            next = next ? std::min(*next, *deadline) : *deadline;
    }
    if (!next) return -1;
    const double milliseconds = std::ceil((*next - now) * 1000);
    return static_cast<int>(std::clamp(milliseconds, 0.0, static_cast<double>(INT_MAX)));
}

void BridgeSocketLoop::acceptWaiting() {
    for (int turn = 0; turn < acceptsPerTurn; ++turn) {
        // The rest of the program keeps its descriptors: with few left, waiting peers wait in the backlog.
        if (freeDescriptors() <= limits_.descriptorReserve) {
            acceptingAgainAt_ = clock_() + limits_.acceptPause;
            return;
        }
        auto accepted = UnixSocket::acceptPending(listener_.get());
        if (!accepted) {
            // Out of descriptors or memory the listener stays readable; trying again at once would only spin.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptingAgainAt_ = clock_() + limits_.acceptPause;
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd.reset(*accepted);  // a refused peer is closed without a word when `connection` goes
        const int fd = connection->fd.get();
        const BridgePeerCheck::Verdict verdict = peerCheck_->check(fd);
        if (!verdict.accepted) {
            refuse(verdict.refusal);
            continue;
        }
        if (int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) continue;
        admit(std::move(connection), verdict);
    }
}

void BridgeSocketLoop::admit(std::unique_ptr<Connection> connection, const BridgePeerCheck::Verdict& verdict) {
    const double now = clock_();
    identifyBrowser(*connection, verdict, now);
    std::vector<BridgeAdmission::Peer> peers = openPeers();
    BridgeAdmission::BrowserID browser = connection->browser;
    if (peers.size() >= limits_.maxConnections) {
        readBrowserStates(peers, now);
        browser = countSharedMemoryAsOne(peers, *connection);
    }
    const BridgeAdmission::Place place = BridgeAdmission::placeForNewPeer(peers, browser, now, limits_);
    if (!place.admitted)
        return refuse("every place is taken, and none may go for a host of " +
                      OutsideText::quoted(verdict.browserExecutable) + " (process " + std::to_string(verdict.browser) +
                      ")");
    if (place.giving) closeByID(*place.giving);
    connection->id = ++lastID_;
    connection->browserExecutable = verdict.browserExecutable;
    connection->lastInput = now;
    connection->frameSince = now;  // its first frame is due
    connections_.emplace(connection->id, std::move(connection));
}

void BridgeSocketLoop::identifyBrowser(Connection& connection, const BridgePeerCheck::Verdict& verdict, double now) {
    // A process that still runs has its id to itself: a connection of the same id and a running browser has the
    // same browser. Any other is a browser of its own, however its id was used before.
    for (const auto& [id, open] : connections_)
        if (open->isOpen() && open->browserProcess && open->browserProcess->process().pid() == verdict.browser &&
            open->browserProcess->isRunning()) {
            connection.browser = open->browser;
            connection.browserProcess = open->browserProcess;
            return;
        }
    connection.browser = ++lastBrowserID_;
    if (verdict.browserProcess)
        connection.browserProcess = std::make_shared<BrowserProcess>(verdict.browserProcess, verdict.browserFile, now);
}

void BridgeSocketLoop::readBrowserStates(std::vector<BridgeAdmission::Peer>& peers, double now) {
    std::map<BridgeAdmission::BrowserID, BridgeAdmission::BrowserState> states;  // one look per browser process
    for (BridgeAdmission::Peer& peer : peers) {
        auto [state, added] = states.try_emplace(peer.browser, BridgeAdmission::BrowserState::running);
        if (added)
            if (const std::shared_ptr<BrowserProcess>& process = connections_.at(peer.id)->browserProcess)
                state->second = process->stateAt(now, limits_.tracerHoldSeconds);
        peer.browserState = state->second;
    }
}

BridgeAdmission::BrowserID BridgeSocketLoop::countSharedMemoryAsOne(std::vector<BridgeAdmission::Peer>& peers,
                                                                    const Connection& newcomer) const {
    // Each browser process once, the newcomer's first.
    std::vector<BridgeAdmission::BrowserID> browsers{newcomer.browser};
    std::vector<const ProcessHandle*> processes{newcomer.browserProcess ? &newcomer.browserProcess->process()
                                                                        : nullptr};
    std::map<BridgeAdmission::BrowserID, size_t> index{{newcomer.browser, 0}};
    for (const BridgeAdmission::Peer& peer : peers) {
        if (!index.try_emplace(peer.browser, browsers.size()).second) continue;
        const std::shared_ptr<BrowserProcess>& process = connections_.at(peer.id)->browserProcess;
        browsers.push_back(peer.browser);
        processes.push_back(process ? &process->process() : nullptr);
    }
    const std::vector<size_t> groups = MemorySharing::groups(processes);
    for (BridgeAdmission::Peer& peer : peers) peer.browser = browsers[groups[index.at(peer.browser)]];
    return browsers[groups[0]];
}

void BridgeSocketLoop::refuse(const std::string& reason) { report(refusals_.refused(reason, clock_())); }

void BridgeSocketLoop::report(const std::vector<std::string>& lines) {
    if (reports_.refused)
        for (const std::string& line : lines) reports_.refused(line);
}

std::vector<BridgeAdmission::Peer> BridgeSocketLoop::openPeers() const {
    std::vector<BridgeAdmission::Peer> peers;
    for (const auto& [id, connection] : connections_)
        if (connection->isOpen()) peers.push_back(connection->asPeer());
    return peers;
}

void BridgeSocketLoop::closeByID(ConnectionID id) {
    if (auto found = connections_.find(id); found != connections_.end()) close(*found->second);
}

void BridgeSocketLoop::closeStalled() {
    const double now = clock_();
    for (auto& [id, connection] : connections_) {
        if (!connection->isOpen()) continue;
        const auto deadline = BridgeAdmission::closingDeadline(connection->asPeer(), limits_);
        if (deadline && now >= *deadline) close(*connection);
    }
}

void BridgeSocketLoop::readFrom(Connection& connection) {
    Bytes buffer(readChunk);
    const ssize_t count = ::read(connection.fd.get(), buffer.data(), buffer.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (count <= 0) return close(connection);
    for (ConnectionID closing :
         BridgeAdmission::roomForInput(openPeers(), connection.id, static_cast<size_t>(count), limits_))
        closeByID(closing);
    if (!connection.isOpen()) return wipe(buffer);  // it alone would pass the input budget
    const double now = clock_();
    connection.lastInput = now;
    if (!connection.frameSince) connection.frameSince = now;  // a frame begins
    connection.decoder.append(ByteView(buffer.data(), static_cast<size_t>(count)));
    wipe(buffer);
    for (;;) {
        std::optional<Bytes> frame;
        try {
            frame = connection.decoder.next();
        } catch (const VaultError&) {
            close(connection);  // a frame over 1 MiB: the stream cannot be trusted; earlier frames still count
            break;
        }
        if (!frame) break;
        const bool first = !std::exchange(connection.anyFrame, true);
        // The next frame, if its start came with this one, is due from now.
        connection.frameSince = connection.decoder.buffered() > 0 ? std::optional(now) : std::nullopt;
        if (first && BridgeGreeting::isHello(*frame)) {
            send(connection, NativeMessageFraming::frame(asBytes(BridgeGreeting::accepted)));
            continue;
        }
        connection.waiting.push_back({BridgeRequest::decode(*frame), frame->size()});
        connection.waitingBytes += frame->size();
        wipe(*frame);
    }
    handOutNext(connection);
}

void BridgeSocketLoop::handOutNext(Connection& connection) {
    const bool wasWaiting = !connection.waiting.empty();
    while (!connection.handedOut && !connection.waiting.empty()) {
        std::optional<BridgeRequest> request = std::move(connection.waiting.front().request);
        connection.waitingBytes -= connection.waiting.front().bytes;
        connection.waiting.pop_front();
        if (!request) {
            send(connection, NativeMessageFraming::frame(*BridgeResponse::badRequest().encode()));
            continue;
        }
        connection.handedOut = true;
        sink_(connection.id, std::move(*request));
    }
    // Its input is read again from now on: an unfinished frame's time starts over.
    if (wasWaiting && connection.waiting.empty()) {
        connection.lastInput = clock_();
        if (connection.decoder.buffered() > 0) connection.frameSince = connection.lastInput;
    }
}

void BridgeSocketLoop::send(Connection& connection, Bytes frame) {
    if (!connection.isOpen() || connection.writeFailed) return wipe(frame);
    connection.unsentBytes += frame.size();
    connection.output.push_back(std::move(frame));
    flush(connection);
    if (connection.unsentBytes > outputLimit_) close(connection);
}

void BridgeSocketLoop::flush(Connection& connection) {
    while (!connection.output.empty()) {
        Bytes& first = connection.output.front();
        const ssize_t written = ::send(connection.fd.get(), first.data() + connection.writtenOfFirst,
                                       first.size() - connection.writtenOfFirst, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!connection.replySince) connection.replySince = clock_();  // the peer does not take its replies
            return;
        }
        if (written <= 0) {
            // The peer is gone or shut its reading side; the read side tells when the connection ends.
            connection.writeFailed = true;
            return connection.dropOutput();
        }
        connection.writtenOfFirst += static_cast<size_t>(written);
        connection.unsentBytes -= static_cast<size_t>(written);
        if (connection.writtenOfFirst == first.size()) {
            wipe(first);
            connection.output.pop_front();
            connection.writtenOfFirst = 0;
        }
    }
    connection.replySince.reset();
}

void BridgeSocketLoop::close(Connection& connection) {
    connection.fd.reset();
    connection.dropOutput();
    connection.decoder = NativeMessageFraming::Decoder();
}

}  // namespace drovane
