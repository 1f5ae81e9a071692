/*
 * Holds the editor's working copy of an item and turns it into what a save stores. forNewItem or
 * forExisting fills the form, the sheet edits its fields, canSave decides whether Save is offered,
 * and build produces the overview and details. Lists go both ways through comma text: commaText
 * when the form opens, listFromCommaText when it is built. applyImportedLabel fills a blank title
 * and user name from a QR import's label.
 */
#include "Session/ItemEditorForm.h"

#include <algorithm>

namespace drovane {

namespace {
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
}  // namespace

ItemEditorForm ItemEditorForm::forNewItem(ItemType type, std::optional<UUID> selectedCategory) {
    ItemEditorForm form;
    form.type = type;
    form.categoryID = std::move(selectedCategory);
    return form;
}

ItemEditorForm ItemEditorForm::forExisting(const ItemOverview& item, const std::optional<ItemDetails>& details,
                                           SyncChoice syncChoice, std::optional<Bytes> base) {
    ItemEditorForm form;
    form.type = item.type;
    form.existing = item;
    form.title = item.title;
    // A missing user name opens as empty text, which build turns back into none.
    form.username = item.username.value_or(std::string());
    form.urls = commaText(item.urls);
    form.tags = commaText(item.tags);
    form.favorite = item.favorite;
    form.bundleIDs = item.bundleIDs;
    form.categoryID = item.categoryID;
    form.syncChoice = syncChoice;
    // When the details are unreadable the fields stay empty, and detailsUnreadable makes canSave
    // false.
    if (details)
        form.fields = details->fields;
    else
        form.detailsUnreadable = true;
    form.base = std::move(base);
    return form;
}

bool ItemEditorForm::canSave() const { return !detailsUnreadable && !trimmedSpacesAndTabs(title).empty(); }

ItemEditorForm::Result ItemEditorForm::build(Timestamp (*now)()) const {
    // For a new item now() is called twice, once for each date, both rounded to milliseconds; the
    // other values given here are overwritten just below.
    ItemOverview overview = existing ? *existing
                                     : ItemOverview(UUID::random(), type, {}, std::nullopt, {}, {}, {}, std::nullopt,
                                                    false, millisecondPrecision(now()), millisecondPrecision(now()));
    overview.type = type;
    overview.title = trimmedSpacesAndTabs(title);
    // Only an exactly empty user name is stored as none; one holding only spaces is kept as typed.
    overview.username = username.empty() ? std::nullopt : std::optional<std::string>(username);
    overview.urls = listFromCommaText(urls);
    overview.tags = listFromCommaText(tags);
    overview.favorite = favorite;
    overview.categoryID = categoryID;
    overview.bundleIDs = bundleIDs;

    ItemDetails details;
    // Rows the user touched and then emptied are left out of the details.
    for (const auto& [key, value] : fields)
        if (!value.empty()) details.fields.emplace(key, value);
    return {std::move(overview), std::move(details)};
}

void ItemEditorForm::applyImportedLabel(const std::optional<TOTP::Label>& label) {
    if (!label) return;
    // The title counts as blank when it holds only spaces and tabs, but the user name only when it
    // is exactly empty.
    if (label->issuer && trimmedSpacesAndTabs(title).empty()) title = *label->issuer;
    if (label->account && username.empty()) username = *label->account;
}

std::vector<std::string> ItemEditorForm::listFromCommaText(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The <= reads the piece after the last comma too: "a, ,b," gives the pieces "a", "", "b" and
    // "", so the result is ["a", "b"]; empty text gives an empty list.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string piece = trimmedSpacesAndTabs(text.substr(start, comma - start));
        if (!piece.empty()) pieces.push_back(std::move(piece));
        start = comma + 1;
    }
    return pieces;
}

std::string ItemEditorForm::trimmedSpacesAndTabs(std::string_view text) {
    auto first = std::find_if_not(text.begin(), text.end(), isSpaceOrTab);
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpaceOrTab).base();
    // For all-blank text first reaches the end and last the beginning, so first < last fails and
    // an empty string comes back.
    return first < last ? std::string(first, last) : std::string();
}

std::string ItemEditorForm::commaText(const std::vector<std::string>& list) {
    std::string text;
    for (size_t index = 0; index < list.size(); ++index) {
        if (index > 0) text += ", ";
        text += list[index];
    }
    return text;
}

double ItemEditorForm::editorHeight(ItemType type, bool syncRowShown, std::optional<double> mainWindowHeight) {
    double height = type == ItemType::login ? 850 : 560;
    if (syncRowShown) height += 36;
    // A login with the Sync row is 886 high; with a 700-high window it is capped at 644, and with
    // no window at 624.
    return std::min(height, mainWindowHeight ? *mainWindowHeight - 56 : 624.0);
}

}  // namespace drovane
