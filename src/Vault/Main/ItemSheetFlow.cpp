#include "Main/ItemSheetFlow.h"

#include <QPointer>
#include <algorithm>
#include <memory>

#include "Main/ActionFailures.h"
#include "Main/ItemListRules.h"
#include "Session/SessionSync.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Sync/SyncCoordinator.h"
#include "VaultError.h"

namespace drovane::ItemSheetFlow {
namespace {

std::optional<VaultStore::ItemCopy> readCopy(const VaultSession& session, const UUID& id) {
    if (!session.store()) return std::nullopt;
    try {
        return session.store()->readForEdit(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Saves a new item (no base) or an edit of the copy `base`.
void save(VaultSession& session, const ItemOverview& overview, const ItemDetails& details,
          const std::optional<Bytes>& base, Answer answer) {
    // The action's name holds until its write comes back.
    auto naming = std::make_shared<ActionFailures::Naming>(
        ActionFailures::of(session).begin(QStringLiteral("save"), QString::fromStdString(overview.title)));
    auto answered = [&session, naming, answer = std::move(answer)](bool written) {
        if (written) return answer(std::nullopt);
        // Without a store the session says nothing; the sheet still must not close as if the item were kept.
        if (!session.store()) return answer(QString::fromUtf8(VaultError::locked().what()));
        answer(session.lastError().value_or(QStringLiteral("The item could not be saved.")));
    };
    if (base)
        session.save(overview, details, *base, std::move(answered));
    else
        session.save(overview, details, std::move(answered));
}

// The page of an item opens only beside its row: where the list would not show the item (a search it does not match,
// a menu entry it does not belong to), the search makes way and, when that is not enough, All items is shown.
void bringIntoList(const VaultSession& session, MainWindowState& state, const UUID& id) {
    const auto listed = [&] {
        const std::vector<ItemOverview> shown =
            ItemListRules::visibleItems(session.items(), session.index(), state.selectionOrHome(), state.query());
        return std::ranges::find(shown, id, &ItemOverview::id) != shown.end();
    };
    if (listed()) return;
    if (!state.query().empty()) {
        state.setQuery({});
        if (listed()) return;
    }
    state.setSelection(SidebarSelection::all());
}

}  // namespace

ItemEditorForm newItemForm(ItemType type, const MainWindowState& state) {
    return ItemEditorForm::forNewItem(type, state.currentCategory());
}

ItemEditorForm editForm(const VaultSession& session, const ItemOverview& given) {
    const auto choice = session.sync() ? SyncCoordinator::choice(session.sync()->selection(), given.id())
                                       : SyncCoordinator::ItemSyncChoice::followCategory;
    // The overview and the details of one read of the item's file, which the save names: the list may not show a
    // change a sync has just taken yet, and a sheet opened on it would take it for one the user undid.
    if (std::optional<VaultStore::ItemCopy> copy = readCopy(session, given.id()))
        return ItemEditorForm::forExisting(copy->overview, copy->details, choice, std::move(copy->base));
    // The window's state may hold only the item's id across a lock: the session's overview is the one shown.
    const auto listed = std::ranges::find(session.items(), given.id(), &ItemOverview::id);
    return ItemEditorForm::forExisting(listed != session.items().end() ? *listed : given, std::nullopt, choice);
}

void saveNewItem(VaultSession& session, MainWindowState& state, const ItemOverview& overview,
                 const ItemDetails& details, Answer answer) {
    save(session, overview, details, std::nullopt,
         [&session, state = QPointer<MainWindowState>(&state), id = overview.id(),
          answer = std::move(answer)](auto failure) {
             if (!failure && state) {
                 bringIntoList(session, *state, id);
                 state->setSelectedItem(id);
             }
             answer(std::move(failure));
         });
}

void saveEditedItem(VaultSession& session, const ItemOverview& overview, const ItemDetails& details,
                    const std::optional<Bytes>& base, Answer answer) {
    save(session, overview, details, base, std::move(answer));
}

}  // namespace drovane::ItemSheetFlow
