#pragma once
// The new-item and edit-item flows of the main window, without widgets: the form each sheet opens with and the
// save each sheet's result goes through.
//
// A save goes through the session (its writer, then the lists, a sync asked for 2 s later). It answers whether the
// item was written once the write came back (at once when the session writes on the calling thread): a failure's
// text is also the session's lastError, and the sheet that asked stays open with what the user typed, so nothing
// is lost. An item written whose reload then failed counts as saved (lastError still says what failed). Main
// thread only.

#include <QString>
#include <functional>
#include <optional>

#include "Bytes.h"
#include "Main/MainWindowState.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Session/ItemEditorForm.h"

namespace drovane {

class VaultSession;

namespace ItemSheetFlow {

// A new item of `type`, in the category the menu selects (none for any other selection).
ItemEditorForm newItemForm(ItemType type, const MainWindowState& state);

// The edit sheet's form for `item`: its overview and details as one read of its file shows them, with that file as
// the form's base (none when they cannot be read, the vault locked included: the sheet then shows the listed
// overview, says so and offers no save), and its sync choice from the synchroniser's selection.
ItemEditorForm editForm(const VaultSession& session, const ItemOverview& item);

// How a save ends: none when the item was written, else the failure's text.
using Answer = std::function<void(std::optional<QString> failure)>;

// Saves the new item and, when it was written, selects it, making the list show it (the search cleared, else All
// items selected) when it would not.
void saveNewItem(VaultSession& session, MainWindowState& state, const ItemOverview& overview,
                 const ItemDetails& details, Answer answer);
// Saves the edited item as an edit of `base`, the form's base (the selected item stays): when the item changed
// while the sheet was open, the edit is merged into the change (VaultStore::save with a base) and the saved item
// shows both. Without a base the item is written as given.
void saveEditedItem(VaultSession& session, const ItemOverview& overview, const ItemDetails& details,
                    const std::optional<Bytes>& base, Answer answer);

}  // namespace ItemSheetFlow
}  // namespace drovane
