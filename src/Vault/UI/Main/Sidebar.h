#pragma once
// The expanded menu: a scrolling list of four sections above the footer slot. Vault (Overview, All items with the
// number of items, Favorites with the number of favourites, Recent), Categories (a "New category" button in its
// header, one row per category of the session in its order, and the draft row of a new category while one is
// open), Types (one row per user kind with its number of items) and, only while some item has a tag, Tags (one row
// per tag). Rows of the fixed entries draw their looks from MenuLookStore; every row writes the window's selection.
//
// The sidebar holds the category flow (SidebarCategoryFlow): a pending draft or delete confirmation lives as long
// as the sidebar does. A request for a new category raised while the sidebar is shown, or still raised when it
// comes into view, opens a draft and is lowered (see NewCategoryRouter for the other cases). Deleting asks first in
// a window-modal dialog: Delete “name”? with "Delete category" and Cancel. Counts and tags follow the session's
// items and categories as they change. The rows form one keyboard stop (SidebarList); a draft that ends gives the
// keyboard back to where it was when the draft began. Main thread only.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Main/MenuEntry.h"
#include "UI/Main/SidebarCategoryRows.h"

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace drovane {

class IconButton;
class MainWindowState;
class MenuHeader;
class MenuLookStore;
class MenuRow;
class SidebarCategoryFlow;
struct SidebarContent;
class SidebarList;
class VaultSession;

class Sidebar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowSpacing = 2;
    static constexpr int listInset = 8;
    static constexpr double entryTileSize = 22;

    Sidebar(VaultSession& session, MainWindowState& state, MenuLookStore& looks, SidebarCategoryRows categoryRows,
            QWidget* parent = nullptr);

    SidebarCategoryFlow& flow() const { return *flow_; }
    // The footer below the scrolling list (the sidebar takes it); none removes it.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return footer_; }

    // What the list shows, in order.
    std::vector<MenuHeader*> headers() const;
    std::vector<MenuRow*> vaultRows() const { return vaultRows_; }
    std::vector<QWidget*> categoryRows() const { return categoryRows_; }
    QWidget* draftRow() const { return draftRow_; }
    std::vector<MenuRow*> typeRows() const { return typeRows_; }
    std::vector<MenuRow*> tagRows() const { return tagRows_; }
    IconButton* addButton() const { return addButton_; }
    QScrollArea* scroller() const { return scroller_; }
    // The rows' keyboard stop: the scroller's content.
    SidebarList* list() const;
    // The open delete confirmation, or null.
    QMessageBox* deleteConfirmation() const { return confirmation_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildList();
    MenuRow* entryRow(MenuEntry entry, std::optional<size_t> count);
    // Counts, categories and tags anew from the session's items and categories.
    void refresh();
    void refreshCounts(const SidebarContent& content);
    void refreshCategories(const SidebarContent& content);
    void showTags(std::vector<std::string> tags);
    void makeTagRows();
    void followDraft();
    void startedDraft();
    void askToDelete();

    VaultSession& session_;
    MainWindowState& state_;
    MenuLookStore& looks_;
    SidebarCategoryRows categoryRowMaker_;
    SidebarCategoryFlow* flow_;
    QScrollArea* scroller_;
    QVBoxLayout* layout_;
    QWidget* footer_ = nullptr;
    MenuHeader* vaultHeader_;
    MenuHeader* categoriesHeader_;
    MenuHeader* typesHeader_;
    MenuHeader* tagsHeader_;
    IconButton* addButton_;
    QVBoxLayout* categoriesBox_;
    QVBoxLayout* tagsBox_;
    std::vector<MenuRow*> vaultRows_;
    std::vector<QWidget*> categoryRows_;
    std::vector<CategoryInfo> shownCategories_;  // what categoryRows_ were made for
    QWidget* draftRow_ = nullptr;
    QPointer<QWidget> draftOpener_;  // had the keyboard when the draft began
    std::vector<MenuRow*> typeRows_;
    std::vector<MenuRow*> tagRows_;
    std::vector<std::string> tags_;
    QMessageBox* confirmation_ = nullptr;
};

}  // namespace drovane
