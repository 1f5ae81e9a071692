/*
 * Holds the window's transient selection, item, query, editor and width in members, and reads the
 * three persisted preferences from the settings on every getter call. Setters compare first and
 * emit only on change. The persisted setters write only a differing value and emit nothing
 * themselves; the settings' changed signal, connected in the constructor, raises their signals, so
 * a write made anywhere reaches the views the same way.
 */
#include "Main/MainWindowState.h"

#include "Session/AppSettings.h"

namespace drovane {

MainWindowState::MainWindowState(AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    // The persisted values may also be written elsewhere (another window, the settings window).
    connect(&settings_, &AppSettings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(menuExpandedKey)) emit menuExpandedChanged();
        if (key == QLatin1String(listWidthKey)) emit listWidthChanged();
        if (key == QLatin1String(didShowWelcomeKey)) emit didShowWelcomeChanged();
    });
}

std::optional<UUID> MainWindowState::currentCategory() const {
    if (selection_ && selection_->kind() == SidebarSelection::Kind::category) return selection_->categoryID();
    return std::nullopt;
}

void MainWindowState::setSelection(std::optional<SidebarSelection> selection) {
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    emit selectionChanged();
    // selectionChanged is emitted before the item is cleared, so listeners briefly see the new
    // selection with the old item; choosing home then clears the item with its own signal.
    if (selection_ && selection_->kind() == SidebarSelection::Kind::home) setSelectedItem(std::nullopt);
}

void MainWindowState::setSelectedItem(std::optional<UUID> id) {
    if (selectedItem_ == id) return;
    selectedItem_ = id;
    // The Overview's list is All items: an item's page opened from it (a row chosen, a new item saved) stands beside
    // All items, and the menu's highlight says so.
    if (id && selectionOrHome().kind() == SidebarSelection::Kind::home) setSelection(SidebarSelection::all());
    emit selectedItemChanged();
}

void MainWindowState::setQuery(std::string query) {
    if (query_ == query) return;
    query_ = std::move(query);
    emit queryChanged();
}

void MainWindowState::setEditing(std::optional<ItemOverview> item) {
    // Only a clear when nothing is being edited is skipped; setting any item, even an equal one,
    // emits.
    if (!item && !editing_) return;
    editing_ = std::move(item);
    emit editingChanged();
}

void MainWindowState::forgetEditedTexts() {
    if (!editing_) return;
    // The kept copy carries only the id, the kind and the two timestamps; every text is empty and
    // the favourite flag is false.
    ItemOverview kept(editing_->id(), editing_->type, {}, std::nullopt, {}, {}, {}, std::nullopt, false,
                      editing_->createdAt, editing_->updatedAt);
    // The kept copy is built before wipe runs, so its id and timestamps come from the intact
    // overview.
    wipe(*editing_);
    editing_ = std::move(kept);
    emit editingChanged();
}

void MainWindowState::setCreatingType(std::optional<ItemType> type) {
    if (creatingType_ == type) return;
    creatingType_ = type;
    emit creatingTypeChanged();
}

void MainWindowState::setWindowWidth(double width) {
    if (windowWidth_ == width) return;
    windowWidth_ = width;
    emit windowWidthChanged();
}

bool MainWindowState::menuExpanded() const { return settings_.boolean(menuExpandedKey, defaultMenuExpanded); }

void MainWindowState::setMenuExpanded(bool expanded) {
    if (menuExpanded() != expanded) settings_.set(menuExpandedKey, expanded);
}

double MainWindowState::listWidth() const {
    const auto stored = settings_.value(listWidthKey);
    // Any JSON number, integer or floating, is read as a double.
    return stored && stored->is_number() ? stored->get<double>() : defaultListWidth;
}

void MainWindowState::setListWidth(double width) {
    // The comparison is exact, so a width that differs only by rounding is still written.
    if (listWidth() != width) settings_.set(listWidthKey, width);
}

bool MainWindowState::didShowWelcome() const { return settings_.boolean(didShowWelcomeKey, false); }

void MainWindowState::setDidShowWelcome(bool shown) {
    if (didShowWelcome() != shown) settings_.set(didShowWelcomeKey, shown);
}

}  // namespace drovane
