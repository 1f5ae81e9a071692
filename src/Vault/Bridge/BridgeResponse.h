#pragma once
// The application's reply to one BridgeRequest. Two shapes exist: the status reply (ok, locked, version "1" and
// info, plus items, credential or code with remaining for the requests that deliver something), built by the
// request handler, and the error reply (id, ok false, error, nothing else). A plain value.
//
// There is deliberately no top-level password member: no reply hands out a bare password (fill sends a
// BridgeCredential; copy and generate go through the clipboard).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Bridge/BridgeCredential.h"
#include "Bridge/BridgeInfo.h"
#include "Bridge/BridgeItem.h"
#include "Bytes.h"

namespace drovane {

struct BridgeResponse {
    int64_t id = 0;  // the request's id; 0 when the request could not be read
    bool ok = false;
    std::optional<std::string> error;  // an error code, or the vault error's message when "fill" cannot read
    std::optional<bool> locked;        // status replies: false only while the vault is open
    std::optional<std::vector<BridgeItem>> items;
    std::optional<BridgeCredential> credential;
    std::optional<std::string> version;  // "1" in every status reply
    std::optional<BridgeInfo> info;
    std::optional<std::string> code;   // a current one-time code
    std::optional<int64_t> remaining;  // seconds the code stays valid

    // The error reply: id, ok false and the code.
    static BridgeResponse failure(int64_t id, std::string error);
    // What the server sends for a frame that is no BridgeRequest.
    static BridgeResponse badRequest() { return failure(0, "bad_request"); }

    BridgeResponse() = default;
    BridgeResponse(const BridgeResponse&) = default;
    BridgeResponse(BridgeResponse&&) noexcept = default;
    BridgeResponse& operator=(const BridgeResponse&) = default;
    BridgeResponse& operator=(BridgeResponse&&) noexcept = default;
    // Wipes the secrets it holds (the credential's password and code, the one-time code): a reply is moved along
    // the way to the socket, and each copy it leaves, one moved from included, is wiped as it goes.
    ~BridgeResponse();

    // One compact UTF-8 JSON object. Empty optional fields (nested ones too) are left out, never written as null;
    // lists are written when set, also when empty. Item ids are upper-case UUID text, `last` a decimal number with
    // its fraction. Member order is not part of the contract. nullopt when a text is not valid UTF-8 or `last` is
    // not finite. The intermediate copies are wiped, since a reply may carry a credential. Pure; any thread.
    std::optional<Bytes> encode() const;

    bool operator==(const BridgeResponse&) const = default;
};

}  // namespace drovane
