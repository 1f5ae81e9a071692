#pragma once
// The login handed to the extension for filling a page ("fill"). Holds secrets: the handler builds it in place in
// the reply, which wipes it when it goes (BridgeResponse), and the server wipes the encoded reply once written.

#include <optional>
#include <string>

namespace drovane {

struct BridgeCredential {
    std::optional<std::string> username;
    std::string password;
    std::optional<std::string> totp;  // the current one-time code, when the login has a usable authenticator key

    bool operator==(const BridgeCredential&) const = default;
};

}  // namespace drovane
