/*
 * Derives a row's subtitle and age text from the overview and the update time alone.
 */
#include "Main/ItemRowText.h"

#include <QStringList>
#include <algorithm>

#include "Main/RelativeTime.h"

namespace drovane::ItemRowText {

QString subtitle(const ItemOverview& item) {
    QStringList parts;
    if (item.username && !item.username->empty()) parts << QString::fromStdString(*item.username);
    const std::vector<std::string> hosts = item.hosts();
    if (!hosts.empty()) parts << QString::fromStdString(hosts.front());
    // The separator is a middle dot with a space on each side; join adds no separator when there
    // is only one part.
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Example: with updatedAt = now + 30 the result is now - 1, so the age reads as one second ago;
// any earlier time passes through unchanged.
Timestamp displayDate(Timestamp updatedAt, Timestamp now) { return std::min(updatedAt, now - 1); }

QString age(Timestamp updatedAt, Timestamp now, const std::string& locale, const std::string& timeZone) {
    return RelativeTime::text(displayDate(updatedAt, now), now, RelativeTime::Style::numericNarrow, locale, timeZone);
}

}  // namespace drovane::ItemRowText
