// A small program with one window holding one multi-line text field, for tests that type into another program.
// Usage: drovane-text-field <window title>. Prints "ready <window id>" once the window is on screen, then answers
// commands read from standard input, one per line:
//   take   prints what the field holds as hexadecimal UTF-8 on one line, and empties the field; key events that the
//          X server had sent before the command are taken into the field first
//   quit   exits

#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit field;
    field.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Text field"));
    field.resize(420, 160);
    field.show();

    auto announce = [&] {
        if (!field.windowHandle() || !field.windowHandle()->isExposed()) return false;
        std::printf("ready %llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
        return true;
    };
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (announce()) poll->stop();
    });
    poll->start(10);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) QApplication::quit();
        if (count > 0) pending.append(buffer, size_t(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string command = pending.substr(0, end);
            if (command == "take") {
                QGuiApplication::sync();
                std::printf("%s\n", field.toPlainText().toUtf8().toHex().constData());
                std::fflush(stdout);
                field.clear();
            } else if (command == "quit") {
                QApplication::quit();
            }
        }
    });
    return QApplication::exec();
}
