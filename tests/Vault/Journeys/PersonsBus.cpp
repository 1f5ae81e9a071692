#include "PersonsBus.h"

#include <QFile>
#include <stdexcept>

#include "Support/OrdinaryUser.h"

namespace drovane::test {

namespace fs = std::filesystem;

namespace {

// A session bus's rules: only its own user connects.
constexpr const char* configuration =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Bound of the first start of the accessibility bus on a busy machine; it ends as soon as the bus answers.
constexpr int startMilliseconds = 120000;

// Runs `command` as the person, in `environment`; its standard output, empty when it failed.
QString asThePerson(QStringList command, const QProcessEnvironment& environment, int milliseconds = 60000) {
    QStringList launcher;
    for (const std::string& word : OrdinaryUser::launcher()) launcher << QString::fromStdString(word);
    command = launcher + command;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(command.front(), command.mid(1));
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

PersonsBus::PersonsBus(const fs::path& folder, const QProcessEnvironment& environment) {
    fs::create_directories(folder);
    const QString config = QString::fromStdString(folder / "bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(configuration).arg(QString::fromStdString(folder)).toUtf8()) < 0)
        throw std::runtime_error("cannot write the bus configuration");
    file.close();
    // The reader runs as the person, who may not reach the build folder.
    reader_ = QString::fromStdString(folder / "accessible-texts");
    fs::copy_file(DROVANE_ACCESSIBLE_TEXTS, reader_.toStdString(), fs::copy_options::overwrite_existing);
    OrdinaryUser::give(folder, folder);

    QStringList command;
    for (const std::string& word : OrdinaryUser::launcher()) command << QString::fromStdString(word);
    command += QStringList{"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"};
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(command.front(), command.mid(1));
    if (!daemon_.waitForStarted(10000)) throw std::runtime_error("dbus-daemon did not start");
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) throw std::runtime_error("dbus-daemon gave no address");

    // As a desktop session does when it begins: the launcher starts the accessibility bus and says where it is. A
    // bus lets in its own user only, so the person asks.
    QProcessEnvironment session = environment;
    session.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    const QString reply = asThePerson(
        {"dbus-send", "--session", "--print-reply=literal", "--reply-timeout=" + QString::number(startMilliseconds),
         "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
        session, startMilliseconds + 10000);
    accessibilityAddress_ = reply.trimmed();
    if (accessibilityAddress_.isEmpty()) throw std::runtime_error("the accessibility bus did not start");
    environment_ = session;
}

PersonsBus::~PersonsBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

QStringList PersonsBus::showingTexts(qint64 processID) const {
    // libatspi reads in a program of its own, away from this process's event loop, as the person (the
    // accessibility bus, too, lets in its own user only).
    QProcessEnvironment environment = environment_;
    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), accessibilityAddress_);
    return asThePerson({reader_, QString::number(processID)}, environment).split('\n', Qt::SkipEmptyParts);
}

QString PersonsBus::focusedText(qint64 processID) const {
    QProcessEnvironment environment = environment_;
    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), accessibilityAddress_);
    return asThePerson({reader_, QStringLiteral("--focused"), QString::number(processID)}, environment).trimmed();
}

QRect PersonsBus::focusedExtents(qint64 processID) const {
    QProcessEnvironment environment = environment_;
    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), accessibilityAddress_);
    const QStringList numbers =
        asThePerson({reader_, QStringLiteral("--focused-extents"), QString::number(processID)}, environment)
            .split(' ', Qt::SkipEmptyParts);
    if (numbers.size() != 4) return {};
    return QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

}  // namespace drovane::test
