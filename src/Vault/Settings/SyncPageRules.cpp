/*
 * Computes the Sync page's height from a per-backend table and builds the status line from the
 * synchroniser's status, using the last sync time and report only in the idle case.
 */
#include "Settings/SyncPageRules.h"

namespace drovane::SyncPageRules {

int pageHeight(RemoteDraft::Backend editing, bool methodStored, int categoryCount, bool hasItemOverrides) {
    static constexpr int base[] = {250, 330, 470, 450, 440, 520};  // in the order of RemoteDraft::allBackends
    // The index is the enum's declared value, so the table must follow the order of Backend:
    // github (2) gives 470, and with a method stored, 4 categories and overrides
    // 470+120+128+36=754.
    int height = base[static_cast<size_t>(editing)];
    if (methodStored) height += 120 + 32 * categoryCount + (hasItemOverrides ? 36 : 0);
    return height;
}

namespace {

QString reportSuffix(const SyncReport& report) {
    // Pulled 3 and pushed 1 give " · ↓3 ↑1".
    QString suffix = QStringLiteral(" \u00b7 \u2193%1 \u2191%2").arg(report.pulled).arg(report.pushed);
    // No conflicts leaves the merged part out; 2 adds " · 2 merged".
    if (report.conflicts >= 1) suffix += QStringLiteral(" \u00b7 %1 merged").arg(report.conflicts);
    return suffix;
}

}  // namespace

StatusLine statusLine(const SyncCoordinator::Status& status, const std::optional<Timestamp>& lastSyncAt,
                      const std::optional<SyncReport>& lastReport, const std::function<QString(Timestamp)>& relative) {
    using Kind = SyncCoordinator::Status::Kind;
    switch (status.kind) {
        case Kind::off:
            return {StatusLine::Look::off, QStringLiteral("Sync is off.")};
        case Kind::idle:
            // Idle with no sync time yet means the method was saved but has never synced.
            if (!lastSyncAt)
                return {StatusLine::Look::saved, QStringLiteral("Saved. Syncs after the next change or unlock.")};
            return {StatusLine::Look::synced, QStringLiteral("Synced ") + relative(*lastSyncAt) +
                                                  (lastReport ? reportSuffix(*lastReport) : QString())};
        case Kind::syncing:
            return {StatusLine::Look::syncing, QStringLiteral("Syncing\u2026")};
        case Kind::waiting:
            return {StatusLine::Look::waiting, status.text};
        case Kind::error:
            return {StatusLine::Look::error, status.text};
    }
    // Reached only for a kind outside the enum.
    return {StatusLine::Look::off, QString()};
}

QString overridesText(size_t count) {
    // A count of 1 takes no "s"; 0 and 2 take it.
    return QStringLiteral("%1 item%2 with their own setting").arg(count).arg(count == 1 ? "" : "s");
}

}  // namespace drovane::SyncPageRules
