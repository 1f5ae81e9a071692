#pragma once
// The first exchange on a new bridge connection, before any request: drovane-host sends `hello`, and the
// application, once its peer check has accepted the connection, answers `accepted`. A refused connection is closed
// without a word. Until that answer the host keeps the helper that connected for it alive, since the check reads
// that helper's process (BridgeConnection in the host).
//
// Older programs on either side: `hello` has no "id", so an application that does not know it answers
// {"id":0,"ok":false,"error":"bad_request"}; it serves only peers it accepted, so any frame back means accepted. An
// application that gets no `hello` (an older host) serves the connection as before.

#include <string_view>

#include "Bytes.h"

namespace drovane::BridgeGreeting {

inline constexpr std::string_view hello = R"({"drovaneHost":"hello"})";
inline constexpr std::string_view accepted = R"({"drovaneHost":"accepted"})";

inline bool isHello(ByteView payload) {
    return std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()) == hello;
}

}  // namespace drovane::BridgeGreeting
