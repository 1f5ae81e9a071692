#pragma once
// The host's checks of one request from the browser extension, and the stamp it puts on it: the payload must be a
// JSON object nested no deeper than the core's bound (JSONCoding::maxNestingDepth); its "origin" member is set to
// the calling extension's identity, whatever the extension wrote there; and the stamped request must still fit one
// frame (NativeMessageFraming::maxLength). Pure: callable from any thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Bytes.h"

namespace drovane::HostRequest {

struct Stamped {
    nlohmann::json id = 0;                 // the request's "id" as sent; 0 when it has none or is not an object
    std::optional<std::string> forwarded;  // compact JSON for the application; nullopt: answer "bad_request"
};

Stamped stamp(ByteView payload, const std::string& origin);

}  // namespace drovane::HostRequest
