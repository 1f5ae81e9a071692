// The session's categories: each is an item of the internal kind `category` whose title is the name and whose
// detail fields "icon" and "color" are the look, so it is sealed, synchronised and merged like any item.

#include <algorithm>

#include "Model/ItemFile.h"
#include "Model/Timestamp.h"
#include "Session/SessionSync.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane {

std::optional<CategoryInfo> VaultSession::category(const ItemOverview& item) const {
    if (!item.categoryID) return std::nullopt;
    auto found = std::ranges::find(categories_, *item.categoryID, &CategoryInfo::id);
    if (found == categories_.end()) return std::nullopt;
    return *found;
}

std::optional<UUID> VaultSession::saveCategory(const std::optional<UUID>& id, const QString& name,
                                               const QString& iconName, const QString& colorName) {
    if (!store_) return std::nullopt;
    std::optional<ItemOverview> overview;
    std::optional<Bytes> base;  // the file the overview was read from, which the save names
    if (id && std::ranges::find(categories_, *id, &CategoryInfo::id) != categories_.end()) {
        try {
            if (std::optional<Bytes> data = store_->itemData(*id)) {
                ItemFile::DecodedOverview stored = store_->overview(*data);
                if (stored.header.id() == *id && !stored.header.deleted()) {
                    overview = std::move(stored.overview);
                    base = std::move(data);
                }
            }
        } catch (const std::exception&) {
            // Written afresh under the same id below.
        }
    }
    if (!overview) {
        const Timestamp created = now();
        overview = ItemOverview(id.value_or(UUID::random()), ItemType::category, "", std::nullopt, {}, {}, {},
                                std::nullopt, false, created, created);
    }
    overview->title = name.toStdString();
    try {
        const ItemDetails look({{"icon", iconName.toStdString()}, {"color", colorName.toStdString()}}, {});
        if (base)
            store_->save(*overview, look, *base);
        else
            store_->save(*overview, look);
    } catch (const std::exception& error) {
        setLastError(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    // The categories change here as a load would list them; nothing of the vault is read again.
    ++localEdits_;
    noteVersion(overview->id());
    // The newest first among equal names, as a load lists them.
    std::vector<CategoryInfo> categories{CategoryInfo{overview->id(), name, iconName, colorName}};
    for (const CategoryInfo& category : categories_)
        if (category.id != overview->id()) categories.push_back(category);
    sortByName(categories);
    setCategories(std::move(categories));
    emit reloaded();
    if (sync_) sync_->requestSync("category saved", editSyncDelay);
    return overview->id();
}

void VaultSession::deleteCategory(const UUID& id) {
    if (!store_) return;
    std::vector<ItemOverview> moved;
    try {
        std::vector<ItemOverview> members;
        for (const ItemOverview& item : items_)
            if (item.categoryID == id) members.push_back(item);
        for (const ItemOverview& member : members) {
            // The member as its file holds it, saved as an edit of that copy: a change a sync brings meanwhile stays.
            VaultStore::ItemCopy copy = store_->readForEdit(member.id());
            if (copy.overview.categoryID != id) continue;  // moved elsewhere since the list was read
            copy.overview.categoryID = std::nullopt;
            moved.push_back(store_->save(copy.overview, copy.details, copy.base));
        }
        store_->deleteItem(id);
    } catch (const std::exception& error) {
        // What was written stays written, and is listed so.
        applyCategoryRemoval(std::move(moved), std::nullopt);
        setLastError(QString::fromUtf8(error.what()));
        return;
    }
    applyCategoryRemoval(std::move(moved), id);
    if (sync_) {
        SyncSelection selection = sync_->selection();
        selection.excludedCategories.erase(id);
        sync_->updateSelection(selection);
        sync_->requestSync("category deleted", editSyncDelay);
    }
}

void VaultSession::applyCategoryRemoval(std::vector<ItemOverview> moved, const std::optional<UUID>& removed) {
    localEdits_ += moved.size() + (removed ? 1 : 0);
    for (ItemOverview& item : moved) {
        noteVersion(item.id());
        list(std::move(item));
    }
    if (removed) {
        noteVersion(*removed);
        std::vector<CategoryInfo> categories = categories_;
        std::erase_if(categories, [&](const CategoryInfo& category) { return category.id == *removed; });
        setCategories(std::move(categories));
    }
    if (!moved.empty()) emit itemsChanged();
    emit reloaded();
}

}  // namespace drovane
