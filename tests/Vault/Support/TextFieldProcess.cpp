#include "TextFieldProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include "WaitUntil.h"

namespace drovane::test {

namespace {

// How long the program may take to start and answer; reached only when something is broken.
constexpr int answerBoundMilliseconds = 120000;

QString argumentFor(TextFieldProcess::Element element) {
    switch (element) {
        case TextFieldProcess::Element::plainText:
            return QStringLiteral("plain");
        case TextFieldProcess::Element::lineEdit:
            return QStringLiteral("line");
        case TextFieldProcess::Element::password:
            return QStringLiteral("password");
        case TextFieldProcess::Element::button:
            return QStringLiteral("button");
    }
    return {};
}

}  // namespace

TextFieldProcess::TextFieldProcess(const QString& title) : TextFieldProcess(title, Options{}) {}

TextFieldProcess::TextFieldProcess(const QString& title, Options options) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (options.accessible) environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(DROVANE_TEXT_FIELD_PROGRAM), {title, argumentFor(options.element)});
    if (!process_.waitForStarted(answerBoundMilliseconds)) return;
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
    const QDeadlineTimer deadline(answerBoundMilliseconds);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running)
        process_.waitForReadyRead(int(deadline.remainingTime()));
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
    return workspace.activate(application()) &&
           waitUntil([&] { return frontmostWindow(workspace) == window_; }, answerBoundMilliseconds);
}

uint64_t frontmostWindow(ApplicationWorkspace& workspace) {
    const auto frontmost = workspace.frontmostApplication();
    return frontmost ? frontmost->window : 0;
}

}  // namespace drovane::test
