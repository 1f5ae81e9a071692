#pragma once
// What the browser extension asks: one JSON object per native-messaging frame, relayed by drovane-host, which sets
// "origin" to the calling extension's identity. A plain value, but for the password it wipes.

#include <cstdint>
#include <optional>
#include <string>

#include "Bytes.h"
#include "UUID.h"

namespace drovane {

struct BridgeRequest {
    int64_t id = 0;                       // the extension's number for the request, echoed in the reply
    std::string type;                     // "hello", "status", "match", ...: judged by the handler, not here
    std::optional<std::string> origin;    // the calling extension, as drovane-host stamped it
    std::optional<std::string> url;       // the page acted on ("match", "fill", "save")
    std::optional<UUID> itemID;           // "fill", "copy", "code"
    std::optional<std::string> username;  // "save"
    std::optional<std::string> password;  // "save"
    std::optional<std::string> title;     // "save"
    std::optional<std::string> query;     // "search"
    std::optional<std::string> field;     // "copy": "username", "password" or "totp"
    std::optional<std::string> target;    // "open"
    std::optional<int64_t> limit;         // "search"

    // Reads one frame's payload. The payload must be a single JSON object (UTF-8) with "id" a whole number in the
    // signed 64-bit range and "type" a string. Every other known member may be absent or null (an empty field);
    // when present it must have its type: a string, a whole number for "limit", and for "itemID" a UUID in its
    // 36-character text form (either case). Names match exactly; unknown members are ignored. nullopt for anything
    // else, a wrongly typed member the request's type never reads included. Judges nothing more: an empty "type" or
    // "url" and a negative "limit" decode. Pure; any thread.
    static std::optional<BridgeRequest> decode(ByteView payload);

    BridgeRequest() = default;
    BridgeRequest(const BridgeRequest&) = default;
    BridgeRequest(BridgeRequest&&) noexcept = default;
    BridgeRequest& operator=(const BridgeRequest&) = default;
    BridgeRequest& operator=(BridgeRequest&&) noexcept = default;
    // Wipes the password ("save"): a request is moved along the way to the handler, and each copy it leaves, one
    // moved from included, is wiped as it goes.
    ~BridgeRequest();

    bool operator==(const BridgeRequest&) const = default;
};

}  // namespace drovane
