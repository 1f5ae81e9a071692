#include "Session/ItemExport.h"

#include <algorithm>
#include <unordered_set>

#include "AppIdentity.h"
#include "Model/VaultExport.h"

namespace drovane::ItemExport {

QString suggestedFileName(const QString& workspaceName, Timestamp now) {
    QString workspace = workspaceName;
    workspace.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString date = QString::fromStdString(VaultExport::iso8601(now).substr(0, 10));  // "YYYY-MM-DD" of UTC
    return QString::fromUtf8(AppIdentity::name.data(), qsizetype(AppIdentity::name.size())) + ' ' + workspace + ' ' +
           date + ".json";
}

QString warningMessage(size_t itemCount) {
    return (itemCount == 1 ? QStringLiteral("Export %1 item without encryption?")
                           : QStringLiteral("Export %1 items without encryption?"))
        .arg(itemCount);
}

Plan plan(const std::vector<ItemOverview>& items, const std::vector<UUID>& corruptIDs) {
    const std::unordered_set<UUID> damaged(corruptIDs.begin(), corruptIDs.end());
    const auto opens = [&damaged](const ItemOverview& item) { return !damaged.contains(item.id()); };
    return {.writable = size_t(std::ranges::count_if(items, opens)), .damaged = damaged.size()};
}

QString warningDetail(const QString& workspaceName, size_t damaged) {
    QString detail =
        QStringLiteral(
            "The file holds every password, key and note of \u201c%1\u201d in plain text. Anyone who opens it can "
            "read them. Keep it somewhere safe and delete it once you have imported it.")
            .arg(workspaceName);
    if (damaged == 1) detail += QStringLiteral(" 1 damaged item cannot be read and will not be in the file.");
    if (damaged > 1)
        detail += QStringLiteral(" %1 damaged items cannot be read and will not be in the file.").arg(damaged);
    return detail;
}

QString exportedTitle(size_t written) {
    return (written == 1 ? QStringLiteral("Exported %1 item") : QStringLiteral("Exported %1 items")).arg(written);
}

QString unreadableDetail(size_t unreadable) {
    return (unreadable == 1 ? QStringLiteral("%1 damaged item could not be read and is not in the file.")
                            : QStringLiteral("%1 damaged items could not be read and are not in the file."))
        .arg(unreadable);
}

}  // namespace drovane::ItemExport
