/*
 * Builds the row context menu's entries from an item's overview and runs a chosen entry through
 * one of four handlers. The secret copy, the one-time-code copy and the favourite save go through
 * the session, each under an ActionFailures name held while the call runs. The username copy reads
 * the overview alone and goes straight to the clipboard. entries and copySecretTitle are static
 * and need no instance.
 */
#include "Main/ItemQuickActions.h"

#include "Main/ActionFailures.h"
#include "Session/AppSettings.h"
#include "Session/Clipboard.h"
#include "Session/FieldLabel.h"
#include "Session/VaultSession.h"
#include "Store/VaultStore.h"

namespace drovane {

// The label is the kind's primary secret field name, passed through FieldLabel::of and then
// FieldLabel::inSentence so that it reads naturally after "Copy ".
QString ItemQuickActions::copySecretTitle(ItemType type) {
    return QStringLiteral("Copy ") +
           FieldLabel::inSentence(FieldLabel::of(QString::fromStdString(type.primarySecretField())));
}

std::vector<ItemQuickActions::Entry> ItemQuickActions::entries(const ItemOverview& item) {
    // The secret copy always comes first for every kind, and the divider and the favourite toggle
    // always close the list, so every item gets at least three entries.
    std::vector<Entry> entries{{Action::copySecret, copySecretTitle(item.type)}};
    // Only presence is tested here, so an empty user name still adds the entry.
    if (item.username) entries.push_back({Action::copyUsername, QStringLiteral("Copy username")});
    if (item.type == ItemType::login)
        entries.push_back({Action::copyOneTimeCode, QStringLiteral("Copy one-time code")});
    entries.push_back({Action::divider, {}});
    entries.push_back({Action::toggleFavorite,
                       item.favorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites")});
    return entries;
}

ItemQuickActions::ItemQuickActions(VaultSession& session, Clipboard& clipboard, AppSettings& settings)
    : session_(session), clipboard_(clipboard), settings_(settings) {}

void ItemQuickActions::perform(Action action, const ItemOverview& item) {
    // Each enumerator has a case and there is no default, so a value outside the enum returns
    // without doing anything.
    switch (action) {
        case Action::copySecret:
            return copySecret(item);
        case Action::copyUsername:
            return copyUsername(item);
        case Action::copyOneTimeCode:
            return copyOneTimeCode(item);
        case Action::divider:
            return;
        case Action::toggleFavorite:
            return toggleFavorite(item);
    }
}

void ItemQuickActions::copySecret(const ItemOverview& item) {
    // naming lives until the function returns, so a failure reported during copyField carries this
    // action and the item's title.
    const auto naming =
        ActionFailures::of(session_).begin(QStringLiteral("copy the secret of"), QString::fromStdString(item.title));
    session_.copyField(item.type.primarySecretField(), item.id());
}

void ItemQuickActions::copyUsername(const ItemOverview& item) {
    if (!item.username) return;
    clipboard_.copyConcealed(QString::fromStdString(*item.username), double(settings_.clipboardSeconds()));
}

void ItemQuickActions::copyOneTimeCode(const ItemOverview& item) {
    const auto naming = ActionFailures::of(session_).begin(QStringLiteral("copy the one-time code of"),
                                                           QString::fromStdString(item.title));
    // The field name is the literal "totp", not one taken from the item's kind.
    session_.copyField("totp", item.id());
}

void ItemQuickActions::toggleFavorite(const ItemOverview& item) {
    // Holding the store as a shared_ptr keeps it alive through both the read and the save, even if
    // the session lets go of it meanwhile.
    const std::shared_ptr<VaultStore> store = session_.store();
    if (!store) return;
    auto naming = ActionFailures::of(session_).begin(QStringLiteral("save"), QString::fromStdString(item.title));
    // The item as its file holds it, whatever the list showed when the menu opened: only the flag the person chose
    // changes, and the save names the copy it was made on, so a change a sync brings before it is written stays.
    std::optional<VaultStore::ItemCopy> copy;
    try {
        copy = store->readForEdit(item.id());
    } catch (const std::exception& error) {
        // A read failure becomes the session's details failure for this id, and no save is
        // attempted.
        session_.setLastError(session_.detailsFailure(item.id(), error));
        return;
    }
    // The new flag inverts what the row showed, not what the file holds, so the result is what the
    // person chose.
    copy->overview.favorite = !item.favorite;
    // naming moves into the save's completion so that it lasts until the write comes back; the
    // copy's base tells the save which read the edit was made on.
    session_.save(copy->overview, copy->details, std::move(copy->base), ActionFailures::holding(std::move(naming)));
}

}  // namespace drovane
