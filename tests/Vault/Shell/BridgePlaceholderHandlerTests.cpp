// Until the request handler is part of the program, the bridge refuses every request in the wire format's terms.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AppIdentity.h"
#include "Bridge/BridgePlaceholderHandler.h"
#include "Bridge/BrowserIntegration.h"

namespace drovane::test {
namespace {

// A nullopt origin stands for a request that names no origin; error is the code the failure reply
// must carry.
struct Case {
    const char* name;
    std::optional<std::string> origin;
    std::string type;
    const char* error;
};

TEST(BridgePlaceholderHandler, RefusesStrangersAndServesNothing) {
    // The Chromium origin ends in a slash, and the row without it is refused, so origins must
    // match exactly.
    const std::string chromium = BrowserIntegration::chromiumOrigin();
    const std::string firefox = std::string(AppIdentity::firefoxExtensionID);
    // Only our two origins get past the origin check, and even they get unknown_type for every
    // type, including "Status" with its capital.
    const Case cases[] = {
        {"no origin", std::nullopt, "status", "origin_not_allowed"},
        {"another extension", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/", "match", "origin_not_allowed"},
        {"our origin without its slash", chromium.substr(0, chromium.size() - 1), "status", "origin_not_allowed"},
        {"our Chromium extension", chromium, "status", "unknown_type"},
        {"our Firefox add-on", firefox, "match", "unknown_type"},
        {"an unknown type", chromium, "Status", "unknown_type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRequest request;
        // The failure must echo this id.
        request.id = 41;
        request.origin = c.origin;
        request.type = c.type;
        EXPECT_EQ(BridgePlaceholderHandler::answer(request), BridgeResponse::failure(41, c.error));
        // Three members only, as every error reply.
        const auto encoded = BridgePlaceholderHandler::answer(request).encode();
        ASSERT_TRUE(encoded);
        // Exactly three members, id, ok false and error, with nothing added.
        EXPECT_EQ(nlohmann::json::parse(encoded->begin(), encoded->end()),
                  nlohmann::json({{"id", 41}, {"ok", false}, {"error", c.error}}));
    }
}

}  // namespace
}  // namespace drovane::test
