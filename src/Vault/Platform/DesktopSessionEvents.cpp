/*
 * Presents the logind source and the X display-sleep source as one SessionEvents. Each member's
 * lockRequested is forwarded unchanged, with its own reason, and their unavailability reasons are
 * joined.
 */
#include "Platform/DesktopSessionEvents.h"

#include <QStringList>

namespace drovane {

DesktopSessionEvents::DesktopSessionEvents(QDBusConnection bus, const QString& sessionID, QObject* parent)
    : SessionEvents(parent), login_(std::move(bus), sessionID) {
    for (SessionEvents* source : {static_cast<SessionEvents*>(&login_), static_cast<SessionEvents*>(&displays_)})
        connect(source, &SessionEvents::lockRequested, this, &SessionEvents::lockRequested);
}

QString DesktopSessionEvents::unavailableReason() const {
    QStringList reasons;
    for (const QString& reason : {login_.unavailableReason(), displays_.unavailableReason()})
        if (!reason.isEmpty()) reasons << reason;
    // Joined with a space: when only the display source is unavailable, the result is that one
    // sentence alone.
    return reasons.join(' ');
}

}  // namespace drovane
