#pragma once
// One copy of the installed program as a person runs it on one computer: as an ordinary user (OrdinaryUser), who owns
// the home `home` with its XDG and temporary folders, started and ended by the journey, its diagnostics
// ("drovane.shell", the bridge's "drovane.bridge" and the sync's "drovane[sync]" lines) collected as they come.
// Settings a person chose earlier can be put in its defaults before it starts.

#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <filesystem>

namespace drovane::test {

class DrovaneCopy {
  public:
    DrovaneCopy(std::filesystem::path program, std::filesystem::path home);
    // Kills the copy if it still runs.
    ~DrovaneCopy();
    DrovaneCopy(const DrovaneCopy&) = delete;
    DrovaneCopy& operator=(const DrovaneCopy&) = delete;

    // Stores `value` under `key` in the copy's defaults.json, as the program would after the person chose it.
    void preset(const QString& key, const QJsonValue& value);

    // Adds `name`=`value` to the environment the program starts in; unsetEnvironment takes `name` out of it.
    void setEnvironment(const QString& name, const QString& value);
    void unsetEnvironment(const QString& name);
    // The environment the program starts in: its home and XDG folders, for the other programs the same person runs.
    QProcessEnvironment environment() const { return process_.processEnvironment(); }

    // Hands the home, with all that the journey put in it, to the person (OrdinaryUser::give). start() does so.
    void handOverHome() const;
    // Starts the program; a copy that ended may be started again. False when it did not start.
    bool start();
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // Waits until the program has ended by itself; true when it has, with exit code 0.
    bool waitForExit(int milliseconds = 20000);
    // Asks the program to quit as a logout does (SIGTERM) and waits for waitForExit.
    bool terminateAndWait(int milliseconds = 20000);
    qint64 processID() const { return process_.processId(); }

    // The diagnostics so far. A mark is a position in them: waitFor(line, mark) looks only at what came after.
    const QString& log() const { return log_; }
    qsizetype mark() const { return log_.size(); }
    bool said(const QString& line, qsizetype since = 0) const { return log_.indexOf(line, since) >= 0; }
    bool waitFor(const QString& line, qsizetype since = 0, int milliseconds = 60000);

    // This copy's visible window titled exactly `title` ("Drovane" is the main window); empty when there is none.
    QString window(const QString& title = QStringLiteral("Drovane")) const;
    // Waits until that window is on screen and returns it; empty once the program has ended, or after `milliseconds`
    // (a start on a busy machine, as the ordinary user, has taken minutes).
    QString waitForWindow(const QString& title = QStringLiteral("Drovane"), int milliseconds = 300000);

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path dataFolder() const { return home_ / "data"; }
    std::filesystem::path configFolder() const { return home_ / "config"; }
    std::filesystem::path cacheFolder() const { return home_ / "cache"; }
    // The folder of the vault a first start creates.
    std::filesystem::path vaultFolder() const;
    std::filesystem::path defaultsFile() const;
    const std::filesystem::path& program() const { return program_; }

  private:
    std::filesystem::path program_;
    std::filesystem::path home_;
    QProcess process_;
    QString log_;
};

}  // namespace drovane::test
