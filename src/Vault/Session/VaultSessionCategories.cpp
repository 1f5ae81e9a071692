// The session's categories: each is an item of the internal kind `category` whose title is the name and whose
// detail fields "icon" and "color" are the look, so it is sealed, synchronised and merged like any item.

#include <algorithm>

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
    if (id && std::ranges::find(categories_, *id, &CategoryInfo::id) != categories_.end()) {
        try {
            for (ItemOverview& stored : store_->loadOverviews().items)
                if (stored.id() == *id) overview = std::move(stored);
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
        store_->save(*overview,
                     ItemDetails({{"icon", iconName.toStdString()}, {"color", colorName.toStdString()}}, {}));
        reload();
    } catch (const std::exception& error) {
        setLastError(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    if (sync_) sync_->requestSync("category saved", editSyncDelay);
    return overview->id();
}

void VaultSession::deleteCategory(const UUID& id) {
    if (!store_) return;
    try {
        const std::vector<ItemOverview> members = items_;
        for (const ItemOverview& member : members) {
            if (member.categoryID != id) continue;
            const ItemDetails details = store_->details(member.id());
            ItemOverview uncategorised = member;
            uncategorised.categoryID = std::nullopt;
            store_->save(uncategorised, details);
        }
        store_->deleteItem(id);
        if (sync_) {
            SyncSelection selection = sync_->selection();
            selection.excludedCategories.erase(id);
            sync_->updateSelection(selection);
        }
        reload();
    } catch (const std::exception& error) {
        setLastError(QString::fromUtf8(error.what()));
        return;
    }
    if (sync_) sync_->requestSync("category deleted", editSyncDelay);
}

}  // namespace drovane
