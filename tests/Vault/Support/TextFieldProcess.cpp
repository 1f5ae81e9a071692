#include "TextFieldProcess.h"

#include <QByteArray>
#include <QElapsedTimer>

#include "WaitUntil.h"

namespace drovane::test {

TextFieldProcess::TextFieldProcess(const QString& title) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(DROVANE_TEXT_FIELD_PROGRAM), {title});
    if (!process_.waitForStarted(20000)) return;
    const QString line = readLine();
    if (line.startsWith(QLatin1String("ready "))) window_ = line.mid(6).toULongLong();
}

TextFieldProcess::~TextFieldProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
}

QString TextFieldProcess::readLine() {
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine() && timer.elapsed() < 20000) process_.waitForReadyRead(100);
    return QString::fromUtf8(process_.readLine()).trimmed();
}

std::string TextFieldProcess::take() {
    process_.write("take\n");
    return QByteArray::fromHex(readLine().toLatin1()).toStdString();
}

RunningApplication TextFieldProcess::application() const {
    RunningApplication application;
    application.processID = processID();
    application.window = window();
    return application;
}

bool TextFieldProcess::bringToFront(ApplicationWorkspace& workspace) const {
    return workspace.activate(application()) && waitUntil([&] { return frontmostWindow(workspace) == window_; });
}

uint64_t frontmostWindow(ApplicationWorkspace& workspace) {
    const auto frontmost = workspace.frontmostApplication();
    return frontmost ? frontmost->window : 0;
}

}  // namespace drovane::test
