#pragma once
// What the detail pane shows, first match wins: the page of the selected item when the session lists it; the
// Overview page while the Overview (or nothing) is selected; else the empty state "Select an item". A selected id
// that names no item (after a delete, a failed save, a reload) falls through until the user picks an item.

#include <optional>
#include <vector>

#include "Main/MainWindowState.h"
#include "Model/ItemOverview.h"

namespace drovane {

struct DetailContent {
    enum class Kind { item, overview, empty };

    Kind kind = Kind::empty;
    std::optional<ItemOverview> item;  // for Kind::item

    static DetailContent choose(const MainWindowState& state, const std::vector<ItemOverview>& items);
};

}  // namespace drovane
