#pragma once
// What the item list shows for a menu selection and a search text: the visible items, the header's title and the
// empty state. Pure functions of their arguments; any thread.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Main/SidebarSelection.h"
#include "Model/ItemOverview.h"
#include "Model/Timestamp.h"
#include "Search/SearchIndex.h"
#include "Session/CategoryInfo.h"

namespace drovane::ItemListRules {

// A search shows at most this many results, "Recent" at most recentLimit items.
inline constexpr int64_t searchLimit = 500;
inline constexpr size_t recentLimit = 20;

// The candidates are `items` in their order while `query` is empty (a text of blanks is not empty), else the
// index's ranking of `query` (no application bonus, at most searchLimit). They are then kept in order when they
// belong to `filter` (home and all keep every one; a tag matches tags equal to it, case-sensitive, canonically
// equivalent texts counting as equal; a category matches items filed under it). "Recent" instead re-sorts the
// candidates by update time, newest first (stable), and keeps the first recentLimit. "Rotate soon" (`stale`) shows
// exactly the stale candidates at `now`, oldest first, uncut, as the Overview counts them.
std::vector<ItemOverview> visibleItems(const std::vector<ItemOverview>& items, const SearchIndex& index,
                                       const SidebarSelection& filter, std::string_view query,
                                       Timestamp now = drovane::now());
// visibleItems without a search text, as pointers into `items`: what the list shows at every change of a large vault
// without copying it.
std::vector<const ItemOverview*> visibleRows(const std::vector<ItemOverview>& items, const SidebarSelection& filter,
                                             Timestamp now = drovane::now());
// Whether `item` belongs to `filter` at `now`; "Recent" holds every item (its cut is visibleItems' business).
bool belongs(const ItemOverview& item, const SidebarSelection& filter, Timestamp now = drovane::now());

// Whether the list under `filter` shows only part of the vault (every selection but home and all): a search there
// finds only that part's items.
bool searchesPart(const SidebarSelection& filter);
// Whether the list under `filter` holds every item of the vault (home and all): without a search text it lists the
// items whose file cannot be read too, first, so that every item the Overview counts can be found.
bool listsEveryItem(const SidebarSelection& filter);
// The selection's name: "All items" (home, all), "Favorites", "Recent", "Rotate soon", the kind's display name, "#"
// and the tag, the category's name from `categories` ("Category" when it is not among them).
QString selectionName(const SidebarSelection& filter, const std::vector<CategoryInfo>& categories);
// The selection's name while `query` is empty; otherwise where the search looked: "Results" in the whole vault,
// "Results in " and the part's name elsewhere (a tag without its "#": "Results in work").
QString title(const SidebarSelection& filter, std::string_view query, const std::vector<CategoryInfo>& categories);

// What stands over an empty list: nothing in the vault or selection, or nothing matching the search.
enum class EmptyKind { noItems, noMatches };
EmptyKind emptyKind(std::string_view query);
// "No matches" over a search that found nothing. Otherwise what is empty: "No items yet" for an empty vault (and for
// All items and the Overview), else the selection's own words: "No favorites yet", "No recent items", "Nothing to
// rotate soon", "No Login items yet" (the kind's display name), "No items tagged #work", "No items in <category> yet".
QString emptyTitle(EmptyKind kind, const SidebarSelection& filter, bool vaultHasItems,
                   const std::vector<CategoryInfo>& categories);
// The action a search that found nothing in part of the vault offers: the same search in all items.
inline constexpr const char* searchAllItemsTitle = "Search all items";

}  // namespace drovane::ItemListRules
