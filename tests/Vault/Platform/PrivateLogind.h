#pragma once
// A D-Bus daemon of the test's own (dbus-daemon --session on a fresh address) and, on it, systemd-logind as
// python3-dbusmock's logind template plays it, with one login session "c1". Both processes are stopped when the
// object goes. Needs a Qt event loop; start once per test program where possible.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QVariant>
#include <memory>

namespace drovane::test {

// The bare daemon: no services on it.
class PrivateBus {
  public:
    // Throws std::runtime_error when the daemon does not start.
    PrivateBus();
    ~PrivateBus();

    const QString& address() const { return address_; }
    // Our connection to it.
    QDBusConnection connection() const;

  private:
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};

class PrivateLogind {
  public:
    static constexpr const char* sessionID = "c1";

    // Throws std::runtime_error when the daemon or the mock does not start.
    PrivateLogind();
    ~PrivateLogind();

    QDBusConnection connection() const { return bus_.connection(); }
    QString sessionPath() const;

    // What logind sends when the system is about to sleep (true) or has woken (false).
    void prepareForSleep(bool starting);
    // The session's Lock signal, as `loginctl lock-session` makes logind send it.
    void lockSession();
    // Sets a property of the session, which logind announces with PropertiesChanged.
    void setSessionProperty(const QString& name, const QVariant& value);

  private:
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments);

    PrivateBus bus_;
    QProcess mock_;
};

}  // namespace drovane::test
