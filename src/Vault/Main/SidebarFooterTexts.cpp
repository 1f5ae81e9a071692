/*
 * Each function switches over its state's kind and returns from every enumerator. The lines after
 * each switch are reached only when a value lies outside the declared kinds.
 */
#include "Main/SidebarFooterTexts.h"

namespace drovane::SidebarFooterTexts {

using Kind = SyncCoordinator::Status::Kind;

QString syncText(const SyncCoordinator::Status& status, bool touchIDEnabled, const std::optional<Timestamp>& lastSyncAt,
                 const RelativePhrase& relative) {
    switch (status.kind) {
        case Kind::off:
            return touchIDEnabled ? QStringLiteral("Touch ID on \u00B7 no sync") : QStringLiteral("No sync");
        case Kind::idle:
            // For example, a relative phrase of "5 minutes ago" gives "Synced 5 minutes ago".
            return lastSyncAt ? QStringLiteral("Synced ") + relative(*lastSyncAt) : QStringLiteral("Sync ready");
        case Kind::syncing:
            return QStringLiteral("Syncing\u2026");
        case Kind::waiting:
            return QStringLiteral("Sync waiting");
        case Kind::error:
            return QStringLiteral("Sync error");
    }
    // An unknown kind gets an empty text.
    return {};
}

SyncDot syncDot(const SyncCoordinator::Status& status) {
    switch (status.kind) {
        case Kind::off:
            return SyncDot::fadedGray;
        case Kind::idle:
            return SyncDot::green;
        case Kind::syncing:
        case Kind::waiting:
            return SyncDot::blue;
        case Kind::error:
            return SyncDot::red;
    }
    // An unknown kind is drawn like sync off.
    return SyncDot::fadedGray;
}

QString syncHelp(const SyncCoordinator::Status& status, const QString& workspaceName, const QString& syncText) {
    // While sync waits or has failed, the hint shows the coordinator's own explanation instead of
    // the short line.
    if (status.kind == Kind::error || status.kind == Kind::waiting) return status.text;
    return workspaceName + QStringLiteral(": ") + syncText;
}

QString updateText(const UpdateState& state, bool updatesSetUp) {
    switch (state.kind()) {
        case UpdateState::Kind::available:
        case UpdateState::Kind::downloading:
        case UpdateState::Kind::ready:
            // Relies on the state holding an offer in each of these three kinds.
            return QString::fromStdString(state.offer()->version.description()) + QStringLiteral(" available");
        case UpdateState::Kind::failed:
            return QStringLiteral("Failed: ") + state.message();
        case UpdateState::Kind::checking:
            return QStringLiteral("Checking\u2026");
        case UpdateState::Kind::idle:
        case UpdateState::Kind::installing:
            // These fall through to the final line, so an idle state in a build with an update key
            // reads "Up to date".
            break;
    }
    return updatesSetUp ? QStringLiteral("Up to date") : QStringLiteral("Off");
}

}  // namespace drovane::SidebarFooterTexts
