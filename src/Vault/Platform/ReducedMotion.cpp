#include "Platform/ReducedMotion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTextStream>

namespace drovane::ReducedMotion {
namespace {

// A short wait: the answer is asked on the main thread.
constexpr int gsettingsMilliseconds = 1000;

std::function<bool()>& lookupSlot() {
    static std::function<bool()> lookup;
    return lookup;
}

// The value of `key` in an ini-style file, or an empty string.
QString iniValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&file);
    QString result;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == key) result = line.mid(equals + 1).trimmed();
    }
    return result;
}

// GNOME keeps it in GSettings, read through the gsettings command (the program links no GIO). Without the command,
// the schema or an answer in time, GNOME says nothing.
bool gnomeTurnsAnimationsOff() {
    QProcess gsettings;
    gsettings.setProcessChannelMode(QProcess::SeparateChannels);
    gsettings.setStandardInputFile(QProcess::nullDevice());
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("enable-animations")});
    if (!gsettings.waitForStarted(gsettingsMilliseconds)) return false;
    if (!gsettings.waitForFinished(gsettingsMilliseconds)) {
        gsettings.kill();
        gsettings.waitForFinished(-1);
        return false;
    }
    return gsettings.exitStatus() == QProcess::NormalExit && gsettings.exitCode() == 0 &&
           gsettings.readAllStandardOutput().trimmed() == "false";
}

bool desktopAsksForReducedMotion() {
    if (gnomeTurnsAnimationsOff()) return true;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) return false;
    for (const char* gtk : {"gtk-4.0", "gtk-3.0"}) {
        const QString value =
            iniValue(config + QLatin1Char('/') + QLatin1String(gtk) + QStringLiteral("/settings.ini"),
                     QStringLiteral("gtk-enable-animations"));
        if (!value.isEmpty()) return value == QLatin1String("false") || value == QLatin1String("0");
    }
    const QString factor = iniValue(config + QStringLiteral("/kdeglobals"), QStringLiteral("AnimationDurationFactor"));
    bool ok = false;
    const double parsed = factor.toDouble(&ok);
    return ok && parsed == 0;
}

}  // namespace

bool isEnabled() {
    const auto& lookup = lookupSlot();
    return lookup ? lookup() : desktopAsksForReducedMotion();
}

void setLookup(std::function<bool()> lookup) { lookupSlot() = std::move(lookup); }

}  // namespace drovane::ReducedMotion
