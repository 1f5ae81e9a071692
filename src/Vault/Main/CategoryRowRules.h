#pragma once
// What a category row of the sidebar shows and offers, from the synchroniser's published configuration and
// selection. While no sync method is configured (also while the vault is locked, when the configuration reads off)
// a category shows no local-only mark and offers no sync entry, whatever the stored selection says. Pure
// functions.

#include <QString>
#include <optional>
#include <vector>

#include "Sync/RemoteConfig.h"
#include "Sync/SyncSelection.h"
#include "UUID.h"

namespace drovane::CategoryRowRules {

inline const QString localOnlyHelp = QStringLiteral("Stays on this computer");

// The category's items may leave this computer: it is not among the selection's excluded categories.
bool synced(const SyncSelection& selection, const UUID& category);
// A remote is configured and the category is kept here.
bool showsLocalOnlyMark(const RemoteConfig& config, const SyncSelection& selection, const UUID& category);

enum class Action { edit, keepHere, sync, remove };
// One entry of the row's context menu; an entry without an action is a divider.
struct MenuEntry {
    std::optional<Action> action;
    QString title;
    bool destructive = false;
    bool operator==(const MenuEntry&) const = default;
};
// "Edit…", then with a remote configured "Keep on this computer only" (synced) or "Sync this category" (kept
// here), a divider and "Delete…" (destructive). The sync entry asks for the opposite of the state it was built in.
std::vector<MenuEntry> menu(const RemoteConfig& config, const SyncSelection& selection, const UUID& category);

}  // namespace drovane::CategoryRowRules
