/*
 * Filters and names the item list's contents. belongs tests one item against a sidebar selection.
 * visibleRows applies it across a vector, handing stale to StaleItems and cutting recent.
 * visibleItems feeds visibleRows either the items or the search ranking and copies the result. The
 * title and empty-state texts are built on selectionName.
 */
#include "Main/ItemListRules.h"

#include <algorithm>

#include "Main/StaleItems.h"
#include "Model/CanonicalText.h"

namespace drovane::ItemListRules {

bool belongs(const ItemOverview& item, const SidebarSelection& filter, Timestamp now) {
    switch (filter.kind()) {
        case SidebarSelection::Kind::home:
        case SidebarSelection::Kind::all:
        case SidebarSelection::Kind::recent:
            return true;
        case SidebarSelection::Kind::favorites:
            return item.favorite;
        case SidebarSelection::Kind::type:
            return item.type == filter.itemType();
        case SidebarSelection::Kind::tag:
            return std::any_of(item.tags.begin(), item.tags.end(),
                               [&](const std::string& tag) { return CanonicalText::equal(tag, filter.tagName()); });
        case SidebarSelection::Kind::category:
            // An item filed under no category never matches a category selection.
            return item.categoryID && *item.categoryID == filter.categoryID();
        case SidebarSelection::Kind::stale:
            return StaleItems::isStale(item, now);
    }
    // Reached only for a value outside the listed kinds; such a selection holds nothing.
    return false;
}

std::vector<const ItemOverview*> visibleRows(const std::vector<ItemOverview>& candidates,
                                             const SidebarSelection& filter, Timestamp now) {
    // Stale bypasses belongs entirely and takes StaleItems::of's own order and count.
    if (filter.kind() == SidebarSelection::Kind::stale) return StaleItems::of(candidates, now);
    std::vector<const ItemOverview*> rows;
    rows.reserve(candidates.size());
    // One pass over the candidates that keeps their order.
    for (const ItemOverview& item : candidates)
        if (belongs(item, filter, now)) rows.push_back(&item);
    if (filter.kind() == SidebarSelection::Kind::recent) {
        // The stable sort, newest first, leaves items with equal update times in candidate order.
        // For example, 25 matching items are sorted and cut to the 20 newest.
        std::ranges::stable_sort(rows, std::ranges::greater{}, &ItemOverview::updatedAt);
        if (rows.size() > recentLimit) rows.resize(recentLimit);
    }
    return rows;
}

std::vector<ItemOverview> visibleItems(const std::vector<ItemOverview>& items, const SearchIndex& index,
                                       const SidebarSelection& filter, std::string_view query, Timestamp now) {
    std::vector<ItemOverview> ranked;
    // The ranking is cut to searchLimit before the filter runs. A search in a category can
    // therefore show fewer items than match there when other items take up the top 500.
    if (!query.empty()) ranked = index.query(query, std::nullopt, searchLimit);
    std::vector<ItemOverview> visible;
    // The pointers point into items or ranked, both alive through the loop, and each overview is
    // copied out before ranked goes away.
    for (const ItemOverview* row : visibleRows(query.empty() ? items : ranked, filter, now)) visible.push_back(*row);
    return visible;
}

bool searchesPart(const SidebarSelection& filter) {
    // Every other kind, recent and stale included, counts as part of the vault.
    return filter.kind() != SidebarSelection::Kind::home && filter.kind() != SidebarSelection::Kind::all;
}

bool listsEveryItem(const SidebarSelection& filter) { return !searchesPart(filter); }

QString title(const SidebarSelection& filter, std::string_view query, const std::vector<CategoryInfo>& categories) {
    if (query.empty()) return selectionName(filter, categories);
    if (!searchesPart(filter)) return QStringLiteral("Results");
    // A tag reads as its bare name after "in".
    const QString scope = filter.kind() == SidebarSelection::Kind::tag ? QString::fromStdString(filter.tagName())
                                                                       : selectionName(filter, categories);
    return QStringLiteral("Results in ") + scope;
}

QString selectionName(const SidebarSelection& filter, const std::vector<CategoryInfo>& categories) {
    switch (filter.kind()) {
        // Home and all share one name, so the Overview's list also reads "All items".
        case SidebarSelection::Kind::home:
        case SidebarSelection::Kind::all:
            return QStringLiteral("All items");
        case SidebarSelection::Kind::favorites:
            return QStringLiteral("Favorites");
        case SidebarSelection::Kind::recent:
            return QStringLiteral("Recent");
        case SidebarSelection::Kind::stale:
            return QString::fromLatin1(StaleItems::title);
        case SidebarSelection::Kind::type:
            // The kind's display name is converted from a std::string.
            return QString::fromStdString(filter.itemType().displayName());
        case SidebarSelection::Kind::tag:
            return QStringLiteral("#") + QString::fromStdString(filter.tagName());
        case SidebarSelection::Kind::category: {
            auto found = std::find_if(categories.begin(), categories.end(),
                                      [&](const CategoryInfo& category) { return category.id == filter.categoryID(); });
            return found != categories.end() ? found->name : QStringLiteral("Category");
        }
    }
    return {};
}

// Only the query decides: a query of blanks is not empty, so it gives noMatches.
EmptyKind emptyKind(std::string_view query) { return query.empty() ? EmptyKind::noItems : EmptyKind::noMatches; }

QString emptyTitle(EmptyKind kind, const SidebarSelection& filter, bool vaultHasItems,
                   const std::vector<CategoryInfo>& categories) {
    if (kind == EmptyKind::noMatches) return QStringLiteral("No matches");
    const QString nothingAtAll = QStringLiteral("No items yet");
    // An empty vault reads "No items yet" whatever the selection, before the switch is reached.
    if (!vaultHasItems) return nothingAtAll;
    switch (filter.kind()) {
        case SidebarSelection::Kind::home:
        case SidebarSelection::Kind::all:
            return nothingAtAll;
        case SidebarSelection::Kind::favorites:
            return QStringLiteral("No favorites yet");
        case SidebarSelection::Kind::recent:
            return QStringLiteral("No recent items");
        case SidebarSelection::Kind::stale:
            return QStringLiteral("Nothing to rotate soon");
        case SidebarSelection::Kind::type:
            return QStringLiteral("No ") + QString::fromStdString(filter.itemType().displayName()) +
                   QStringLiteral(" items yet");
        case SidebarSelection::Kind::tag:
            // Unlike the search title, the tag keeps its "#" here, because selectionName adds it.
            return QStringLiteral("No items tagged ") + selectionName(filter, categories);
        case SidebarSelection::Kind::category:
            return QStringLiteral("No items in ") + selectionName(filter, categories) + QStringLiteral(" yet");
    }
    return nothingAtAll;
}

}  // namespace drovane::ItemListRules
