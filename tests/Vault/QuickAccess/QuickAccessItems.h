#pragma once
// Items for the quick-access tests, written into a session's open vault.

#include <optional>
#include <string>
#include <vector>

#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"

namespace drovane {
class VaultSession;
}

namespace drovane::test {

struct QuickAccessItem {
    std::string title;
    ItemType type = ItemType::login;
    std::optional<std::string> username = "alice@example.com";
    std::vector<std::string> bundleIDs = {};
    ItemFields fields = {};  // the login's "password" is "pw-<title>" unless given
    bool favorite = false;
    double age = 0;  // seconds before now that it was last updated: older items rank later
};

// Saves the items into the unlocked session's store and reloads the session; returns their overviews in order.
std::vector<ItemOverview> addItems(VaultSession& session, const std::vector<QuickAccessItem>& items);

}  // namespace drovane::test
