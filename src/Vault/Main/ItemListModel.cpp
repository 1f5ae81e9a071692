#include "Main/ItemListModel.h"

#include <algorithm>

namespace drovane {

ItemListModel::ItemListModel(QObject* parent) : QAbstractListModel(parent) {}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= items_.size()) return {};
    const ItemOverview& item = items_[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(item.title);
    if (role == itemRole) return QVariant::fromValue(&item);
    return {};
}

std::optional<int> ItemListModel::row(const UUID& id) const {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const ItemOverview& item) { return item.id() == id; });
    if (found == items_.end()) return std::nullopt;
    return int(found - items_.begin());
}

void ItemListModel::setItems(std::vector<ItemOverview> items) {
    const bool sameRows = items.size() == items_.size() &&
                          std::equal(items.begin(), items.end(), items_.begin(),
                                     [](const ItemOverview& a, const ItemOverview& b) { return a.id() == b.id(); });
    if (sameRows) {
        items_ = std::move(items);
        if (!items_.empty()) emit dataChanged(index(0), index(int(items_.size()) - 1));
        return;
    }
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

void ItemListModel::setRows(const std::vector<const ItemOverview*>& rows) {
    const bool sameRows = rows.size() == items_.size() &&
                          std::equal(rows.begin(), rows.end(), items_.begin(),
                                     [](const ItemOverview* a, const ItemOverview& b) { return a->id() == b.id(); });
    if (sameRows) {
        // Byte for byte: assigning into the row's own strings costs what comparing them would.
        for (size_t i = 0; i < rows.size(); ++i) items_[i] = *rows[i];
        if (!items_.empty()) emit dataChanged(index(0), index(int(items_.size()) - 1));
        return;
    }
    beginResetModel();
    const size_t kept = std::min(rows.size(), items_.size());
    for (size_t i = 0; i < kept; ++i) items_[i] = *rows[i];  // assigning reuses each row's strings
    items_.erase(items_.begin() + ptrdiff_t(kept), items_.end());
    items_.reserve(rows.size());
    for (size_t i = kept; i < rows.size(); ++i) items_.push_back(*rows[i]);
    endResetModel();
}

}  // namespace drovane
