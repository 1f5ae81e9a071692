#pragma once
// What every small helper program of the desktop tests says and hears: "ready <window id>" on standard output once
// its window is on screen, then one command a line on standard input, until "quit" or the end of the input.

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace drovane::test {

// Prints "ready <window id>" once `window` is exposed; the test waits for that line before it acts on the window.
inline void announceWhenShown(QWidget& window) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [&window, poll] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        poll->stop();
    });
    poll->start(10);
}

// Hands each line of standard input but "quit" to `command`; "quit" or the end of the input ends the program.
inline void readCommands(std::function<void(const std::string&)> command) {
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    auto pending = std::make_shared<std::string>();
    QObject::connect(input, &QSocketNotifier::activated, [command = std::move(command), pending] {
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) QApplication::quit();
        if (count > 0) pending->append(buffer, size_t(count));
        for (size_t end; (end = pending->find('\n')) != std::string::npos; pending->erase(0, end + 1)) {
            const std::string line = pending->substr(0, end);
            if (line == "quit")
                QApplication::quit();
            else
                command(line);
        }
    });
}

}  // namespace drovane::test
