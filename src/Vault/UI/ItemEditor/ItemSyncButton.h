#pragma once
// The item page's sync button: whether this item's secret may leave this computer under the current sync
// selection, as a pill with a label or a round icon, and a menu of the three per-item choices, stored through the
// sync coordinator. Its look follows the coordinator's published selection. Main thread only.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "Model/ItemOverview.h"
#include "Sync/SyncCoordinator.h"
#include "UI/Popup/MenuItem.h"

class QAbstractButton;

namespace drovane {

class ItemSyncButton : public QWidget {
    Q_OBJECT
  public:
    ItemSyncButton(SyncCoordinator& sync, ItemOverview overview, bool labels, QWidget* parent = nullptr);

    // The item as it is now (a change of its category may change what the button says).
    void setOverview(ItemOverview overview);

    SyncCoordinator::ItemSyncChoice choice() const;
    bool included() const;
    // The three menu entries, the current choice checked; each stores its choice.
    std::vector<MenuItem> menuItems();
    // Shows the menu below the button, aligned to its trailing edge; nothing while the button is not on screen.
    void open();

    QAbstractButton* button() const { return button_; }
    QString labelText() const;

  private:
    void refresh();

    SyncCoordinator& sync_;
    ItemOverview overview_;
    bool labels_;
    QAbstractButton* button_ = nullptr;
};

}  // namespace drovane
