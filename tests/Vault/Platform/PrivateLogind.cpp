/*
 * Runs a private dbus-daemon and a python3-dbusmock logind on it, and drives the mock through its
 * org.freedesktop.DBus.Mock interface. PrivateBus reads the daemon's address from its standard
 * output and opens a Qt connection under a unique name. PrivateLogind holds a PrivateBus and
 * points the mock at that address through both bus variables. It then waits for the logind name,
 * adds session c1 and replaces two manager methods. Since bus_ is declared before mock_, the bus
 * starts first and stops last.
 */
#include "PrivateLogind.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>
#include <stdexcept>

namespace drovane::test {

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Asks politely first, waits 5 s, then kills and waits again, so the destructors do not hang on a
// stuck child.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // --print-address=1 writes the address to standard output; --nofork keeps the daemon as this
    // QProcess's own child.
    daemon_.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) throw std::runtime_error("dbus-daemon did not start");
    // Waits until a whole line is available, or until a 10 s wait for more output fails.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        stop(daemon_);
        throw std::runtime_error("dbus-daemon gave no address");
    }
    // A fresh name per object, so several buses in one process, such as the suite's and a test's
    // own, never share a Qt connection.
    connectionName_ = QStringLiteral("test-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDBusConnection::connectToBus(address_, connectionName_);
}

PrivateBus::~PrivateBus() {
    QDBusConnection::disconnectFromBus(connectionName_);
    stop(daemon_);
}

QDBusConnection PrivateBus::connection() const { return QDBusConnection(connectionName_); }

PrivateLogind::PrivateLogind() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both the system and session bus addresses point at the private daemon, so the mock registers
    // there and never on the machine's buses.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus_.address());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    mock_.setProcessEnvironment(environment);
    mock_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock_.setStandardOutputFile(QProcess::nullDevice());
    // Debian's interpreter, which has the python3-dbusmock package.
    mock_.start(QStringLiteral("/usr/bin/python3"), {"-m", "dbusmock", "--template", "logind"});
    if (!mock_.waitForStarted(10000)) throw std::runtime_error("python3-dbusmock did not start");

    QDBusConnection bus = connection();
    // Polls every 50 ms for at most 600 tries, about 30 s, and gives up early if the mock process
    // has exited.
    for (int tries = 0; !bus.interface()->isServiceRegistered(logind).value(); ++tries) {
        if (tries == 600 || mock_.state() == QProcess::NotRunning)
            throw std::runtime_error("the logind mock did not appear on the bus");
        QThread::msleep(50);
    }
    // The session is created with this process's uid, and the final true argument is passed to the
    // mock's AddSession.
    call(managerPath, mockInterface, QStringLiteral("AddSession"),
         {QString::fromLatin1(sessionID), QStringLiteral("seat0"), quint32(::getuid()), QStringLiteral("user"), true});
    // As logind does, GetSession fails for a session that does not exist (the template answers any name).
    call(managerPath, mockInterface, QStringLiteral("AddMethod"),
         {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"), QStringLiteral("s"),
          QStringLiteral("o"),
          QStringLiteral("ret = '/org/freedesktop/login1/session/' + args[0]\n"
                         "if ret not in objects: raise dbus.exceptions.DBusException('no session', "
                         "name='org.freedesktop.login1.NoSuchSession')")});
    // logind's lookup of the caller's own session, answered for this process only.
    call(managerPath, mockInterface, QStringLiteral("AddMethod"),
         {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
          QStringLiteral("o"),
          QStringLiteral("if args[0] != %1: raise dbus.exceptions.DBusException('no session', "
                         "name='org.freedesktop.login1.NoSessionForPID')\n"
                         "ret = '%2'")
              .arg(::getpid())
              .arg(sessionPath())});
}

PrivateLogind::~PrivateLogind() { stop(mock_); }

QString PrivateLogind::sessionPath() const {
    return QStringLiteral("/org/freedesktop/login1/session/") + QString::fromLatin1(sessionID);
}

void PrivateLogind::prepareForSleep(bool starting) {
    // The mock's EmitSignal takes the signal's arguments as a list of variants, so the boolean is
    // wrapped as a QDBusVariant inside a list.
    call(managerPath, mockInterface, QStringLiteral("EmitSignal"),
         {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
          QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(starting))})});
}

void PrivateLogind::lockSession() {
    call(sessionPath(), QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), {});
}

void PrivateLogind::setSessionProperty(const QString& name, const QVariant& value) {
    // The value is wrapped in QDBusVariant so that Set receives it as a D-Bus variant, as its
    // signature requires.
    call(sessionPath(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.freedesktop.login1.Session"), name, QVariant::fromValue(QDBusVariant(value))});
}

void PrivateLogind::call(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
    QDBusMessage request = QDBusMessage::createMethodCall(logind, path, interface, method);
    request.setArguments(arguments);
    // Blocks for up to 10 s without running the event loop, so the signals this call causes are
    // handled only when the test waits afterwards.
    QDBusMessage reply = connection().call(request, QDBus::Block, 10000);
    // An error or a timeout throws, with the method name in the message, so a setup step that goes
    // wrong fails loudly.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw std::runtime_error(("logind mock: " + method + ": " + reply.errorMessage()).toStdString());
}

}  // namespace drovane::test
