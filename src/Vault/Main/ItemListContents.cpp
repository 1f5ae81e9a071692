/*
 * Keeps the list model, header title and empty state in step with the session and window state.
 * Every session change calls rebuild, which recomputes filter, rows and title and then emits
 * rebuilt. Selection and query changes also rebuild and may add their own scroll signal after it.
 */
#include "Main/ItemListContents.h"

#include "Main/MainWindowState.h"
#include "Session/VaultSession.h"

namespace drovane {

ItemListContents::ItemListContents(VaultSession& session, MainWindowState& state, QObject* parent)
    : QObject(parent), session_(session), state_(state), filter_(state.selectionOrHome()) {
    connect(&session, &VaultSession::itemsChanged, this, &ItemListContents::rebuild);
    connect(&session, &VaultSession::categoriesChanged, this, &ItemListContents::rebuild);
    // Items whose file cannot be read are counted as the vault's, and listed as such.
    connect(&session, &VaultSession::corruptIDsChanged, this, &ItemListContents::rebuild);
    connect(&session, &VaultSession::stateChanged, this, &ItemListContents::rebuild);
    connect(&state, &MainWindowState::selectionChanged, this, &ItemListContents::followSelection);
    connect(&state, &MainWindowState::queryChanged, this, &ItemListContents::followQuery);
    rebuild();
}

std::optional<ItemListRules::EmptyKind> ItemListContents::emptyKind() const {
    if (count() > 0) return std::nullopt;
    return ItemListRules::emptyKind(state_.query());
}

QString ItemListContents::emptyTitle() const {
    const auto kind = emptyKind();
    if (!kind) return {};
    // The vault's item count lets the empty title tell an empty vault apart from an empty
    // selection.
    return ItemListRules::emptyTitle(*kind, filter_, session_.itemCount() > 0, session_.categories());
}

void ItemListContents::rebuild() {
    filter_ = state_.selectionOrHome();
    const std::string& query = state_.query();
    // Without a query the rows point into the session's items, and unreadable files are passed
    // only for home and all, so they lead the list only there. With a query the model keeps its
    // own copy of the filtered search results.
    if (query.empty())
        model_.setRows(
            session_.items(), ItemListRules::visibleRows(session_.items(), filter_),
            ItemListRules::listsEveryItem(filter_) ? session_.unreadableFiles() : std::vector<UnreadableItem>());
    else
        model_.setItems(ItemListRules::visibleItems(session_.items(), session_.index(), filter_, query));
    title_ = ItemListRules::title(filter_, query, session_.categories());
    emit rebuilt();
}

void ItemListContents::followSelection() {
    // The Overview lists all items: going from one to the other keeps the list where it is.
    const auto listed = [](const SidebarSelection& filter) {
        return filter.kind() == SidebarSelection::Kind::home ? SidebarSelection::all() : filter;
    };
    // Compared before rebuild overwrites filter_. Going from home to all compares all with all, so
    // no filterChanged is sent and the list keeps its place.
    const bool changed = !(listed(state_.selectionOrHome()) == listed(filter_));
    rebuild();
    if (changed) emit filterChanged();
}

void ItemListContents::followQuery() {
    rebuild();
    // The scroll request goes out only when there is a first row to show.
    if (count() > 0) emit queryScrollRequested();
}

}  // namespace drovane
