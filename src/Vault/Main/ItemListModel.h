#pragma once
// The rows of the item list as a Qt list model: one row per visible item, in order. The view draws the rows from
// the overviews (ItemListModel::itemRole); the display role is the title. Main thread only.

#include <QAbstractListModel>
#include <optional>
#include <vector>

#include "Model/ItemOverview.h"
#include "UUID.h"

namespace drovane {

class ItemListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // The row's ItemOverview (as a pointer into the model, valid until the next setItems).
    static constexpr int itemRole = Qt::UserRole + 1;

    explicit ItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const std::vector<ItemOverview>& items() const { return items_; }
    const ItemOverview& item(int row) const { return items_.at(size_t(row)); }
    // The row showing the item with this id, if any.
    std::optional<int> row(const UUID& id) const;

    // Replaces every row. The same items in the same order only refresh the rows (the view keeps its selection and
    // scroll position); anything else resets the model.
    void setItems(std::vector<ItemOverview> items);
    // The same for rows that point elsewhere. They are copied into the storage the model already has, so a change of
    // one item in a large list costs no allocation per row.
    void setRows(const std::vector<const ItemOverview*>& rows);

  private:
    std::vector<ItemOverview> items_;
};

}  // namespace drovane

Q_DECLARE_METATYPE(const drovane::ItemOverview*)
