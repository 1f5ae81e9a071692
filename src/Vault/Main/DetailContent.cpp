#include "Main/DetailContent.h"

#include <algorithm>

namespace drovane {

DetailContent DetailContent::choose(const MainWindowState& state, const std::vector<ItemOverview>& items) {
    if (const auto& id = state.selectedItem()) {
        const auto found = std::ranges::find(items, *id, &ItemOverview::id);
        if (found != items.end()) return {Kind::item, *found};
    }
    if (state.selectionOrHome() == SidebarSelection::home()) return {Kind::overview, std::nullopt};
    return {Kind::empty, std::nullopt};
}

}  // namespace drovane
