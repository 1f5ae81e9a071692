#pragma once
// The application's end of the browser bridge: listens on the bridge socket, serves only our own drovane-host
// started by an installed browser (BridgePeerCheck), and hands each request to the handler on the main thread.
//
// Threads: the socket work runs on a thread of the server's own (BridgeSocketLoop); the handler is called on the
// main thread (the thread that created the server, which runs a Qt event loop). Requests of one connection reach
// the handler one at a time in arrival order, the next only after the previous one was answered; requests of
// different connections are independent and may be with the handler at the same time. A peer that stops reading
// its replies delays nobody else; once more than outputLimit bytes of its replies wait unsent, it is cut off.
// BridgeLimits bound the peers served at once, the input held for them and the descriptors taken.
//
// A refused peer is logged (category "drovane.bridge", a warning, so on standard error unless switched off) with the
// reason the peer check or the limits gave, once per reason within a minute, with the count of those left out
// (BridgeRefusalLog); paths in it are quoted and escaped (OutsideText), and nothing a peer sent is logged.
//
// The shell starts the one server at launch, after the quick-access controller and before the native-messaging
// manifests are refreshed:
//
//     bridge_ = BridgeServer::startForApplication([handler](BridgeRequest request, BridgeServer::Reply reply) {
//         handler->handle(std::move(request), std::move(reply));
//     });  // null: the application runs without a bridge, and says nothing
//
// and keeps it for the rest of the run.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Bridge/BridgeLimits.h"
#include "Bridge/BridgePeerCheck.h"
#include "Bridge/BridgeRequest.h"
#include "Bridge/BridgeResponse.h"
#include "Browser/NativeMessageFraming.h"

class QObject;

namespace drovane {

class BridgeSocketLoop;

class BridgeServer {
  public:
    // Sends the reply to one request. Copyable; call it once, on the main thread, now or later (after a prompt,
    // say). Later calls are ignored. Dropping every copy uncalled sends "{}", so the connection never stalls.
    using Reply = std::function<void(BridgeResponse)>;
    // Called on the main thread with each request; answers through `reply`, which it may keep. Must not throw (an
    // exception is answered with "{}").
    using Handler = std::function<void(BridgeRequest request, Reply reply)>;

    // Unsent reply bytes a connection may hold: two of the largest frames a host accepts.
    static constexpr size_t outputLimit = 2 * (NativeMessageFraming::maxLength + 4);

    // Creates the socket's folder (mode 0700 for new folders), makes the socket (UnixSocket::listen: a stale file
    // is replaced, mode 0600) and starts serving. Main thread. Throws VaultError::io for the folder or the socket
    // ("socket path too long", "bind: ...", ...), std::system_error when the server's thread cannot start.
    BridgeServer(const std::filesystem::path& socketPath, std::shared_ptr<const BridgePeerCheck> peerCheck,
                 Handler handler, BridgeLimits limits = {});
    // Stops serving and closes every connection; replies still to come are dropped. Removes the socket file while
    // it is still the one this server made, so that a clean quit leaves none behind.
    ~BridgeServer();
    BridgeServer(const BridgeServer&) = delete;
    BridgeServer& operator=(const BridgeServer&) = delete;

    // The application's server: AppIdentity::bridgeSocketURL() and BridgePeerCheck::forThisProgram(). nullptr
    // when it cannot be made; the error is dropped.
    static std::unique_ptr<BridgeServer> startForApplication(Handler handler) noexcept;

    // Called on the main thread each time a connection gets the reply to its first request, with the executable of
    // the browser that started its host (as the peer check found it). Main thread.
    using BrowserServed = std::function<void(const std::string& browserExecutable)>;
    void onBrowserServed(BrowserServed served) { browserServed_ = std::move(served); }

  private:
    void handle(uint64_t connection, BridgeRequest request);

    const Handler handler_;
    BrowserServed browserServed_;
    std::unique_ptr<QObject> mainThread_;  // the context that brings requests to the main thread
    std::shared_ptr<BridgeSocketLoop> loop_;
    std::filesystem::path socketPath_;
    std::optional<std::pair<dev_t, ino_t>> socketFile_;  // the file the socket was made as
};

}  // namespace drovane
