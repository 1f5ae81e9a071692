#include "Chromium.h"

#include <QRegularExpression>

#include "Desktop.h"
#include "WaitUntil.h"

namespace drovane::test {

Chromium::Chromium(const QProcessEnvironment& environment, const std::filesystem::path& extension, const QString& page,
                   int width, int height) {
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("chromium",
                   {"--load-extension=" + QString::fromStdString(extension.string()),
                    "--no-sandbox",  // journeys may run as root
                    "--test-type",   // no bar warning about the switch above over the page
                    "--no-first-run", "--no-default-browser-check", "--password-store=basic",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-gpu",
                    "--disable-features=Translate,OptimizationHints,MediaRouter", "--window-position=0,0",
                    QStringLiteral("--window-size=%1,%2").arg(width).arg(height), page});
}

Chromium::~Chromium() {
    process_.kill();
    process_.waitForFinished(10000);
}

QString Chromium::waitForWindow(const QString& pageTitle) {
    QString found;
    const QString name = "^" + QRegularExpression::escape(pageTitle + " - Chromium") + "$";
    waitUntil([&] { return !(found = visibleWindows(name).value(0)).isEmpty(); }, 60000);
    return found;
}

QString Chromium::log() {
    log_ += QString::fromUtf8(process_.readAll());
    return log_;
}

}  // namespace drovane::test
