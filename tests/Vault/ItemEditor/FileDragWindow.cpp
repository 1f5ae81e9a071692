// A small program that drags a file as a file manager does, for tests of what a window makes of a dropped file.
// Usage: drovane-file-drag <window title> <file> [text]. A press on its window starts a drag offering the file's
// address (text/uri-list) and, as a file manager's drag also does, its path as text (text/plain); with "text",
// only the path as text. Prints "ready <window id>" once the window is on screen, then reads commands from standard
// input as drovane-text-field does: "take" answers an empty line, "quit" exits.

#include <unistd.h>

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cstdio>
#include <string>

namespace {

class DragSource : public QLabel {
  public:
    DragSource(const QString& path, bool textOnly) : QLabel(path), path_(path), textOnly_(textOnly) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* data = new QMimeData;
        if (!textOnly_) data->setUrls({QUrl::fromLocalFile(path_)});
        data->setText(path_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QString path_;
    bool textOnly_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    DragSource window(QString::fromLocal8Bit(argv[2]), argc > 3 && std::string(argv[3]) == "text");
    window.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(240, 120);
    window.show();

    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
        poll->stop();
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
                std::printf("\n");
                std::fflush(stdout);
            } else if (command == "quit") {
                QApplication::quit();
            }
        }
    });
    return QApplication::exec();
}
