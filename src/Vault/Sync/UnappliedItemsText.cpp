/*
 * Builds the English sentences a person reads about items a sync did not apply (describeUnapplied)
 * and about items whose damaged, missing or older remote copy this computer replaced with its own
 * (describePublishedOlder, and describePublishedOlderBriefly for the heads-up). Each returns an
 * empty string for no items. Titles are set in curly quotes, and lists are joined with commas
 * before a final conjunction by joined(). The brief form shortens a single title with briefTitle
 * and leaves out the titles of several items.
 */
#include "Sync/UnappliedItemsText.h"

#include <QStringList>
#include <set>

namespace drovane {

namespace {

QString quoted(const std::string& title) { return QStringLiteral("\u201C") + QString::fromStdString(title) + "\u201D"; }

// "A", "A and B", "A, B and C" (with `conjunction` " and ").
QString joined(const QStringList& parts, const QString& conjunction) {
    // ["A", "B", "C"] with " and " gives "A, B and C"; one part gives "A"; no parts give "".
    return parts.size() < 2 ? parts.join("") : parts.mid(0, parts.size() - 1).join(", ") + conjunction + parts.last();
}

// What was wrong with the remote copies, of one item or of several.
QString whatWasWrong(const std::set<UnappliedItem::Reason>& reasons, bool one) {
    QStringList parts;
    // The set drops duplicate reasons, and the order is always damaged, missing, older, whatever
    // the order of the items: reasons {older, damaged} give "damaged or older than the remote
    // vault says (put back from a backup)".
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
        // An item without a title is counted rather than named, so it is never shown as empty
        // quotes.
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
        // With three items, one titled Bank and two untitled, this gives "3 items were not synced
        // (“Bank” and 2 this computer does not hold yet): ".
        if (unknown == 1) parts << QStringLiteral("one this computer does not hold yet");
        if (unknown > 1) parts << QString::number(unknown) + " this computer does not hold yet";
        which = QString::number(items.size()) + " items were not synced (" + joined(parts, " and ") + "): ";
    }
    // The reasons are gathered across all items, so several items are described together, not each
    // with its own reason.
    return which + whatWasWrong(reasons, one) + ". The rest of the vault synced. " +
           (one ? QStringLiteral("A computer that holds a good copy of it puts that copy back at its next sync.")
                : QStringLiteral("A computer that holds good copies of them puts those back at its next sync."));
}

namespace {

// What the remote held in an item's place, after "was" or "were".
QString replacedText(PublishedOlderCopy::Replaced replaced, bool one) {
    switch (replaced) {
        case PublishedOlderCopy::Replaced::damaged:
            return QStringLiteral("damaged");
        case PublishedOlderCopy::Replaced::missing:
            return QStringLiteral("missing");
        case PublishedOlderCopy::Replaced::olderCopy:
            return one ? QStringLiteral("an older copy put back from a backup")
                       : QStringLiteral("older copies put back from a backup");
        case PublishedOlderCopy::Replaced::unknown:
            return QStringLiteral("damaged, missing or put back");
    }
    // Reached only for a value outside the four enumerators handled above.
    return {};
}

// A title of at most briefTitleLength characters, cut at its end (never inside a character written as two).
std::string briefTitle(const std::string& title) {
    const QString whole = QString::fromStdString(title);
    // Lengths count UTF-16 code units. A longer title keeps briefTitleLength − 1 units and ends in
    // an ellipsis, so the result stays within the limit. When the unit at the cut is a low
    // surrogate, one more unit is dropped so that no lone high surrogate is left. Trailing spaces
    // before the ellipsis are trimmed.
    if (whole.size() <= briefTitleLength) return title;
    qsizetype keep = briefTitleLength - 1;
    if (whole.at(keep).isLowSurrogate()) --keep;
    return (whole.left(keep).trimmed() + QChar(0x2026)).toStdString();
}

// The first sentence: which items were what on the remote, with their titles (`named`) or counted.
QString whatWasSent(const std::vector<PublishedOlderCopy>& items, bool named) {
    if (items.size() == 1) {
        const PublishedOlderCopy& item = items.front();
        return quoted(named ? item.title : briefTitle(item.title)) + " on the remote was " +
               replacedText(item.replaced, true) + ", so this computer put its own copy there.";
    }
    QStringList parts;
    // Groups follow this fixed order: two damaged items A and B plus one missing C, named, give "3
    // items on the remote were damaged (“A” and “B”) or missing (“C”), so this computer put its
    // own copies there."; unnamed, the brackets are left out.
    for (auto replaced : {PublishedOlderCopy::Replaced::damaged, PublishedOlderCopy::Replaced::missing,
                          PublishedOlderCopy::Replaced::olderCopy, PublishedOlderCopy::Replaced::unknown}) {
        QStringList titles;
        for (const PublishedOlderCopy& item : items)
            if (item.replaced == replaced) titles << quoted(item.title);
        if (titles.isEmpty()) continue;
        parts << replacedText(replaced, titles.size() == 1) + (named ? " (" + joined(titles, " and ") + ")" : "");
    }
    return QString::number(items.size()) + " items on the remote were " + joined(parts, " or ") +
           ", so this computer put its own copies there.";
}

}  // namespace

QString describePublishedOlder(const std::vector<PublishedOlderCopy>& items) {
    if (items.empty()) return {};
    // The full form adds where the newer copy comes from; the brief form stops after the first
    // sentence.
    return whatWasSent(items, true) +
           (items.size() == 1 ? QStringLiteral(" The remote vault lists a newer copy: a computer that holds it puts "
                                               "it back at its next sync.")
                              : QStringLiteral(" The remote vault lists newer copies: a computer that holds them puts "
                                               "them back at its next sync."));
}

QString describePublishedOlderBriefly(const std::vector<PublishedOlderCopy>& items) {
    if (items.empty()) return {};
    return whatWasSent(items, false);
}

}  // namespace drovane
