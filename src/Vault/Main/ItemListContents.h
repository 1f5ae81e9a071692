#pragma once
// What the item list shows, kept current: the visible items as a list model, the header's title and count and the
// empty state, derived from the session (its items, index and categories) and the window's selection and search
// text. Recomputed whenever one of those changes; it persists nothing and changes nothing. Main thread only.

#include <QObject>
#include <QString>
#include <optional>

#include "Main/ItemListModel.h"
#include "Main/ItemListRules.h"
#include "Main/SidebarSelection.h"

namespace drovane {

class MainWindowState;
class VaultSession;

class ItemListContents : public QObject {
    Q_OBJECT
  public:
    // The references must outlive the contents.
    ItemListContents(VaultSession& session, MainWindowState& state, QObject* parent = nullptr);

    ItemListModel& model() { return model_; }
    const ItemListModel& model() const { return model_; }
    // Copies of the items shown, in order.
    std::vector<ItemOverview> items() const { return model_.items(); }
    // The menu selection the list filters by (`home` when there is none).
    const SidebarSelection& filter() const { return filter_; }
    const QString& title() const { return title_; }
    size_t count() const { return size_t(model_.rowCount()); }
    // Set while nothing is visible.
    std::optional<ItemListRules::EmptyKind> emptyKind() const;
    // What stands over the list while it is empty (ItemListRules::emptyTitle); empty while it lists something.
    QString emptyTitle() const;

    // Recomputes everything from the current session and state (the changes it follows call it).
    void rebuild();

  signals:
    // After every recomputation.
    void rebuilt();
    // The selection now filters by something else: the list starts again at its top. Follows a rebuilt().
    void filterChanged();
    // The search text changed and something is visible: the list shows its first row. Follows a rebuilt().
    void queryScrollRequested();

  private:
    void followSelection();
    void followQuery();

    VaultSession& session_;
    MainWindowState& state_;
    ItemListModel model_;
    SidebarSelection filter_;
    QString title_;
};

}  // namespace drovane
