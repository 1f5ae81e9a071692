#pragma once
// The middle column of the unlocked main window: a header with the title of what is shown and the number of items,
// then one painted row per visible item (ItemRowDelegate) in a list the window layout frames, or an empty state
// over it. Clicking a row (or moving with the arrow keys) selects the item in the window's state; the list never
// clears that selection, even when the item leaves the list. Asked for the results from the search field, it takes
// the keyboard and selects its first row. A row's context menu offers the quick actions
// (ItemQuickActions). A search in part of the vault says so in the header, and offers the same search in all
// items when it finds nothing there. Selecting another menu entry starts the list again at its top; a changed search text scrolls
// to the first result. The list keeps no vault data of its own: ItemListContents derives it from the session and
// the state at every change. It draws no background. Main thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "Main/ItemListContents.h"
#include "Main/ItemQuickActions.h"
#include "Model/Timestamp.h"

class QListView;
class QMenu;

namespace drovane {

class AppSettings;
class Clipboard;
class CountBadge;
class ElidedLabel;
class EmptyState;
class ItemRowDelegate;
class MainWindowState;
class PillButton;
class SyncCoordinator;
class VaultSession;

class ItemList : public QWidget {
    Q_OBJECT
  public:
    // What the list works with; the references must outlive it.
    struct Services {
        VaultSession& session;
        SyncCoordinator* sync;  // the local-only marks follow it; null: none are shown
        Clipboard& clipboard;   // "Copy username"
        AppSettings& settings;  // "clipboardSeconds", read at each copy
        std::function<Timestamp()> clock = [] { return now(); };  // the time the rows' ages count to
    };

    // The list works out what it shows itself, or shows `contents` (which must outlive it) when they are given.
    ItemList(Services services, MainWindowState& state, QWidget* parent = nullptr);
    ItemList(Services services, ItemListContents& contents, MainWindowState& state, QWidget* parent = nullptr);
    ~ItemList() override;

    const ItemListContents& contents() const { return contents_; }
    QListView* view() const { return view_; }
    ItemRowDelegate* delegate() const { return delegate_; }
    // The title, cut with an ellipsis (and then whole in its tooltip) where the header is too narrow for it.
    ElidedLabel* titleLabel() const { return title_; }
    CountBadge* countBadge() const { return badge_; }
    // The empty state shown over the list, or null while there are rows.
    EmptyState* shownEmptyState() const;
    // "Search all items" under "No matches" while a search in part of the vault finds nothing: selects All items and
    // keeps the search text.
    PillButton* searchAllButton() const { return searchAll_; }

    // The context menu of a row: the item's quick actions; unparented, the caller deletes it.
    QMenu* contextMenu(const ItemOverview& item);

  private:
    ItemList(Services services, std::unique_ptr<ItemListContents> own, ItemListContents* contents,
             MainWindowState& state, QWidget* parent);
    void refresh();
    void showSelectedItem();
    void takeSelection();
    void takeKeyboard();
    void searchAllItems();
    void openContextMenu(const QPoint& position);

    Services services_;
    MainWindowState& state_;
    std::unique_ptr<ItemListContents> ownContents_;
    ItemListContents& contents_;
    ItemQuickActions actions_;
    ElidedLabel* title_;
    CountBadge* badge_;
    QListView* view_;
    ItemRowDelegate* delegate_;
    EmptyState* noItems_;
    EmptyState* noMatches_;
    PillButton* searchAll_;
    bool showingSelection_ = false;
};

}  // namespace drovane
