#include "Platform/ReducedMotion.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTextStream>

namespace drovane::ReducedMotion {
namespace {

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

bool desktopAsksForReducedMotion() {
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
