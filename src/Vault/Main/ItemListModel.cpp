/*
 * Implements the list model over rows that each hold a place, an id and, for an unreadable item,
 * its problem. itemAt turns a row back into an overview only while its place still holds the same
 * id, and show chooses between refreshing the rows and resetting the model.
 */
#include "Main/ItemListModel.h"

#include <algorithm>

#include "Main/UnreadableItemText.h"

namespace drovane {

ItemListModel::ItemListModel(QObject* parent) : QAbstractListModel(parent) {}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

const ItemOverview* ItemListModel::itemAt(int row) const {
    if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
    const Row& shown = rows_[size_t(row)];
    // Unreadable rows carry place 0, which means nothing, so they are turned away before the list
    // is read. The size check keeps a shrunk list from being read past its end.
    if (shown.unreadable || shown.place >= list_->size()) return nullptr;
    const ItemOverview& item = (*list_)[shown.place];
    // A place that now holds another item gives null rather than the wrong item.
    return item.id() == shown.id ? &item : nullptr;
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Answered before the row kind is looked at, so every row in range answers it.
    if (role == unreadableRole) return isUnreadable(index.row());
    if (const std::optional<UnreadableItem> unreadable = unreadableItem(index.row())) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return unreadableTitle;
        if (role == Qt::AccessibleDescriptionRole) return UnreadableItemText::description(*unreadable);
        if (role == unreadableItemRole) return QVariant::fromValue(*unreadable);
        return {};
    }
    const ItemOverview* item = itemAt(index.row());
    if (!item) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return QString::fromStdString(item->title);
    if (role == itemRole) return QVariant::fromValue(item);
    return {};
}

std::optional<UnreadableItem> ItemListModel::unreadableItem(int row) const {
    const Row& shown = rows_.at(size_t(row));
    if (!shown.unreadable) return std::nullopt;
    return UnreadableItem{shown.id, shown.problem};
}

std::optional<int> ItemListModel::row(const UUID& id) const {
    // A linear search by id; the first row with that id wins.
    auto found = std::ranges::find(rows_, id, &Row::id);
    if (found == rows_.end()) return std::nullopt;
    return int(found - rows_.begin());
}

std::vector<ItemOverview> ItemListModel::items() const {
    std::vector<ItemOverview> items;
    items.reserve(rows_.size());
    for (int row = 0; row < rowCount(); ++row)
        if (const ItemOverview* item = itemAt(row)) items.push_back(*item);
    return items;
}

void ItemListModel::setItems(std::vector<ItemOverview> items) {
    std::vector<Row> rows;
    rows.reserve(items.size());
    // Places are indices into items, which become owned_, and the null list passed to show makes
    // list_ point at that copy.
    for (size_t place = 0; place < items.size(); ++place) rows.push_back({place, items[place].id()});
    show(nullptr, std::move(rows), std::move(items));
}

void ItemListModel::setRows(const std::vector<ItemOverview>& list, const std::vector<const ItemOverview*>& rows,
                            const std::vector<UnreadableItem>& unreadable) {
    std::vector<Row> places;
    places.reserve(unreadable.size() + rows.size());
    for (const UnreadableItem& item : unreadable) places.push_back({0, item.id, true, item.problem});
    // The place is the pointer's offset from list's start, so every pointer must lie in list.
    for (const ItemOverview* item : rows) places.push_back({size_t(item - list.data()), item->id()});
    show(&list, std::move(places), {});
}

void ItemListModel::show(const std::vector<ItemOverview>* list, std::vector<Row> rows, std::vector<ItemOverview> owned) {
    const bool sameRows = std::ranges::equal(rows, rows_, {}, &Row::id, &Row::id);
    // The ids alone tell whether the rows are the same: the items the old rows point to may be gone already.
    const auto take = [&] {
        owned_ = std::move(owned);
        list_ = list ? list : &owned_;
        rows_ = std::move(rows);
    };
    if (sameRows) {
        take();
        // Same ids in the same order: a single dataChanged over every row lets the view keep its
        // selection and scroll position. No rows means no signal.
        if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // The reset brackets take, so views never see rows_ and list_ change in the middle of an
    // update.
    beginResetModel();
    take();
    endResetModel();
}

}  // namespace drovane
