#pragma once
// A status reply as the request handler builds it, for the workspace "Personal", its summary without counts.

#include "Bridge/BridgeResponse.h"

namespace drovane::test {

inline BridgeResponse statusReply(int64_t id, bool locked) {
    BridgeResponse response;
    response.id = id;
    response.ok = true;
    response.locked = locked;
    response.version = "1";
    response.info = BridgeInfo{};
    response.info->workspace = "Personal";
    return response;
}

}  // namespace drovane::test
