/*
 * Answers every bridge request with a failure that echoes its id: origin_not_allowed when the
 * origin is missing or not allowed, otherwise unknown_type.
 */
#include "Bridge/BridgePlaceholderHandler.h"

#include "Bridge/BrowserIntegration.h"

namespace drovane::BridgePlaceholderHandler {

BridgeResponse answer(const BridgeRequest& request) {
    if (!request.origin || !BrowserIntegration::allowedOrigins().contains(*request.origin))
        return BridgeResponse::failure(request.id, "origin_not_allowed");
    return BridgeResponse::failure(request.id, "unknown_type");
}

}  // namespace drovane::BridgePlaceholderHandler
