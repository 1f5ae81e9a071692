#pragma once
// The rows of the item list as a Qt list model: one row per visible item, in order. The view draws the rows from
// the overviews (ItemListModel::itemRole); the display role is the title. Rows for items whose file cannot be read at
// all come first where the list shows them (setRows): they have no overview, only an id and why (unreadableRole,
// unreadableItemRole), and read as unreadableTitle, with what is wrong and the file as their accessible description
// (UnreadableItemText::description). Main thread only.
//
// The rows are places in a list: the session's items (setRows), which the model reads without copying them, or its
// own copy of search results (setItems). The session changes its items in place and announces every change, and the
// list takes its new rows at once; until then a row whose place no longer holds its item shows nothing rather than
// another item, and nothing is read outside the list.

#include <QAbstractListModel>
#include <QString>
#include <optional>
#include <vector>

#include "Model/ItemOverview.h"
#include "Store/ItemFileProblem.h"
#include "UUID.h"

namespace drovane {

class ItemListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // The row's ItemOverview (a pointer valid until the list it lies in changes), or null for a row out of date and
    // for an unreadable one.
    static constexpr int itemRole = Qt::UserRole + 1;
    // True for the row of an item whose file cannot be read at all.
    static constexpr int unreadableRole = Qt::UserRole + 2;
    // The UnreadableItem of such a row; nothing for the others.
    static constexpr int unreadableItemRole = Qt::UserRole + 3;
    // What an unreadable row is called, as it shows and to a screen reader.
    static inline const QString unreadableTitle = QStringLiteral("Unreadable item");

    explicit ItemListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row's item; null for a row out of range, out of date or unreadable.
    const ItemOverview* itemAt(int row) const;
    // Whether the row is that of an item whose file cannot be read. Needs a row in range.
    bool isUnreadable(int row) const { return rows_.at(size_t(row)).unreadable; }
    // The item of an unreadable row and why its file cannot be read; nullopt for another row. Needs a row in range.
    std::optional<UnreadableItem> unreadableItem(int row) const;
    // The id of the item the row shows. Needs a row in range.
    const UUID& id(int row) const { return rows_.at(size_t(row)).id; }
    // The row showing the item with this id, if any.
    std::optional<int> row(const UUID& id) const;
    // Copies of the items shown, in order (rows out of date left out).
    std::vector<ItemOverview> items() const;

    // Replaces every row with the items themselves (search results, which nothing else keeps).
    void setItems(std::vector<ItemOverview> items);
    // Replaces every row with a row for each of `unreadable` (items whose file cannot be read), then the items
    // `rows` point to, every one of them an element of `list`, which must outlive the model. A list that changes
    // must be followed by another setRows at once.
    void setRows(const std::vector<ItemOverview>& list, const std::vector<const ItemOverview*>& rows,
                 const std::vector<UnreadableItem>& unreadable = {});

  private:
    struct Row {
        size_t place;  // in *list_
        UUID id;
        bool unreadable = false;
        ItemFileProblem problem;  // of an unreadable row
    };
    // The same items in the same order only refresh the rows (the view keeps its selection and scroll position);
    // anything else resets the model.
    void show(const std::vector<ItemOverview>* list, std::vector<Row> rows, std::vector<ItemOverview> owned);

    std::vector<ItemOverview> owned_;
    const std::vector<ItemOverview>* list_ = &owned_;
    std::vector<Row> rows_;
};

}  // namespace drovane

Q_DECLARE_METATYPE(const drovane::ItemOverview*)
Q_DECLARE_METATYPE(drovane::UnreadableItem)
