/*
 * Builds the sync card's tone, title, caption and footer from the coordinator's status. make adds
 * a notice about older copies sent while sync is on. forStatus picks the texts for each kind.
 * footerText names the remote until a report exists, then shows the pulled and pushed counts.
 */
#include "Main/SyncCardTexts.h"

#include "Sync/UnappliedItemsText.h"

namespace drovane {

QString SyncCardTexts::footerText(const std::optional<SyncReport>& lastReport, const RemoteConfig& config) {
    if (!lastReport) return QString::fromStdString(config.displayName());
    // For example, 3 pulled and 1 pushed give "↓ 3   ↑ 1"; with 2 conflicts, "   merged 2" is
    // added.
    QString text = QStringLiteral("\u2193 %1   \u2191 %2").arg(lastReport->pulled).arg(lastReport->pushed);
    if (lastReport->conflicts >= 1) text += QStringLiteral("   merged %1").arg(lastReport->conflicts);
    return text;
}

SyncCardTexts SyncCardTexts::make(const SyncCoordinator::Status& status, const std::optional<Timestamp>& lastSyncAt,
                                  const std::optional<SyncReport>& lastReport, const RemoteConfig& config,
                                  const std::function<QString(Timestamp)>& relative,
                                  const std::vector<PublishedOlderCopy>& olderCopiesSent) {
    SyncCardTexts texts = forStatus(status, lastSyncAt, lastReport, config, relative);
    // With sync off, no notice is set even when older copies were sent.
    if (status.kind != SyncCoordinator::Status::Kind::off && !olderCopiesSent.empty())
        texts.notice = describePublishedOlder(olderCopiesSent);
    return texts;
}

SyncCardTexts SyncCardTexts::forStatus(const SyncCoordinator::Status& status,
                                       const std::optional<Timestamp>& lastSyncAt,
                                       const std::optional<SyncReport>& lastReport, const RemoteConfig& config,
                                       const std::function<QString(Timestamp)>& relative) {
    using Kind = SyncCoordinator::Status::Kind;
    const QString remote = QString::fromStdString(config.displayName());
    const QString footer = footerText(lastReport, config);
    switch (status.kind) {
        case Kind::off:
            // Off has no footer; the caption points to the Sync settings page.
            return {Tone::secondary, QStringLiteral("Off"), QStringLiteral("Settings \u2192 Sync"), std::nullopt};
        case Kind::idle:
            // Idle with no sync yet shows the remote's name where the time would go.
            if (!lastSyncAt) return {Tone::active, QStringLiteral("Ready"), remote, footer};
            return {Tone::active, QStringLiteral("Synced"), relative(*lastSyncAt), footer};
        case Kind::syncing:
            // Syncing shows the time since the last sync when there was one, else the remote's
            // name.
            return {Tone::active, QStringLiteral("Syncing"), lastSyncAt ? relative(*lastSyncAt) : remote, footer};
        case Kind::waiting:
            return {Tone::active, QStringLiteral("Waiting"), waitingCaption, footer};
        case Kind::error:
            return {Tone::failed, QStringLiteral("Error"), status.text, footer, 0};
    }
    // Reached only for a kind outside the enumerators; every text is left at its default.
    return {};
}

}  // namespace drovane
