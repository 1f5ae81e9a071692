// The plain-JSON export of the active workspace's items.

#include <map>
#include <utility>
#include <vector>

#include "Model/Timestamp.h"
#include "Model/VaultExport.h"
#include "Session/VaultSession.h"
#include "Store/AtomicFile.h"
#include "Store/VaultStore.h"
#include "VaultError.h"

namespace drovane {

VaultSession::ExportCounts VaultSession::exportItems(const std::filesystem::path& file) {
    // A locked vault lists no items: writing its empty document would pass for a successful export.
    if (!store_ || state_ != State::unlocked) throw VaultError::locked();

    // The details wipe themselves; the overviews are wiped below. Room for all up front, so that no copy is left
    // in a block the vector outgrows.
    std::vector<std::pair<ItemOverview, ItemDetails>> readable;
    readable.reserve(items_.size());
    // Items left out are counted below and reported once the file is written; those that cannot be opened are
    // counted as such from now on.
    std::vector<UUID> unopenable;
    std::vector<ItemFileProblem> unreadable;
    for (const ItemOverview& overview : items_) {
        try {
            readable.emplace_back(overview, store_->details(overview.id()));
        } catch (const VaultError& error) {
            if (error.kind() == VaultError::Kind::corruptItem) {
                unopenable.push_back(overview.id());
                unreadable.push_back({ItemFileProblem::Kind::damaged});
            } else {
                unreadable.push_back({ItemFileProblem::Kind::notReadable});  // the store's error names no reason
            }
        } catch (const std::exception&) {
            unreadable.push_back({ItemFileProblem::Kind::notReadable});
        }
    }
    countUnopenable(unopenable);
    // The items the last load could not read at all are not listed, but are the person's items too.
    for (const UnreadableItem& file : unreadableFiles()) unreadable.push_back(file.problem);
    std::map<UUID, std::string> categoryNames;
    for (const CategoryInfo& category : categories_) categoryNames[category.id] = category.name.toStdString();

    struct WipeOverviews {
        std::vector<std::pair<ItemOverview, ItemDetails>>& items;
        ~WipeOverviews() {
            for (auto& [overview, details] : items) wipe(overview);
        }
    } wipeOverviews{readable};

    const WipingBytes document = VaultExport::json(activeWorkspace().name, readable, categoryNames, now());
    try {
        // A new file of mode 0600 renamed over the old one: a file that was there keeps no looser mode, and a
        // failure half-way leaves it untouched instead of cut short.
        AtomicFile::write(document, file);
    } catch (const VaultError&) {
        throw VaultError::io("Could not write " + file.filename().string() + ".");
    }
    return {.written = readable.size(), .unreadable = std::move(unreadable)};
}

}  // namespace drovane
