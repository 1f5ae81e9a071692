#pragma once
// What the detail pane shows, first match wins: the page of the selected item while the item list shows it (for an
// item whose file cannot be read, the page that says so); the Overview page while the Overview (or nothing) is
// selected; else the empty state "Select an item". A selected item the list does not show (deleted, never saved, left
// out by the menu selection or the search) falls through; it stays selected, so its page comes back when the list
// shows it again.

#include <optional>

#include "Main/ItemListModel.h"
#include "Main/MainWindowState.h"
#include "Model/ItemOverview.h"

namespace drovane {

struct DetailContent {
    enum class Kind { item, unreadable, overview, empty };

    Kind kind = Kind::empty;
    std::optional<ItemOverview> item;          // for Kind::item
    std::optional<UnreadableItem> unreadable;  // for Kind::unreadable: the item whose file cannot be read, and why

    // `listed`: the rows of the item list.
    static DetailContent choose(const MainWindowState& state, const ItemListModel& listed);
};

}  // namespace drovane
