#pragma once
// What the Overview's Sync card says for the synchroniser's published state: its colour (as a role the page maps
// to a colour), value, caption, footer and the notice of older copies the last sync sent. Pure functions; the relative
// time of the last sync is formatted by the caller (the user's locale, named presentation, full unit words), so these
// rules stay free of the desktop.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "Model/Timestamp.h"
#include "Sync/RemoteConfig.h"
#include "Sync/SyncCoordinator.h"
#include "Sync/SyncReport.h"

namespace drovane {

struct SyncCardTexts {
    // secondary: the secondary text colour; active: the sync purple, sRGB (0.58, 0.38, 0.9); failed: red.
    enum class Tone { secondary, active, failed };

    Tone tone = Tone::secondary;
    QString value;
    QString caption;
    std::optional<QString> footer;
    // The most lines the caption shows (0: as many as it needs). A failure shows whole, at any width: it says what
    // went wrong and what to do, and a cut one would leave the person with the first half.
    int captionLines = 2;
    // What the last sync did that the person should know though nothing failed (describePublishedOlder), shown whole
    // under the caption until the next sync goes through; none while sync is off.
    std::optional<QString> notice = std::nullopt;
    bool operator==(const SyncCardTexts&) const = default;

    // The caption while the sync waits for another writer: short enough to show whole on the narrowest card (the
    // whole text, with the folder, is Settings › Sync's).
    static inline const QString waitingCaption = QStringLiteral("Another computer or program is writing");

    // `relative` turns a date into its text as seen from now ("yesterday", "5 minutes ago"); `olderCopiesSent` is the
    // synchroniser's (SyncCoordinator::olderCopiesSent).
    static SyncCardTexts make(const SyncCoordinator::Status& status, const std::optional<Timestamp>& lastSyncAt,
                              const std::optional<SyncReport>& lastReport, const RemoteConfig& config,
                              const std::function<QString(Timestamp)>& relative,
                              const std::vector<PublishedOlderCopy>& olderCopiesSent = {});

    // The footer of every status but off: the remote's display name until a sync of this run has finished, then
    // "↓ <pulled>   ↑ <pushed>" and, with at least one conflict, "   merged <conflicts>".
    static QString footerText(const std::optional<SyncReport>& lastReport, const RemoteConfig& config);

  private:
    // All but the notice.
    static SyncCardTexts forStatus(const SyncCoordinator::Status& status, const std::optional<Timestamp>& lastSyncAt,
                                   const std::optional<SyncReport>& lastReport, const RemoteConfig& config,
                                   const std::function<QString(Timestamp)>& relative);
};

}  // namespace drovane
