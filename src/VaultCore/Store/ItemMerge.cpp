#include "Store/ItemMerge.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Model/CanonicalText.h"

namespace drovane::ItemMerge {

namespace {

// The history keys of the overview's texts: a merge keeps the losing title and user name there.
const std::string titleKey = "title";
const std::string usernameKey = "username";

// Where `history` records `field` = `value`; its end when it does not.
template <class History>
auto findInHistory(History& history, std::string_view field, std::string_view value) {
    return std::find_if(history.begin(), history.end(), [&](const SecretRevision& r) {
        return CanonicalText::equal(r.field, field) && CanonicalText::equal(r.value, value);
    });
}

// Whether `history` records `field` = `value`.
bool inHistory(const std::vector<SecretRevision>& history, std::string_view field, std::string_view value) {
    return findInHistory(history, field, value) != history.end();
}

// Whether `side` holds `value` as the current value of `field`: a detail field, or its title or user name.
bool isCurrent(const Side& side, std::string_view field, std::string_view value) {
    auto current = side.details.fields.find(field);
    if (current != side.details.fields.end() && CanonicalText::equal(current->second, value)) return true;
    if (CanonicalText::equal(field, titleKey)) return CanonicalText::equal(side.overview.title, value);
    if (CanonicalText::equal(field, usernameKey))
        return side.overview.username && CanonicalText::equal(*side.overview.username, value);
    return false;
}

// The history of a merged item: the merge's new revisions, then the entries of either side's history, newest first,
// each field and value once and none that is the winner's current value of its field (the loser may have replaced
// the value that wins by its later time), up to the history's cap. The new revisions are unseen: no save has shown
// them. Unseen values stay whatever the cap, until a save shows them (a value is seen once either side shows it); the
// others were each a history's on one side already, and age out as a save ages them out, so that values a save let
// go do not come back from another computer's older copy.
std::vector<SecretRevision> mergedHistory(std::vector<SecretRevision> revisions, const Side& winner,
                                          const Side& loser) {
    std::vector<SecretRevision> earlier = winner.details.history;
    earlier.insert(earlier.end(), loser.details.history.begin(), loser.details.history.end());
    // Of a value both sides replaced, the later replacement stays; equal times keep the winner's entry.
    std::stable_sort(earlier.begin(), earlier.end(),
                     [](const SecretRevision& a, const SecretRevision& b) { return a.changedAt > b.changedAt; });
    std::vector<SecretRevision> candidates;
    auto found = [&](const SecretRevision& revision) {
        return findInHistory(candidates, revision.field, revision.value);
    };
    for (SecretRevision& revision : revisions) {
        revision.unseen = true;
        if (found(revision) == candidates.end()) candidates.push_back(std::move(revision));
    }
    for (SecretRevision& revision : earlier) {
        if (isCurrent(winner, revision.field, revision.value)) continue;
        if (auto kept = found(revision); kept != candidates.end())
            kept->unseen = kept->unseen && revision.unseen;
        else
            candidates.push_back(std::move(revision));
    }
    std::vector<SecretRevision> history;
    for (SecretRevision& revision : candidates)
        if (revision.unseen || history.size() < ItemDetails::historyCap) history.push_back(std::move(revision));
    return history;
}

bool contains(const std::vector<std::string>& list, std::string_view entry) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return CanonicalText::equal(e, entry); });
}

bool sameList(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return CanonicalText::equal(x, y); });
}

// `list` followed by the entries of `more` it lacks, in their order.
std::vector<std::string> joined(std::vector<std::string> list, const std::vector<std::string>& more) {
    for (const std::string& entry : more)
        if (!contains(list, entry)) list.push_back(entry);
    return list;
}

// A list both changed since `base`: `current`'s entries but those the edit removed, then those the edit added.
std::vector<std::string> rebasedList(const std::vector<std::string>& base, const std::vector<std::string>& edit,
                                     const std::vector<std::string>& current) {
    if (sameList(edit, base)) return current;
    if (sameList(current, base) || sameList(edit, current)) return edit;
    std::vector<std::string> list;
    for (const std::string& entry : current)
        if (!contains(base, entry) || contains(edit, entry)) list.push_back(entry);
    for (const std::string& entry : edit)
        if (!contains(base, entry) && !contains(list, entry)) list.push_back(entry);
    return list;
}

// A user name's text; none and the empty text are one.
std::string_view usernameText(const ItemOverview& overview) {
    return overview.username ? std::string_view(*overview.username) : std::string_view();
}

// A detail value; a missing field and the empty text are one (the editor leaves emptied fields out).
std::string_view fieldText(const ItemDetails& details, const std::string& key) {
    auto found = details.fields.find(key);
    return found == details.fields.end() ? std::string_view() : std::string_view(found->second);
}

// Puts `from`'s value of `key` (or its absence) into `into`.
void takeField(ItemDetails& into, const ItemDetails& from, const std::string& key) {
    auto found = from.fields.find(key);
    if (found == from.fields.end())
        into.fields.erase(key);
    else
        into.fields.insert_or_assign(key, found->second);
}

}  // namespace

Side mergeCopies(const Side& winner, const Side& loser, Timestamp stamp) {
    std::vector<SecretRevision> revisions;
    const Timestamp loserTime = millisecondPrecision(loser.overview.updatedAt);
    auto keep = [&](const std::string& field, const std::string& value) {
        if (value.empty() || isCurrent(winner, field, value) || inHistory(winner.details.history, field, value)) return;
        revisions.emplace_back(field, value, loserTime);
    };
    for (const auto& [field, value] : loser.details.fields) keep(field, value);  // ascending key order
    keep(titleKey, loser.overview.title);
    if (loser.overview.username) keep(usernameKey, *loser.overview.username);

    Side merged{winner.overview, ItemDetails(winner.details.fields, {}), winner.deleted};
    merged.details.history = mergedHistory(std::move(revisions), winner, loser);
    merged.overview.urls = joined(winner.overview.urls, loser.overview.urls);
    merged.overview.bundleIDs = joined(winner.overview.bundleIDs, loser.overview.bundleIDs);
    merged.overview.tags = joined(joined(winner.overview.tags, loser.overview.tags), {"conflict"});
    merged.overview.updatedAt = millisecondPrecision(stamp);
    return merged;
}

