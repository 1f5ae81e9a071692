/*
 * Gives the program a private home with data, config, cache, temporary and runtime folders, points
 * its environment at them, and runs it through QProcess with its standard output and error merged
 * into one log string that grows as output arrives. Settings and environment changes take effect
 * only if made before start(), since QProcess applies the environment at launch. The wait helpers
 * poll the process state, the log or the window list through waitUntil.
 */
#include "DrovaneCopy.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "AppIdentity.h"
#include "Desktop.h"
#include "Support/OrdinaryUser.h"
#include "WaitUntil.h"

namespace drovane::test {

namespace fs = std::filesystem;

DrovaneCopy::DrovaneCopy(fs::path program, fs::path home) : program_(std::move(program)), home_(std::move(home)) {
    // Folders that already exist are left alone; one that cannot be made throws out of the
    // constructor.
    for (const fs::path& folder : {home_, dataFolder(), configFolder(), cacheFolder(), home_ / "tmp"})
        fs::create_directories(folder);
    fs::create_directories(home_ / "runtime");
    // A runtime folder with group or other bits is one Qt warns about; replace clears whatever the
    // umask left.
    fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    // Starts from the test's own environment, so the display and search path carry over.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    auto set = [&](const char* name, const fs::path& value) {
        environment.insert(name, QString::fromStdString(value));
    };
    set("HOME", home_);
    set("XDG_DATA_HOME", dataFolder());
    set("XDG_CONFIG_HOME", configFolder());
    set("XDG_CACHE_HOME", cacheFolder());
    set("XDG_RUNTIME_DIR", home_ / "runtime");
    set("TMPDIR", home_ / "tmp");
    // An X server that asks for a cookie gets the person's copy of it.
    if (const QString cookie = environment.value("XAUTHORITY"); OrdinaryUser::isOther() && !cookie.isEmpty()) {
        // A cookie that cannot be copied does not stop the constructor.
        std::error_code ignored;
        fs::copy_file(cookie.toStdString(), home_ / ".Xauthority", fs::copy_options::overwrite_existing, ignored);
        set("XAUTHORITY", home_ / ".Xauthority");
    }
    environment.insert("QT_LOGGING_RULES", "drovane.shell.info=true");
    // The sync's own log says when each run starts and how it ended.
    environment.insert("DROVANE_LOG_VERBOSE", "1");
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The log is only ever appended to, so a position taken by mark() keeps pointing at the same
    // text.
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += QString::fromUtf8(process_.readAll()); });
}

DrovaneCopy::~DrovaneCopy() {
    if (isRunning()) {
        process_.kill();
        // Waits up to 5 s so QProcess is not destroyed while its child still runs.
        process_.waitForFinished(5000);
    }
}

fs::path DrovaneCopy::vaultFolder() const { return dataFolder() / std::string(AppIdentity::name) / "default.vault"; }

fs::path DrovaneCopy::defaultsFile() const {
    return configFolder() / std::string(AppIdentity::bundleID) / "defaults.json";
}

void DrovaneCopy::preset(const QString& key, const QJsonValue& value) {
    fs::create_directories(defaultsFile().parent_path());
    QFile file(QString::fromStdString(defaultsFile()));
    QJsonObject defaults;
    // A missing file or one that is not a JSON object starts from an empty object, so earlier keys
    // in an unreadable file are lost.
    if (file.open(QIODevice::ReadOnly)) defaults = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    defaults.insert(key, value);
    // A file that cannot be written is skipped without a report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(QJsonDocument(defaults).toJson());
}

void DrovaneCopy::setEnvironment(const QString& name, const QString& value) {
    QProcessEnvironment environment = process_.processEnvironment();
    environment.insert(name, value);
    process_.setProcessEnvironment(environment);
}

void DrovaneCopy::unsetEnvironment(const QString& name) {
    QProcessEnvironment environment = process_.processEnvironment();
    environment.remove(name);
    process_.setProcessEnvironment(environment);
}

void DrovaneCopy::handOverHome() const { OrdinaryUser::give(home_, home_.parent_path()); }

bool DrovaneCopy::start() {
    handOverHome();
    QStringList words;
    for (const std::string& word : OrdinaryUser::launcher()) words << QString::fromStdString(word);
    words << QString::fromStdString(program_);
    // With no launcher words the program is the first word and runs with no arguments; with
    // launcher words ["a", "b"] it runs as a with arguments b and the program.
    process_.start(words.takeFirst(), words);  // the launcher, when there is one, runs the program in its place
    return process_.waitForStarted(20000);
}

bool DrovaneCopy::waitForExit(int milliseconds) {
    // It may have ended already, while the journey's event loop turned: waiting then reports false.
    if (isRunning() && !waitUntil([&] { return !isRunning(); }, milliseconds)) return false;
    // A program ended by a signal, including SIGTERM it does not handle, has a CrashExit status
    // and counts as false.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

bool DrovaneCopy::terminateAndWait(int milliseconds) {
    process_.terminate();
    return waitForExit(milliseconds);
}

bool DrovaneCopy::waitFor(const QString& line, qsizetype since, int milliseconds) {
    return waitUntil([&] { return said(line, since); }, milliseconds);
}

QString DrovaneCopy::window(const QString& title) const {
    if (!isRunning()) return {};
    // Escaping makes the title literal and the anchors demand an exact match; with several matches
    // the first is taken.
    return visibleWindows("^" + QRegularExpression::escape(title) + "$", processID()).value(0);
}

QString DrovaneCopy::waitForWindow(const QString& title, int milliseconds) {
    QString found;
    // The assignment inside the condition keeps the last window seen, empty when the program ended
    // or time ran out.
    waitUntil([&] { return !(found = window(title)).isEmpty() || !isRunning(); }, milliseconds);
    return found;
}

}  // namespace drovane::test
