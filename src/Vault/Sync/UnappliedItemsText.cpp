#include "Sync/UnappliedItemsText.h"

#include <QStringList>
#include <set>

namespace drovane {

namespace {

QString quoted(const std::string& title) { return QStringLiteral("\u201C") + QString::fromStdString(title) + "\u201D"; }

// What was wrong with the remote copies, of one item or of several.
QString whatWasWrong(const std::set<UnappliedItem::Reason>& reasons, bool one) {
    QStringList parts;
    if (reasons.contains(UnappliedItem::Reason::damaged)) parts << QStringLiteral("damaged");
    if (reasons.contains(UnappliedItem::Reason::missing)) parts << QStringLiteral("missing");
    if (reasons.contains(UnappliedItem::Reason::older))
        parts << QStringLiteral("older than the remote vault says (put back from a backup)");
    QString listed =
        parts.size() < 2 ? parts.join("") : parts.mid(0, parts.size() - 1).join(", ") + " or " + parts.last();
    return (one ? QStringLiteral("its copy on the remote is ") : QStringLiteral("their copies on the remote are ")) +
           listed;
}

}  // namespace

QString describeUnapplied(const std::vector<UnappliedItem>& items) {
    if (items.empty()) return {};
    QStringList named;
    int unknown = 0;
    std::set<UnappliedItem::Reason> reasons;
    for (const UnappliedItem& item : items) {
        reasons.insert(item.reason);
        if (item.title.empty())
            ++unknown;
        else
            named << quoted(item.title);
    }
    const bool one = items.size() == 1;
    QString which;
    if (one) {
        which = named.isEmpty() ? QStringLiteral("An item this computer does not hold yet was not synced: ")
                                : named.first() + " was not synced: ";
    } else {
        QStringList parts = named;
        if (unknown == 1) parts << QStringLiteral("one this computer does not hold yet");
        if (unknown > 1) parts << QString::number(unknown) + " this computer does not hold yet";
        const QString list =
            parts.size() < 2 ? parts.join("") : parts.mid(0, parts.size() - 1).join(", ") + " and " + parts.last();
        which = QString::number(items.size()) + " items were not synced (" + list + "): ";
    }
    return which + whatWasWrong(reasons, one) + ". The rest of the vault synced. " +
           (one ? QStringLiteral("A computer that holds a good copy of it puts that copy back at its next sync.")
                : QStringLiteral("A computer that holds good copies of them puts those back at its next sync."));
}

}  // namespace drovane
