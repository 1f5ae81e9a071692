#pragma once
// The main window's window-wide interface state, shared by its views as bindings: the menu selection, the item
// shown in the detail pane, the search text, the open editor sheets, the window's measured width and the persisted
// menu and list preferences ("menuExpanded", "listWidth", "didShowWelcome" in the user defaults). Views read it and
// write it through the setters; every setter emits its signal only when the value changes. Selecting the Overview
// (`home`) clears the selected item, and selecting an item while on the Overview selects All items (the list the
// Overview shows). Main thread only.

#include <QObject>
#include <optional>
#include <string>

#include "Main/SidebarSelection.h"
#include "Model/ItemOverview.h"
#include "Model/ItemType.h"
#include "UUID.h"

namespace drovane {

class AppSettings;

class MainWindowState : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* menuExpandedKey = "menuExpanded";      // Boolean, true
    static constexpr const char* listWidthKey = "listWidth";            // points, 330, clamped only where used
    static constexpr const char* didShowWelcomeKey = "didShowWelcome";  // Boolean, false
    static constexpr bool defaultMenuExpanded = true;
    static constexpr double defaultListWidth = 330;
    static constexpr double defaultWindowWidth = 1040;

    explicit MainWindowState(AppSettings& settings, QObject* parent = nullptr);

    AppSettings& settings() const { return settings_; }

    const std::optional<SidebarSelection>& selection() const { return selection_; }
    // `home` when the selection is none, as the item list is given it.
    SidebarSelection selectionOrHome() const { return selection_.value_or(SidebarSelection::home()); }
    // The category's id when a category is selected, else none.
    std::optional<UUID> currentCategory() const;
    void setSelection(std::optional<SidebarSelection> selection);

    const std::optional<UUID>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::optional<UUID> id);

    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    // Down or Return in the search field: the item list takes the keyboard and selects its first result.
    void requestResults() { emit resultsRequested(); }

    const std::optional<ItemOverview>& editing() const { return editing_; }
    void setEditing(std::optional<ItemOverview> item);
    // At a lock: the item being edited is kept by its id and kind only, its texts wiped, so that nothing of the
    // vault outlives the lock here; its sheet opens again after the unlock from the session's overview
    // (ItemSheetFlow::editForm).
    void forgetEditedTexts();

    const std::optional<ItemType>& creatingType() const { return creatingType_; }
    void setCreatingType(std::optional<ItemType> type);

    double windowWidth() const { return windowWidth_; }
    void setWindowWidth(double width);

    // Persisted; a stored value of the wrong type reads as the default. The setters throw VaultError::io when the
    // user defaults cannot be written.
    bool menuExpanded() const;
    void setMenuExpanded(bool expanded);
    double listWidth() const;
    void setListWidth(double width);
    bool didShowWelcome() const;
    void setDidShowWelcome(bool shown);

  signals:
    void selectionChanged();
    void selectedItemChanged();
    void queryChanged();
    void resultsRequested();
    void editingChanged();
    void creatingTypeChanged();
    void windowWidthChanged();
    void menuExpandedChanged();
    void listWidthChanged();
    void didShowWelcomeChanged();

  private:
    AppSettings& settings_;
    std::optional<SidebarSelection> selection_ = SidebarSelection::home();
    std::optional<UUID> selectedItem_;
    std::string query_;
    std::optional<ItemOverview> editing_;
    std::optional<ItemType> creatingType_;
    double windowWidth_ = defaultWindowWidth;
};

}  // namespace drovane
