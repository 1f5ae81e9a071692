// A small program that drags a file as a file manager does, for tests of what a window makes of a dropped file.
// Usage: drovane-file-drag <window title> <file> [text]. A press on its window starts a drag offering the file's
// address (text/uri-list) and, as a file manager's drag also does, its path as text (text/plain); with "text",
// only the path as text. Prints "ready <window id>" once the window is on screen, then reads commands from standard
// input as drovane-text-field does: "take" answers an empty line, "quit" exits.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <cstdio>
#include <string>

#include "../Support/HelperProgram.h"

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

    drovane::test::announceWhenShown(window);
    drovane::test::readCommands([](const std::string& command) {
        if (command == "take") {
            std::printf("\n");
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}
