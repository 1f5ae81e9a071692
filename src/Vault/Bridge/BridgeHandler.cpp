#include "Bridge/BridgeHandler.h"

#include <algorithm>
#include <exception>

#include "Bridge/BrowserIntegration.h"
#include "Bytes.h"
#include "Session/AppSettings.h"
#include "Session/VaultSession.h"

namespace drovane {

std::shared_ptr<BridgeHandler> BridgeHandler::make(Services services) {
    return std::shared_ptr<BridgeHandler>(new BridgeHandler(std::move(services)));
}

BridgeServer::Handler BridgeHandler::serverHandler() {
    return [handler = shared_from_this()](BridgeRequest request, BridgeServer::Reply reply) {
        handler->handle(std::move(request), std::move(reply));
    };
}

void BridgeHandler::handle(BridgeRequest request, BridgeServer::Reply reply) {
    // Nothing is done for a caller that is not our extension, whatever it asks.
    if (!request.origin || !BrowserIntegration::allowedOrigins().contains(*request.origin))
        return reply(BridgeResponse::failure(request.id, "origin_not_allowed"));
    if (request.type == "unlock") return unlock(request, std::move(reply));
    if (request.type == "save" && unlocked()) return save(request, std::move(reply));
    BridgeResponse response = answer(request);
    // The request's password ("save") is not needed past its reply.
    if (request.password) wipe(*request.password);
    reply(std::move(response));
}

BridgeResponse BridgeHandler::answer(BridgeRequest& request) {
    const std::string& type = request.type;
    if (type == "hello" || type == "status") return status(request.id);
    static const std::string itemRequests[] = {"match", "fill", "save", "search", "copy", "code"};
    if (std::ranges::find(itemRequests, type) != std::end(itemRequests) && !unlocked()) return status(request.id);
    if (type == "match") return match(request);
    if (type == "fill") return fill(request);
    if (type == "search") return search(request);
    if (type == "copy") return copy(request);
    if (type == "code") return code(request);
    if (type == "lock") {
        services_.session.lock();
        return status(request.id);
    }
    if (type == "generate") return generate(request);
    if (type == "open") {
        open(request);
        return status(request.id);
    }
    return BridgeResponse::failure(request.id, "unknown_type");
}

void BridgeHandler::unlock(const BridgeRequest& request, BridgeServer::Reply reply) {
    VaultSession& session = services_.session;
    if (session.state() == VaultSession::State::locked) {
        // Touch ID first; without it (or when it fails) the user types the master password in the main window.
        // The reply says how the attempt ended and never waits for that password.
        session.unlockWithBiometrics(
            [weak = weak_from_this(), id = request.id, reply = std::move(reply)](bool unlocked) {
                auto handler = weak.lock();
                if (!handler) return;
                if (!unlocked && !handler->unlocked()) handler->services_.showMainWindow();
                reply(handler->status(id));
            });
        return;
    }
    if (session.state() == VaultSession::State::noVault) services_.showMainWindow();
    reply(status(request.id));
}

void BridgeHandler::open(const BridgeRequest& request) {
    if (request.target == "settings:sync") {
        try {
            services_.settings.setSettingsTab("sync");
        } catch (const std::exception&) {
            // The window still opens, on the page it would have shown.
        }
        services_.showSettings();
    } else {
        services_.showMainWindow();
    }
}

}  // namespace drovane
