/*
 * Subscribes to logind's signals in the constructor, in three stages, and each stage stops and
 * records a reason when it fails: the bus must be reachable; logind must be registered, with
 * PrepareForSleep subscribed; this session must be found, with its Lock and PropertiesChanged
 * signals subscribed. The slots turn those signals into lockRequested with the matching Reason.
 * Only the constructor's session lookup waits on the bus.
 */
#include "Platform/LoginSessionEvents.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace drovane {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// Bounds the blocking session lookup in findSession, so a stalled logind delays construction by at
// most three seconds.
constexpr int callTimeoutMilliseconds = 3000;

}  // namespace

LoginSessionEvents::LoginSessionEvents(QDBusConnection bus, const QString& sessionID, QObject* parent)
    : SessionEvents(parent), bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        reason_ = QStringLiteral(
            "Locking on sleep and screen lock needs the system's message bus, which is not "
            "reachable.");
        return;
    }
    // Each check short-circuits the next, so PrepareForSleep is subscribed only when logind's name
    // is registered on this bus.
    if (!bus_.interface() || !bus_.interface()->isServiceRegistered(service).value() ||
        !bus_.connect(service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)))) {
        reason_ = QStringLiteral("Locking on sleep and screen lock needs systemd-logind, which does not answer.");
        return;
    }
    sessionPath_ = findSession(sessionID);
    if (sessionPath_.isEmpty() ||
        !bus_.connect(service, sessionPath_, sessionInterface, QStringLiteral("Lock"), this, SLOT(sessionLock())) ||
        !bus_.connect(service, sessionPath_, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)))) {
        // Either subscription failing leaves sessionPath() empty, while the sleep subscription
        // made above stays connected.
        sessionPath_.clear();
        reason_ = QStringLiteral(
            "Locking on screen lock needs this login session, which systemd-logind does not "
            "know.");
    }
}

QString LoginSessionEvents::findSession(const QString& sessionID) {
    QDBusMessage request;
    // With no ID given, logind is asked for the session that holds this process's PID.
    if (sessionID.isEmpty()) {
        request = QDBusMessage::createMethodCall(service, managerPath, managerInterface, "GetSessionByPID");
        request << quint32(::getpid());
    } else {
        request = QDBusMessage::createMethodCall(service, managerPath, managerInterface, "GetSession");
        request << sessionID;
    }
    QDBusMessage reply = bus_.call(request, QDBus::Block, callTimeoutMilliseconds);
    // An error reply, or one without arguments, yields an empty path, which the constructor treats
    // as a session not found.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusObjectPath>().path();
}

void LoginSessionEvents::prepareForSleep(bool starting) {
    // logind also sends PrepareForSleep(false) after waking; that asks for nothing.
    if (starting) emit lockRequested(Reason::sleep);
}

void LoginSessionEvents::sessionLock() { emit lockRequested(Reason::screenLocked); }

void LoginSessionEvents::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList&) {
    if (interface != sessionInterface) return;
    // One PropertiesChanged may carry both properties. For example, LockedHint true together with
    // Active false emits two lock requests: screenLocked, then sessionInactive.
    if (auto locked = changed.find(QStringLiteral("LockedHint")); locked != changed.end() && locked->toBool())
        emit lockRequested(Reason::screenLocked);
    if (auto active = changed.find(QStringLiteral("Active")); active != changed.end() && !active->toBool())
        emit lockRequested(Reason::sessionInactive);
}

}  // namespace drovane
