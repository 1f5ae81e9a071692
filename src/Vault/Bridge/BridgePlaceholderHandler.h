#pragma once
// The bridge's answers until the request handler is part of the program: a caller that is not our extension gets
// "origin_not_allowed", as the handler would answer it, and every other request "unknown_type", so the extension
// learns that this build serves none of its requests instead of waiting or being told the vault is empty.
// Pure; any thread.

#include "Bridge/BridgeRequest.h"
#include "Bridge/BridgeResponse.h"

namespace drovane::BridgePlaceholderHandler {

BridgeResponse answer(const BridgeRequest& request);

}  // namespace drovane::BridgePlaceholderHandler
