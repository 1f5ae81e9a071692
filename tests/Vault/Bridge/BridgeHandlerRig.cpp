/*
 * Prepares the rig's three starting states and the handler over them, and turns JSON requests into
 * handler calls. Each open method readies the session first and calls makeHandler last, so the
 * handler is made over a session already in its state. ask completes the origin, decodes the
 * request, hands it to the handler and runs the background queue, so replies that wait for work
 * still arrive. add writes items to the store and reloads the session so the handler sees them.
 */
#include "BridgeHandlerRig.h"

#include <gtest/gtest.h>

#include "Bridge/BrowserIntegration.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane::test {

void BridgeHandlerRig::openUnlocked() {
    startUnlocked();
    makeHandler();
}

void BridgeHandlerRig::openLocked() {
    makeVault(defaultVault());
    startCoordinator();
    makeHandler();
}

void BridgeHandlerRig::openWithoutVault() {
    startCoordinator();
    makeHandler();
}

void BridgeHandlerRig::makeHandler() {
    // The callbacks count the windows asked for and read clock at each call, so a test may move
    // clock after the handler is made.
    handler = BridgeHandler::make({.session = session(),
                                   .settings = settings,
                                   .clipboard = clipboard,
                                   .showMainWindow = [this] { ++mainWindowShown; },
                                   .showSettings = [this] { ++settingsShown; },
                                   .now = [this] { return clock; }});
}

BridgeResponse BridgeHandlerRig::ask(JSON request) {
    // Absent origin: the Chromium one is added; null: the key is removed, so the request carries
    // no origin at all; any other value stays.
    if (!request.contains("origin"))
        request["origin"] = BrowserIntegration::chromiumOrigin();
    else if (request["origin"].is_null())
        request.erase("origin");
    const std::string text = request.dump();
    std::optional<BridgeRequest> decoded = BridgeRequest::decode(asBytes(text));
    EXPECT_TRUE(decoded) << text;
    if (!decoded) return {};
    std::optional<BridgeResponse> reply;
    handler->handle(std::move(*decoded), [&](BridgeResponse response) { reply = std::move(response); });
    // A reply may come inside handle or only after queued work; runAll lets either reach reply
    // before it is checked.
    background.runAll();
    EXPECT_TRUE(reply) << "no reply to " << text;
    return reply.value_or(BridgeResponse{});
}

BridgeHandlerRig::JSON BridgeHandlerRig::askJSON(JSON request) {
    const auto encoded = ask(std::move(request)).encode();
    EXPECT_TRUE(encoded);
    return encoded ? JSON::parse(encoded->begin(), encoded->end()) : JSON();
}

ItemOverview BridgeHandlerRig::add(ItemType type, const std::string& title, std::optional<std::string> username,
                                   std::vector<std::string> urls, ItemFields fields, Timestamp updatedAt,
                                   bool favorite) {
    // Both dates take updatedAt, and a fresh random ID keeps items with the same title apart.
    const ItemOverview overview(UUID::random(), type, title, std::move(username), std::move(urls), {}, {}, std::nullopt,
                                favorite, updatedAt, updatedAt);
    session().store()->save(overview, ItemDetails(std::move(fields), {}), false);
    session().reload();
    return overview;
}

ItemOverview BridgeHandlerRig::addLogin(const std::string& title, const std::string& url, const std::string& password,
                                        Timestamp updatedAt) {
    return add(ItemType::login, title, std::nullopt, {url}, {{"password", password}}, updatedAt);
}

}  // namespace drovane::test
