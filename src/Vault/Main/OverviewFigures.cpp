/*
 * Computes the Overview page's texts and counts from item lists. Small count and plural helpers
 * feed subtitle() and the three summary cards, typeCardHelp() words a kind's tool tip, and
 * weekly() buckets update times into sixteen counts. rotateCard() leaves the choice of stale items
 * to StaleItems::summary and asks it for the two oldest.
 */
#include "Main/OverviewFigures.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "Main/StaleItems.h"

namespace drovane::OverviewFigures {

namespace {

// The cast picks QString::number's unsigned 64-bit overload for size_t.
QString count(size_t n) { return QString::number(qulonglong(n)); }
QString favoritesText(size_t n) {
    return count(n) + (n == 1 ? QStringLiteral(" favorite") : QStringLiteral(" favorites"));
}

}  // namespace

QString itemsWord(size_t n) { return n == 1 ? QStringLiteral("item") : QStringLiteral("items"); }

size_t favoriteCount(const std::vector<ItemOverview>& items) {
    return size_t(std::ranges::count_if(items, &ItemOverview::favorite));
}

size_t countOf(const std::vector<ItemOverview>& items, ItemType type) {
    return size_t(std::ranges::count(items, type, &ItemOverview::type));
}

QString subtitle(const std::vector<ItemOverview>& items, size_t unreadableFiles) {
    // Unreadable files add to the total but never to favourites, because they are not in items.
    // Three items with one favourite plus two unreadable files give "5 items · 1 favorite".
    const size_t total = items.size() + unreadableFiles;
    return count(total) + ' ' + itemsWord(total) + QStringLiteral(" \u00B7 ") + favoritesText(favoriteCount(items));
}

SummaryTexts itemsCard(const std::vector<ItemOverview>& items, size_t unreadableFiles) {
    return {count(items.size() + unreadableFiles), favoritesText(favoriteCount(items)), std::nullopt,
            SidebarSelection::all()};
}

SummaryTexts rotateCard(const std::vector<ItemOverview>& items, Timestamp now) {
    const StaleItems::Summary stale = StaleItems::summary(items, now, 2);
    SummaryTexts texts{count(stale.total), QStringLiteral("older than %1 days").arg(StaleItems::ageDays),
                       QStringLiteral("Everything is fresh"), std::nullopt};
    // With nothing stale, the footer reads "Everything is fresh" and there is no target, so the
    // card is not a button.
    if (stale.total == 0) return texts;
    QStringList oldest;
    // The oldest list holds pointers into items, which stay valid for this call.
    for (const ItemOverview* item : stale.oldest) oldest << QString::fromStdString(item->title);
    texts.footer = oldest.join(QStringLiteral(", "));
    texts.target = SidebarSelection::stale();
    return texts;
}

SummaryTexts securityCard(bool touchIDEnabled, int64_t autoLockMinutes, size_t unreadableCount) {
    return {touchIDEnabled ? QStringLiteral("Touch ID") : QStringLiteral("Password"),
            QStringLiteral("Locks after %1 min").arg(qlonglong(autoLockMinutes)),
            unreadableCount == 0 ? QStringLiteral("All items readable") : count(unreadableCount) + " unreadable",
            std::nullopt};
}

QString typeCardHelp(ItemType type) {
    return QStringLiteral("Show ") + QString::fromStdString(type.displayName()) + QStringLiteral(" items");
}

std::vector<int> weekly(const std::vector<ItemOverview>& items, Timestamp now, std::optional<ItemType> type) {
    std::vector<int> counts(weeks, 0);
    for (const ItemOverview& item : items) {
        if (type && item.type != *type) continue;
        // Example: an update 10 days ago gives 864,000 / 604,800 ≈ 1.43, which truncates to 1 and
        // lands at index 14. An update 3 days ahead gives −0.43, which truncates to −0 and passes
        // the age >= 0 test, so it lands at index 15. Exactly 16 weeks gives 16, which is dropped.
        const double age = std::trunc((now - item.updatedAt) / weekSeconds);
        if (age >= 0 && age < weeks) ++counts[size_t(weeks - 1 - int(age))];
    }
    return counts;
}

}  // namespace drovane::OverviewFigures
