#include "TextFieldProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "WaitUntil.h"

namespace drovane::test {

namespace {

// How long the program may take to start and answer; reached only when something is broken.
constexpr int answerBoundMilliseconds = 120000;
// How long one start may take to show the window before the program is started again.
constexpr int startBoundMilliseconds = 30000;

// The kernel's word for what each thread of a process waits in, and its state: for the log of a start that hung.
std::string waitingFor(qint64 processID) {
    std::string result;
    const std::filesystem::path tasks = "/proc/" + std::to_string(processID) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream wchan(task.path() / "wchan"), stat(task.path() / "stat");
        std::string waiting, fields;
        std::getline(wchan, waiting);
        std::getline(stat, fields);
        const size_t state = fields.rfind(") ");
        if (!result.empty()) result += ", ";
        result += task.path().filename().string() + " " +
                  (state == std::string::npos ? std::string("?") : fields.substr(state + 2, 1)) + " " +
                  (waiting.empty() ? "-" : waiting);
    }
    return result.empty() ? "no threads" : "threads: " + result;
}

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
        case TextFieldProcess::Element::nothing:
            return QStringLiteral("nothing");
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
    start(QStringLiteral(DROVANE_TEXT_FIELD_PROGRAM), {title, argumentFor(options.element)});
}

TextFieldProcess::TextFieldProcess(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start(program, arguments);
}

void TextFieldProcess::start(const QString& program, const QStringList& arguments) {
    // On a fresh system's first run one of several programs starting at once has been seen to hang before showing its
    // window while the next one showed at once: one that has not shown within a start's bound is stopped, with what
    // it was waiting for, and started again.
    const QDeadlineTimer deadline(answerBoundMilliseconds);
    while (!deadline.hasExpired()) {
        process_.start(program, arguments);
        if (!process_.waitForStarted(int(deadline.remainingTime()))) return;
        const QString line = readLine(std::min<qint64>(startBoundMilliseconds, deadline.remainingTime()));
        if (line.startsWith(QLatin1String("ready "))) {
            window_ = line.mid(6).toULongLong();
            return;
        }
        if (process_.state() == QProcess::Running) {
            std::fprintf(stderr, "%s \"%s\" showed no window within %d s (%s); starting it again\n",
                         qPrintable(program), qPrintable(arguments.value(0)), startBoundMilliseconds / 1000,
                         waitingFor(process_.processId()).c_str());
        }
        process_.kill();
        process_.waitForFinished(answerBoundMilliseconds);
    }
}

TextFieldProcess::~TextFieldProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
}

QString TextFieldProcess::readLine(qint64 boundMilliseconds) {
    const QDeadlineTimer deadline(boundMilliseconds);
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
