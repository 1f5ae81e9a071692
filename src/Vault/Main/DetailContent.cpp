/*
 * Picks the detail pane's content by looking the selected item up in the list's rows, then falling
 * back on the sidebar selection.
 */
#include "Main/DetailContent.h"

namespace drovane {

DetailContent DetailContent::choose(const MainWindowState& state, const ItemListModel& listed) {
    if (const auto& id = state.selectedItem()) {
        if (const std::optional<int> row = listed.row(*id)) {
            // Checked first because itemAt returns null for an unreadable row.
            if (std::optional<UnreadableItem> unreadable = listed.unreadableItem(*row))
                return {Kind::unreadable, std::nullopt, std::move(unreadable)};
            if (const ItemOverview* item = listed.itemAt(*row)) return {Kind::item, *item};
        }
    }
    if (state.selectionOrHome() == SidebarSelection::home()) return {Kind::overview, std::nullopt};
    return {Kind::empty, std::nullopt};
}

}  // namespace drovane
