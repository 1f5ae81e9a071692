#pragma once
// What the item editor holds while the user edits one item, and the pure rules over it: how it opens for a new or
// an existing item, when Save is offered, how a save builds the item's overview and details, and the sheet's
// height. Nothing here reaches the session, the sync coordinator or the vault; the sheet does that on Save.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Bytes.h"
#include "Crypto/TOTP.h"
#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Sync/SyncCoordinator.h"

namespace drovane {

struct ItemEditorForm {
    using SyncChoice = SyncCoordinator::ItemSyncChoice;

    ItemType type = ItemType::login;
    std::optional<ItemOverview> existing;  // absent for a new item
    std::string title;
    std::string username;  // empty means none
    std::string urls;      // comma separated, as typed
    std::string tags;      // comma separated, as typed
    bool favorite = false;
    std::vector<std::string> bundleIDs;  // in linking order
    ItemFields fields;                   // a touched row may hold an empty value
    std::set<std::string> revealed;
    std::optional<UUID> categoryID;
    SyncChoice syncChoice = SyncChoice::followCategory;
    // The stored details of the existing item could not be read: the fields are not the stored ones, so a save
    // would overwrite secrets the user never saw. Such a form is never saved.
    bool detailsUnreadable = false;
    // The item file the existing item's values were read from (VaultStore::ItemCopy::base): its save names it, so
    // that a change the item met while the sheet was open is merged with the edit rather than overwritten.
    std::optional<Bytes> base;

    // A new item of `type`, in the category selected in the sidebar (if any).
    static ItemEditorForm forNewItem(ItemType type, std::optional<UUID> selectedCategory);
    // An existing item with its stored details (nullopt: they could not be read), its current sync choice and the
    // item file both were read from.
    static ItemEditorForm forExisting(const ItemOverview& item, const std::optional<ItemDetails>& details,
                                      SyncChoice syncChoice, std::optional<Bytes> base = std::nullopt);

    // Save is offered while the title holds more than spaces and tabs, and never when the details were unreadable.
    bool canSave() const;

    struct Result {
        ItemOverview overview;
        ItemDetails details;
    };
    // The overview and details a save hands over. An existing item keeps its id and dates; a new one gets a fresh
    // id and both dates from `now` (read once for each, rounded to whole milliseconds). Empty field values are
    // left out; nothing else is trimmed but the title and the list pieces.
    Result build(Timestamp (*now)() = &drovane::now) const;

    // After a QR import: the label's issuer becomes the title when the title is blank, its account the user name
    // when the user name is empty.
    void applyImportedLabel(const std::optional<TOTP::Label>& label);

    // Split at commas, each piece trimmed of spaces and tabs, empty pieces dropped, order kept.
    static std::vector<std::string> listFromCommaText(std::string_view text);
    // `text` without leading and trailing spaces and tabs (line breaks stay).
    static std::string trimmedSpacesAndTabs(std::string_view text);
    // The text an item's list is edited as: its entries joined with ", ".
    static std::string commaText(const std::vector<std::string>& list);

    // The sheet's height: 850 for a login, else 560, plus 36 with the Sync row, capped at the visible main window's
    // height less 56, or at 624 when no main window is visible.
    static double editorHeight(ItemType type, bool syncRowShown, std::optional<double> mainWindowHeight);
};

}  // namespace drovane
