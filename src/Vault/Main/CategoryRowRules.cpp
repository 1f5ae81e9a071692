/*
 * Derives a category row's sync state, local-only mark and context menu from the configured remote
 * and the selection's excluded categories. Both the mark and the menu go through synced, so they
 * cannot disagree about a category.
 */
#include "Main/CategoryRowRules.h"

namespace drovane::CategoryRowRules {

bool synced(const SyncSelection& selection, const UUID& category) {
    return !selection.excludedCategories.contains(category);
}

bool showsLocalOnlyMark(const RemoteConfig& config, const SyncSelection& selection, const UUID& category) {
    return !config.isOff() && !synced(selection, category);
}

std::vector<MenuEntry> menu(const RemoteConfig& config, const SyncSelection& selection, const UUID& category) {
    std::vector<MenuEntry> entries{{Action::edit, QStringLiteral("Edit\u2026")}};
    if (!config.isOff()) {
        if (synced(selection, category))
            entries.push_back({Action::keepHere, QStringLiteral("Keep on this computer only")});
        else
            entries.push_back({Action::sync, QStringLiteral("Sync this category")});
    }
    // An entry with no action and an empty title is the divider that sets the destructive delete
    // apart.
    entries.push_back({std::nullopt, {}});
    entries.push_back({Action::remove, QStringLiteral("Delete\u2026"), true});
    return entries;
}

}  // namespace drovane::CategoryRowRules
