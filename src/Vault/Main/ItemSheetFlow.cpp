#include "Main/ItemSheetFlow.h"

#include <QPointer>
#include <memory>

#include "Main/ActionFailures.h"
#include "Session/SessionSync.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"
#include "Sync/SyncCoordinator.h"
#include "VaultError.h"

namespace drovane::ItemSheetFlow {
namespace {

std::optional<ItemDetails> readDetails(const VaultSession& session, const UUID& id) {
    if (!session.store()) return std::nullopt;
    try {
        return session.store()->details(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void save(VaultSession& session, const ItemOverview& overview, const ItemDetails& details, Answer answer) {
    // The action's name holds until its write comes back.
    auto naming = std::make_shared<ActionFailures::Naming>(
        ActionFailures::of(session).begin(QStringLiteral("save"), QString::fromStdString(overview.title)));
    session.save(overview, details, [&session, naming, answer = std::move(answer)](bool written) {
        if (written) return answer(std::nullopt);
        // Without a store the session says nothing; the sheet still must not close as if the item were kept.
        if (!session.store()) return answer(QString::fromUtf8(VaultError::locked().what()));
        answer(session.lastError().value_or(QStringLiteral("The item could not be saved.")));
    });
}

}  // namespace

ItemEditorForm newItemForm(ItemType type, const MainWindowState& state) {
    return ItemEditorForm::forNewItem(type, state.currentCategory());
}

ItemEditorForm editForm(const VaultSession& session, const ItemOverview& given) {
    // The window's state may hold only the item's id across a lock: the session's overview is the one to edit.
    const auto listed = std::ranges::find(session.items(), given.id(), &ItemOverview::id);
    const ItemOverview& item = listed != session.items().end() ? *listed : given;
    const auto choice = session.sync() ? SyncCoordinator::choice(session.sync()->selection(), item.id())
                                       : SyncCoordinator::ItemSyncChoice::followCategory;
    return ItemEditorForm::forExisting(item, readDetails(session, item.id()), choice);
}

void saveNewItem(VaultSession& session, MainWindowState& state, const ItemOverview& overview,
                 const ItemDetails& details, Answer answer) {
    save(session, overview, details,
         [state = QPointer<MainWindowState>(&state), id = overview.id(), answer = std::move(answer)](auto failure) {
             if (!failure && state) state->setSelectedItem(id);
             answer(std::move(failure));
         });
}

void saveEditedItem(VaultSession& session, const ItemOverview& overview, const ItemDetails& details, Answer answer) {
    save(session, overview, details, std::move(answer));
}

}  // namespace drovane::ItemSheetFlow
