/*
 * Keeps the two editor dialogs in step with the window state. The constructor connects the state's
 * creatingTypeChanged and editingChanged signals to followCreating and followEditing, then runs
 * both once. Each follow keeps an open sheet that already shows the wanted kind or item; otherwise
 * it closes that sheet and asks present for a new one. present wraps an ItemEditor in a
 * window-modal dialog that deletes itself on close. Its save handler goes to ItemSheetFlow, and
 * its close handler clears both the QPointer and the matching state. The edit sheet also watches
 * the session's item list to flag an item deleted elsewhere.
 */
#include "UI/Main/ItemSheets.h"

#include <QDialog>
#include <QVBoxLayout>
#include <algorithm>

#include "Main/ItemSheetFlow.h"
#include "Main/MainWindowState.h"
#include "Session/VaultSession.h"
#include "Sync/SyncCoordinator.h"

namespace drovane {

ItemSheets::ItemSheets(MainWindowState& state, VaultSession& session, SyncCoordinator* sync, Executor& imageReader,
                       Applications applications, QWidget* host)
    : QObject(host),
      state_(state),
      session_(session),
      sync_(sync),
      imageReader_(imageReader),
      applications_(std::move(applications)),
      host_(host) {
    connect(&state_, &MainWindowState::creatingTypeChanged, this, &ItemSheets::followCreating);
    connect(&state_, &MainWindowState::editingChanged, this, &ItemSheets::followEditing);
    // Running both once opens the sheet for a state that was already set before this object
    // existed.
    followCreating();
    followEditing();
}

ItemSheets::~ItemSheets() {
    // The workspace goes (a lock): its sheets go with it, and the state keeps what they were for.
    for (QDialog* sheet : {newItem_.data(), edit_.data()}) {
        if (!sheet) continue;
        // Disconnecting first means the sheet's finished connection to this object cannot run
        // while it is deleted, so it cannot clear creatingType or editing.
        sheet->disconnect(this);
        delete sheet;
    }
}

ItemEditor* ItemSheets::newItemEditor() const { return newItem_ ? newItem_->findChild<ItemEditor*>() : nullptr; }
ItemEditor* ItemSheets::editEditor() const { return edit_ ? edit_->findChild<ItemEditor*>() : nullptr; }

ItemEditor::Surroundings ItemSheets::surroundings() const {
    ItemEditor::Surroundings around;
    around.categories = session_.categories();
    // This is false when there is no coordinator, when the QPointer has gone null, or when the
    // coordinator's config is off.
    around.syncConfigured = sync_ && !sync_->config().isOff();
    // mainWindowHeight stays unset while the window is hidden.
    if (QWidget* window = host_->window(); window->isVisible()) around.mainWindowHeight = window->height();
    around.runningApps = applications_.running;
    around.appIcon = applications_.icon;
    around.imageReader = &imageReader_;
    // The QPointer is captured by value, so a choice made after the coordinator is gone is
    // dropped.
    around.setChoice = [sync = sync_](SyncCoordinator::ItemSyncChoice choice, const UUID& id) {
        if (sync) sync->setChoice(choice, id);
    };
    return around;
}

QDialog* ItemSheets::present(ItemEditorForm form, ItemEditor::SaveHandler onSave, std::function<void()> onClosed) {
    auto* sheet = new QDialog(host_);
    sheet->setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, and that also nulls the QPointer that holds it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* editor = new ItemEditor(std::move(form), surroundings(), std::move(onSave), [sheet] { sheet->close(); });
    layout->addWidget(editor);
    sheet->setWindowTitle(editor->heading());
    sheet->setFixedSize(editor->size());
    // finished fires on every close, including the editor's own close callback; connecting it
    // through `this` drops it if ItemSheets goes first.
    connect(sheet, &QDialog::finished, this, std::move(onClosed));
    sheet->open();
    return sheet;
}

void ItemSheets::followCreating() {
    const auto& type = state_.creatingType();
    if (newItem_) {
        // Disconnecting before the close stops the old sheet's onClosed from clearing the new kind
        // the state now holds.
        if (type && newItemEditor()->form().type == *type) return;
        newItem_->disconnect(this);
        newItem_->close();
    }
    if (!type) return;
    newItem_ = present(
        ItemSheetFlow::newItemForm(*type, state_),
        [this](const ItemOverview& overview, const ItemDetails& details, ItemEditor::SaveAnswer answer) {
            ItemSheetFlow::saveNewItem(session_, state_, overview, details, std::move(answer));
        },
        [this] {
            newItem_ = nullptr;
            state_.setCreatingType(std::nullopt);
        });
}

void ItemSheets::followEditing() {
    const auto& item = state_.editing();
    if (edit_) {
        if (item && editEditor()->form().existing->id() == item->id()) return;
        edit_->disconnect(this);
        edit_->close();
    }
    if (!item) return;
    // The form's base is copied out before the form is moved into present, so the save handler
    // still has it.
    ItemEditorForm form = ItemSheetFlow::editForm(session_, *item);
    // The save names the item file the sheet's values were read from.
    std::optional<Bytes> base = form.base;
    edit_ = present(
        std::move(form),
        [this, base = std::move(base)](const ItemOverview& overview, const ItemDetails& details,
                                       ItemEditor::SaveAnswer answer) {
            ItemSheetFlow::saveEditedItem(session_, overview, details, base, std::move(answer));
        },
        [this] {
            edit_ = nullptr;
            state_.setEditing(std::nullopt);
        });
    // A sync can take the item away under the open sheet (deleted on another computer): the sheet says so before a
    // save brings it back. Told by the items the session lists after its reload, as the list is.
    const auto followItem = [this, sheet = QPointer<QDialog>(edit_), id = item->id()] {
        ItemEditor* editor = sheet == edit_ ? editEditor() : nullptr;
        if (!editor) return;
        const std::vector<ItemOverview>& items = session_.items();
        const bool listed =
            std::any_of(items.begin(), items.end(), [&](const ItemOverview& o) { return o.id() == id; });
        // The item is flagged only while the session is unlocked; a missing item in any other
        // state is not reported.
        editor->setDeletedElsewhere(!listed && session_.state() == VaultSession::State::unlocked);
    };
    // Using edit_ as the context object ends both connections when the sheet is deleted.
    connect(&session_, &VaultSession::itemsChanged, edit_, followItem);
    connect(&session_, &VaultSession::reloaded, edit_, followItem);
}

}  // namespace drovane
