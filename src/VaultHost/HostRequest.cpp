#include "HostRequest.h"

#include "Browser/NativeMessageFraming.h"
#include "Model/JSONCoding.h"

namespace drovane::HostRequest {

Stamped stamp(ByteView payload, const std::string& origin) {
    using JSON = nlohmann::json;
    JSON request;
    try {
        // Bounded, as the platform's JSON parser is: serialising the object again recurses once per level.
        request = JSONCoding::parse<JSON>(payload);
    } catch (const JSONCoding::Error&) {
        return {};
    }
    if (!request.is_object()) return {};
    request["origin"] = origin;
    Stamped stamped;
    if (auto id = request.find("id"); id != request.end()) stamped.id = *id;
    try {
        stamped.forwarded = request.dump();
    } catch (const JSON::exception&) {
        return stamped;  // text that is not UTF-8 cannot be written back
    }
    // The stamped origin can push a request near the limit over it, and the application refuses such a frame.
    if (stamped.forwarded->size() > NativeMessageFraming::maxLength) stamped.forwarded.reset();
    return stamped;
}

}  // namespace drovane::HostRequest
