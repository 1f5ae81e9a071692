#include "Sync/UnappliedItemsText.h"

#include <QStringList>
#include <set>

namespace drovane {

namespace {

QString quoted(const std::string& title) { return QStringLiteral("\u201C") + QString::fromStdString(title) + "\u201D"; }

// "A", "A and B", "A, B and C" (with `conjunction` " and ").
QString joined(const QStringList& parts, const QString& conjunction) {
    return parts.size() < 2 ? parts.join("") : parts.mid(0, parts.size() - 1).join(", ") + conjunction + parts.last();
}

// What was wrong with the remote copies, of one item or of several.
QString whatWasWrong(const std::set<UnappliedItem::Reason>& reasons, bool one) {
    QStringList parts;
    if (reasons.contains(UnappliedItem::Reason::damaged)) parts << QStringLiteral("damaged");
    if (reasons.contains(UnappliedItem::Reason::missing)) parts << QStringLiteral("missing");
    if (reasons.contains(UnappliedItem::Reason::older))
        parts << QStringLiteral("older than the remote vault says (put back from a backup)");
    return (one ? QStringLiteral("its copy on the remote is ") : QStringLiteral("their copies on the remote are ")) +
           joined(parts, " or ");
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
        which = QString::number(items.size()) + " items were not synced (" + joined(parts, " and ") + "): ";
    }
    return which + whatWasWrong(reasons, one) + ". The rest of the vault synced. " +
           (one ? QStringLiteral("A computer that holds a good copy of it puts that copy back at its next sync.")
                : QStringLiteral("A computer that holds good copies of them puts those back at its next sync."));
}

QString describePublishedOlder(const std::vector<PublishedOlderCopy>& items) {
    if (items.empty()) return {};
    if (items.size() == 1)
        return quoted(items.front().title) +
               " on the remote was damaged, missing or put back, so this computer put its own copy there. The remote "
               "vault lists a newer copy: a computer that holds it puts it back at its next sync.";
    QStringList named;
    for (const PublishedOlderCopy& item : items) named << quoted(item.title);
    return QString::number(items.size()) + " items (" + joined(named, " and ") +
           ") on the remote were damaged, missing or put back, so this computer put its own copies there. The remote "
           "vault lists newer copies: a computer that holds them puts them back at its next sync.";
}

}  // namespace drovane
