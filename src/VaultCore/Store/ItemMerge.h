#pragma once
// How two copies of one item come together when both changed: the sync's merge of two copies changed side by side,
// and the rebase of an edit onto a copy that changed while it was open (a sync took another computer's change, or
// another save came first). Pure functions over decoded copies; the vault store reads, writes and seals them.
//
// Nothing either side wrote is lost: where both changed one field, the later copy's value is current and the other's
// goes in front of the history, and the item is tagged "conflict".

#include <string_view>
#include <vector>

#include "Model/ItemDetails.h"
#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"

namespace drovane::ItemMerge {

// One copy of an item. A tombstone has no fields, but keeps the history an earlier merge gave it.
struct Side {
    ItemOverview overview;
    ItemDetails details;
    bool deleted = false;
};

// The merge of two copies changed side by side; `winner` is the later edit (the caller chooses it). The result has
// the winner's overview, fields and deletion mark, with:
// - the loser's addresses, linked applications and tags the winner lacks behind the winner's own, and the tag
//   "conflict" once;
// - a history of the loser's values that differ from the winner's current ones and are not empty (its detail fields
//   in ascending key order, then its title and its user name under the keys "title" and "username"), dated at the
//   loser's time and marked unseen, then the entries of both histories, newest first, each field and value once
//   and none the winner holds as current, up to ItemDetails::historyCap in all but for unseen values: those stay
//   however many they are, until a save shows them (SecretRevision::unseen);
// - `updatedAt` = `stamp`.
Side mergeCopies(const Side& winner, const Side& loser, Timestamp stamp);

// Whether two copies hold the same values: both deleted or neither, the same detail fields (a missing field and the
// empty text are one), title, user name, kind, category, favourite mark, addresses, linked applications and tags, texts
// compared by canonical equivalence. Their histories and times may differ.
bool holdSameValues(const Side& a, const Side& b);

// Two copies holding the same values (holdSameValues) meeting with no common copy known, as a copy and its own bytes
// rewritten beside it (its record of what it has seen lost to a damaged byte) do: neither overrules anything, so
// nothing is tagged. The winner's overview and fields with the history of both, as mergeFromBase keeps it; `updatedAt`
// = `stamp`.
Side mergeAgreeing(const Side& winner, const Side& loser, Timestamp stamp);

// Two deletions of one item meeting: nothing was changed side by side, so the winner's tombstone stays as it was, with
// no tag added, keeping the history of both (each field and value once, newest first, up to the cap but for unseen
// values); `updatedAt` = `stamp`.
Side mergeDeletions(const Side& winner, const Side& loser, Timestamp stamp);

// The sync's merge of two copies changed side by side since `base`, the last copy both computers held; `winner` is
// the later edit. Field by field against `base` as rebase() does: a field only one side changed takes that side's
// value and the lists keep what either added and lose what either removed. Only fields both changed to different
// values meet as in mergeCopies (the winner's value current, the loser's in the history, the tag "conflict"). The
// history holds the entries of both histories, newest first, each field and value once and none that is current, up
// to the cap but for unseen values, as in mergeCopies. `updatedAt` = `stamp`. None of the three may be a tombstone.
struct Merged {
    Side side;
    bool conflicting = false;  // some field both changed to different values
};
Merged mergeFromBase(const Side& base, const Side& winner, const Side& loser, Timestamp stamp);

// An edit made on `base`, to be saved over `current`, which changed since. Field by field against `base`: a field only
// one of the two changed takes that one's value; a field both changed to one value takes it. The address, linked
// application and tag lists keep what either added and lose what either removed. Fields both changed to different
// values are left to a merge: `edit` holds the edit's values there, `current` current's; both sides agree everywhere
// else. `edit` has the edit's `updatedAt`, `current` current's; both keep current's `createdAt` and current's history
// (a save continues it). None of the three may be a tombstone.
struct Rebased {
    Side edit;
    Side current;
    bool conflicting = false;  // some field both changed to different values
};
Rebased rebase(const Side& base, const Side& edit, const Side& current);

// Whether `details` hold `value` for `field`, as the field's current value or as an earlier one.
bool holdsValue(const ItemDetails& details, std::string_view field, std::string_view value);

}  // namespace drovane::ItemMerge