bool holdSameValues(const Side& a, const Side& b) {
    const ItemOverview &x = a.overview, &y = b.overview;
    if (a.deleted != b.deleted || x.type != y.type || x.categoryID != y.categoryID || x.favorite != y.favorite ||
        !CanonicalText::equal(x.title, y.title) || !CanonicalText::equal(usernameText(x), usernameText(y)) ||
        !sameList(x.urls, y.urls) || !sameList(x.bundleIDs, y.bundleIDs) || !sameList(x.tags, y.tags))
        return false;
    auto holdsFieldsOf = [](const ItemDetails& one, const ItemDetails& other) {
        return std::all_of(one.fields.begin(), one.fields.end(), [&](const auto& field) {
            return CanonicalText::equal(field.second, fieldText(other, field.first));
        });
    };
    return holdsFieldsOf(a.details, b.details) && holdsFieldsOf(b.details, a.details);
}

Side mergeAgreeing(const Side& winner, const Side& loser, Timestamp stamp) {
    Side merged{winner.overview, ItemDetails(winner.details.fields, {}), winner.deleted};
    merged.details.history = mergedHistory({}, winner, loser);
    merged.overview.updatedAt = millisecondPrecision(stamp);
    return merged;
}

Side mergeDeletions(const Side& winner, const Side& loser, Timestamp stamp) {
    Side merged{winner.overview, ItemDetails(), true};
    merged.details.history = mergedHistory({}, winner, loser);
    merged.overview.updatedAt = millisecondPrecision(stamp);
    return merged;
}

Rebased rebase(const Side& base, const Side& edit, const Side& current) {
    Rebased rebased{current, current, false};
    rebased.edit.overview.updatedAt = edit.overview.updatedAt;

    // A field the edit changed takes its value on both sides (both start as current), unless current changed it to
    // another value too: then only the edit side does, and the two go to a merge.
    auto resolve = [&](bool editChanged, bool currentChanged, bool agree, auto takeEdits) {
        if (!editChanged) return;
        takeEdits(rebased.edit);
        if (currentChanged && !agree)
            rebased.conflicting = true;
        else
            takeEdits(rebased.current);
    };
    const ItemOverview &was = base.overview, &made = edit.overview, &now = current.overview;
    resolve(!CanonicalText::equal(made.title, was.title), !CanonicalText::equal(now.title, was.title),
            CanonicalText::equal(made.title, now.title), [&](Side& side) { side.overview.title = made.title; });
    resolve(!CanonicalText::equal(usernameText(made), usernameText(was)),
            !CanonicalText::equal(usernameText(now), usernameText(was)),
            CanonicalText::equal(usernameText(made), usernameText(now)),
            [&](Side& side) { side.overview.username = made.username; });
    resolve(made.type != was.type, now.type != was.type, made.type == now.type,
            [&](Side& side) { side.overview.type = made.type; });
    resolve(made.categoryID != was.categoryID, now.categoryID != was.categoryID, made.categoryID == now.categoryID,
            [&](Side& side) { side.overview.categoryID = made.categoryID; });
    resolve(made.favorite != was.favorite, now.favorite != was.favorite, made.favorite == now.favorite,
            [&](Side& side) { side.overview.favorite = made.favorite; });
    for (Side* side : {&rebased.edit, &rebased.current}) {
        side->overview.urls = rebasedList(was.urls, made.urls, now.urls);
        side->overview.bundleIDs = rebasedList(was.bundleIDs, made.bundleIDs, now.bundleIDs);
        side->overview.tags = rebasedList(was.tags, made.tags, now.tags);
    }

    std::set<std::string, CanonicalText::Less> keys;
    for (const ItemDetails* details : {&base.details, &edit.details, &current.details})
        for (const auto& entry : details->fields) keys.insert(entry.first);
    for (const std::string& key : keys) {
        const std::string_view before = fieldText(base.details, key), edited = fieldText(edit.details, key),
                               there = fieldText(current.details, key);
        resolve(!CanonicalText::equal(edited, before), !CanonicalText::equal(there, before),
                CanonicalText::equal(edited, there), [&](Side& side) { takeField(side.details, edit.details, key); });
    }
    return rebased;
}

Merged mergeFromBase(const Side& base, const Side& winner, const Side& loser, Timestamp stamp) {
    Rebased rebased = rebase(base, winner, loser);
    // rebase() gives both sides the loser's history and creation time; each keeps its own here, so that what either
    // save replaced stays in the history.
    rebased.edit.details.history = winner.details.history;
    rebased.edit.overview.createdAt = winner.overview.createdAt;
    rebased.current.details.history = loser.details.history;
    if (rebased.conflicting) return Merged{mergeCopies(rebased.edit, rebased.current, stamp), true};
    Side merged = std::move(rebased.edit);
    merged.details.history = mergedHistory({}, merged, rebased.current);
    merged.overview.updatedAt = millisecondPrecision(stamp);
    return Merged{std::move(merged), false};
}

bool holdsValue(const ItemDetails& details, std::string_view field, std::string_view value) {
    auto current = details.fields.find(field);
    if (current != details.fields.end() && CanonicalText::equal(current->second, value)) return true;
    return inHistory(details.history, field, value);
}

}  // namespace drovane::ItemMerge
