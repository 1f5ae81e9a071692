#pragma once
// Answers the browser extension: turns each BridgeRequest into exactly one BridgeResponse, reading and acting on
// the program's one VaultSession. The only place where the bridge touches the vault. Main thread only; keeps
// nothing between requests, every decision reads the session at the moment of the request.
//
// In order: a caller that is not our extension (no origin, or one not in BrowserIntegration::allowedOrigins) gets
// "origin_not_allowed" and nothing else happens; then the type decides ("hello", "status", "unlock", "match",
// "fill", "save", "search", "copy", "code", "lock", "generate", "open"; compared exactly, anything else
// "unknown_type"). The item requests ("match" .. "code") answer the plain status reply while the vault is not
// unlocked and do nothing else. Every reply that is not an error is the status reply (built after the request's
// action) with the request's result added.
//
// Secrets leave only in "fill" (the credential) and "code" (a one-time code); "copy" and "generate" put theirs on
// the concealed clipboard. Secrets read for a request are wiped once the reply is built.
//
// The program makes one, held by the bridge server's handler function:
//
//     auto handler = BridgeHandler::make({.session = ..., .settings = ..., .clipboard = ...,
//                                         .showMainWindow = ..., .showSettings = ...});
//     BridgeServer::startForApplication(handler->serverHandler());

#include <functional>
#include <memory>
#include <string>

#include "Bridge/BridgeRequest.h"
#include "Bridge/BridgeResponse.h"
#include "Bridge/BridgeServer.h"
#include "Main/StaleItems.h"
#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"

namespace drovane {

class AppSettings;
class Clipboard;
class VaultSession;

class BridgeHandler : public std::enable_shared_from_this<BridgeHandler> {
  public:
    struct Services {
        VaultSession& session;  // its synchroniser's state goes into every status reply when it is a SyncCoordinator
        AppSettings& settings;  // "clipboardSeconds"; "settingsTab" for "open"
        Clipboard& clipboard;   // "copy" of a user name, "generate"
        // Brings the main window to the front (making it when there is none), for the master password.
        std::function<void()> showMainWindow;
        // Opens the settings window, or brings it forward, on the page "settingsTab" names.
        std::function<void()> showSettings;
        // The wall clock: stale items, one-time codes, a saved login's dates.
        std::function<Timestamp()> now = &drovane::now;
    };

    // Items not updated for this long are counted in "rotate" (StaleItems).
    static constexpr Timestamp staleAge = StaleItems::age;
    // "search": results when the request names no limit, and the range a given limit is clamped to.
    static constexpr int64_t defaultSearchLimit = 8;
    static constexpr int64_t maxSearchLimit = 25;
    // "generate": the length of the password put on the clipboard.
    static constexpr int64_t generatedLength = 24;

    // The services must outlive the handler.
    static std::shared_ptr<BridgeHandler> make(Services services);

    // Answers one request through `reply`, on the main thread: at once, except "unlock" with a locked vault, which
    // answers once the Touch ID attempt has ended, and "save" while unlocked, which answers once the vault's write
    // came back (either dropped, and so answered "{}" by the server, when the handler or the session goes first).
    void handle(BridgeRequest request, BridgeServer::Reply reply);
    // handle() as the bridge server takes it; the function keeps the handler.
    BridgeServer::Handler serverHandler();

  private:
    explicit BridgeHandler(Services services) : services_(std::move(services)) {}

    // The reply to our extension's every request but "unlock", which may wait.
    BridgeResponse answer(BridgeRequest& request);
    void unlock(const BridgeRequest& request, BridgeServer::Reply reply);
    void open(const BridgeRequest& request);

    // MARK: Status reply (BridgeHandlerStatus.cpp)

    // id, ok, locked (false only while unlocked), version "1" and the vault summary.
    BridgeResponse status(int64_t id) const;
    BridgeInfo info() const;
    BridgeSync syncState() const;
    // The overview as the extension lists it, with its category's name.
    BridgeItem bridgeItem(const ItemOverview& overview) const;
    std::vector<BridgeItem> bridgeItems(const std::vector<ItemOverview>& overviews) const;
    bool unlocked() const;

    // MARK: Item requests (BridgeItemRequests.cpp); each is called only while the vault is unlocked

    BridgeResponse match(const BridgeRequest& request) const;
    BridgeResponse fill(const BridgeRequest& request) const;
    // Answers through `reply` once the session's write came back.
    void save(BridgeRequest& request, BridgeServer::Reply reply);
    BridgeResponse saved(int64_t id, const ItemOverview& overview, bool written) const;
    BridgeResponse search(const BridgeRequest& request) const;
    BridgeResponse copy(const BridgeRequest& request);
    BridgeResponse code(const BridgeRequest& request) const;
    BridgeResponse generate(const BridgeRequest& request);

    Services services_;
};

}  // namespace drovane
