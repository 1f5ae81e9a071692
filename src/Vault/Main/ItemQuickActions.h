#pragma once
// The quick actions of an item list row's context menu: which entries an item offers, with their titles, and what
// each does. Every change goes through the session; nothing here keeps vault data. Main thread only.

#include <QString>
#include <vector>

#include "Model/ItemOverview.h"
#include "Model/ItemType.h"

namespace drovane {

class AppSettings;
class Clipboard;
class VaultSession;

class ItemQuickActions {
  public:
    enum class Action { copySecret, copyUsername, copyOneTimeCode, divider, toggleFavorite };
    struct Entry {
        Action action;
        QString title;  // empty for the divider
        bool operator==(const Entry&) const = default;
    };

    // In menu order: "Copy " and the label of the kind's main secret field; "Copy username" when the item has a user
    // name (even an empty one); "Copy one-time code" for a login; a divider; "Add to favorites" or "Remove from
    // favorites".
    static std::vector<Entry> entries(const ItemOverview& item);
    // "Copy Password", "Copy API key", "Copy Private key", "Copy Url", "Copy Notes", ...
    static QString copySecretTitle(ItemType type);

    // The references must outlive the actions.
    ItemQuickActions(VaultSession& session, Clipboard& clipboard, AppSettings& settings);

    // Runs one entry's action for `item` (the divider does nothing).
    void perform(Action action, const ItemOverview& item);

    // The main secret through the session (its failures go to the session's lastError).
    void copySecret(const ItemOverview& item);
    // The user name from the overview, as a concealed copy cleared after "clipboardSeconds" as the settings hold it
    // now (0 or less: never). Nothing without a user name.
    void copyUsername(const ItemOverview& item);
    // The current one-time code through the session ("This item has no one-time code." when it has none).
    void copyOneTimeCode(const ItemOverview& item);
    // Saves a copy of the overview with the favourite inverted, with the item's details as stored, through the
    // session (which reloads and asks for a sync). Without a store, or when the details cannot be read, nothing
    // happens and nothing is said. The save stamps the update time, so the item becomes the newest.
    void toggleFavorite(const ItemOverview& item);

  private:
    VaultSession& session_;
    Clipboard& clipboard_;
    AppSettings& settings_;
};

}  // namespace drovane
