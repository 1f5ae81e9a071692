#pragma once
// A bridge handler over a real session (CoordinatorRig: real vault folders in a temporary home, the real
// SyncCoordinator, virtual time, background work run by hand), a concealed clipboard over the rig's fake one, a
// fixed wall clock, and the windows it asks for counted. Requests are written as the extension sends them.
//
//     BridgeHandlerRig rig;
//     rig.openUnlocked();
//     BridgeResponse reply = rig.ask({{"id", 1}, {"type", "match"}, {"url", "https://example.com/"}});

#include <memory>
#include <nlohmann/json.hpp>

#include "../Sync/CoordinatorRig.h"
#include "Bridge/BridgeHandler.h"
#include "Model/ItemType.h"

namespace drovane::test {

class BridgeHandlerRig : public CoordinatorRig {
  public:
    using JSON = nlohmann::json;

    // The session (with a vault, unlocked or locked, or without one) and the handler over it.
    void openUnlocked();
    void openLocked();
    void openWithoutVault();

    // The request as decoded from its JSON, with our Chromium extension's origin unless it names one ("origin":
    // null leaves it out); the reply, once the background work it waits for has run. Fails the test without one.
    BridgeResponse ask(JSON request);
    // The reply as it goes on the wire.
    JSON askJSON(JSON request);

    // An item written as it is, dates included, and the session reloaded.
    ItemOverview add(ItemType type, const std::string& title, std::optional<std::string> username,
                     std::vector<std::string> urls, ItemFields fields, Timestamp updatedAt, bool favorite = false);
    ItemOverview addLogin(const std::string& title, const std::string& url, const std::string& password = "secret",
                          Timestamp updatedAt = 1'700'000'000);

    Clipboard clipboard{fakeClipboard, time};
    Timestamp clock = 1'700'000'000;  // what the handler reads as the current time
    int mainWindowShown = 0;
    int settingsShown = 0;
    std::shared_ptr<BridgeHandler> handler;

  private:
    void makeHandler();
};

}  // namespace drovane::test
