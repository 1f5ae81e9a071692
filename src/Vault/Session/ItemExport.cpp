/*
 * Builds the names, counts and texts of the plain-text export: the suggested file name, the plan
 * of which items can be written and which cannot, and the warning and result messages. plan splits
 * the items by the corrupt ids. Its unreadable list feeds warningDetail before the export and
 * unreadableDetail after it. Both go through leftOut, which groups the problems into one sentence.
 * Singular wording is used only for a count of 1, so 0 reads as plural.
 */
#include "Session/ItemExport.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "AppIdentity.h"
#include "Main/UnreadableItemText.h"
#include "Model/VaultExport.h"

namespace drovane::ItemExport {

namespace {

// How many items, and why: "1 item <one>: its file is missing.", "3 items <several>: their files are damaged.",
// "3 items <several>: 2 whose file is damaged and 1 whose file is missing." Empty for none.
QString leftOut(const std::vector<ItemFileProblem>& unreadable, const QString& one, const QString& several) {
    if (unreadable.empty()) return {};
    if (unreadable.size() == 1)
        return QStringLiteral("1 item ") + one + QStringLiteral(": its ") +
               UnreadableItemText::whatIsWrong(unreadable.front()) + QStringLiteral(".");
    // Alike in words is alike to the person; the groups go in the order of the kinds.
    std::map<std::tuple<int, int, QString>, std::pair<ItemFileProblem, size_t>> groups;
    for (const ItemFileProblem& problem : unreadable) {
        // Keyed by kind, whether it is the remote copy, and the wording, so the map lists groups
        // in kind order and problems that read alike share a group; each group keeps its last
        // problem for its wording.
        auto& group = groups[{int(problem.kind), int(problem.remoteCopy), UnreadableItemText::whatIsWrong(problem)}];
        group.first = problem;
        ++group.second;
    }
    const QString count =
        QString::number(unreadable.size()) + QStringLiteral(" items ") + several + QStringLiteral(": ");
    // With one group the plural wording fits every item, as in "3 items ...: their files are
    // damaged."
    if (groups.size() == 1)
        return count + QStringLiteral("their ") + UnreadableItemText::whatIsWrong(unreadable.front(), true) +
               QStringLiteral(".");
    QStringList parts;
    for (const auto& [key, group] : groups)
        parts << QString::number(group.second) + QStringLiteral(" whose ") +
                     UnreadableItemText::whatIsWrong(group.first);
    // Joins all groups but the last with commas and the last with "and": three groups read "2
    // whose ..., 1 whose ... and 1 whose ...".
    return count + parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last() +
           QStringLiteral(".");
}

}  // namespace

QString suggestedFileName(const QString& workspaceName, Timestamp now) {
    QString workspace = workspaceName;
    // A slash would split the name into folders, so "Team/Ops" becomes "Team-Ops".
    workspace.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString date = QString::fromStdString(VaultExport::iso8601(now).substr(0, 10));  // "YYYY-MM-DD" of UTC
    return QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size())) + ' ' + workspace + ' ' +
           date + ".json";
}

QString warningMessage(size_t itemCount) {
    // Only 1 takes the singular; 0 reads "Export 0 items without encryption?".
    return (itemCount == 1 ? QStringLiteral("Export %1 item without encryption?")
                           : QStringLiteral("Export %1 items without encryption?"))
        .arg(itemCount);
}

Plan plan(const std::vector<ItemOverview>& items, const std::vector<UUID>& corruptIDs,
          const std::vector<UnreadableItem>& unreadableFiles) {
    // An item whose id is listed as corrupt is not counted as writable.
    const std::unordered_set<UUID> unopenable(corruptIDs.begin(), corruptIDs.end());
    const auto opens = [&unopenable](const ItemOverview& item) { return !unopenable.contains(item.id()); };
    std::unordered_map<UUID, ItemFileProblem> problems;
    // A file listed twice keeps its later problem.
    for (const UnreadableItem& file : unreadableFiles) problems[file.id] = file.problem;
    Plan plan{.writable = size_t(std::ranges::count_if(items, opens)), .unreadable = {}};
    std::unordered_set<UUID> counted;
    for (const UUID& id : corruptIDs) {
        // A corrupt id listed more than once is counted once, at its first position.
        if (!counted.insert(id).second) continue;
        auto problem = problems.find(id);
        // A corrupt id that has no file problem listed gets a default-constructed ItemFileProblem.
        plan.unreadable.push_back(problem != problems.end() ? problem->second : ItemFileProblem{});
    }
    return plan;
}

QString warningDetail(const QString& workspaceName, const std::vector<ItemFileProblem>& unreadable) {
    QString detail =
        QStringLiteral(
            "The file holds every password, key and note of \u201c%1\u201d in plain text. Anyone who opens it can "
            "read them. Keep it somewhere safe and delete it once you have imported it.")
            .arg(workspaceName);
    // The left-out sentence follows after a space only when some items cannot be read.
    if (!unreadable.empty())
        detail +=
            QStringLiteral(" ") + leftOut(unreadable, QStringLiteral("cannot be read and will not be in the file"),
                                          QStringLiteral("cannot be read and will not be in the file"));
    return detail;
}

QString exportedTitle(size_t written) {
    return (written == 1 ? QStringLiteral("Exported %1 item") : QStringLiteral("Exported %1 items")).arg(written);
}

QString unreadableDetail(const std::vector<ItemFileProblem>& unreadable) {
    return leftOut(unreadable, QStringLiteral("could not be read and is not in the file"),
                   QStringLiteral("could not be read and are not in the file"));
}

}  // namespace drovane::ItemExport
