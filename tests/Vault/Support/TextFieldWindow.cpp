// A small program with one window holding one focused element, for tests that type into another program.
// Usage: drovane-text-field <window title> [plain|line|password|button|nothing]: a multi-line text field (the
// default), a one-line field, a password field, a push button, or a label in a window that nothing in it focuses
// (the window itself keeps the text of the keys it receives). Prints "ready <window id>" once the window is on screen,
// then answers commands read from standard input, one per line:
//   take   prints what the field holds as hexadecimal UTF-8 on one line, and empties the field (a button holds
//          nothing); key events that the X server had sent before the command are taken into the field first
//   quit   exits

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "HelperProgram.h"

namespace {

// A window with nothing to focus: key events reach the window itself.
class UnfocusedWindow : public QLabel {
  public:
    UnfocusedWindow() : QLabel(QStringLiteral("Nothing to type into")) { setFocusPolicy(Qt::NoFocus); }
    QString received;

  protected:
    void keyPressEvent(QKeyEvent* event) override { received += event->text(); }
};

// Makes sure that the keys the X server sent before a moment have reached the field. Qt reads X events on a thread of
// its own, so a round trip alone (QGuiApplication::sync) can return before that thread has handed them on: a key typed
// just before "take" then reached the field after it. The window changes a property of its own instead; the X server
// sends the change behind every event it had sent before, and Qt handles its events in order.
class SentEvents : public QAbstractNativeEventFilter {
  public:
    explicit SentEvents(xcb_window_t window) : window_(window) {
        const char name[] = "_DROVANE_TEST_EVENTS_READ";
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, sizeof name - 1, name), nullptr);
        if (reply) atom_ = reply->atom;
        std::free(reply);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    void readAll() {
        const uint32_t mark = ++sent_;
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window_, atom_, XCB_ATOM_CARDINAL, 32, 1, &mark);
        xcb_flush(connection());
        while (seen_ != sent_ && xcb_connection_has_error(connection()) == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QGuiApplication::sync();  // hands the keys read before the change to the field
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == window_ && change->atom == atom_ && change->state == XCB_PROPERTY_NEW_VALUE) ++seen_;
        return false;
    }

  private:
    static xcb_connection_t* connection() {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }
    xcb_window_t window_;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    uint32_t sent_ = 0, seen_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString kind = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("plain");
    std::unique_ptr<QWidget> window;
    std::function<QString()> take;
    if (kind == QLatin1String("line") || kind == QLatin1String("password")) {
        auto* line = new QLineEdit;
        if (kind == QLatin1String("password")) line->setEchoMode(QLineEdit::Password);
        window.reset(line);
        take = [line] {
            const QString text = line->text();
            line->clear();
            return text;
        };
    } else if (kind == QLatin1String("button")) {
        window = std::make_unique<QPushButton>(QStringLiteral("Button"));
        take = [] { return QString(); };
    } else if (kind == QLatin1String("nothing")) {
        auto* unfocused = new UnfocusedWindow;
        window.reset(unfocused);
        take = [unfocused] { return std::exchange(unfocused->received, QString()); };
    } else {
        auto* plain = new QPlainTextEdit;
        window.reset(plain);
        take = [plain] {
            const QString text = plain->toPlainText();
            plain->clear();
            return text;
        };
    }
    QWidget& field = *window;
    if (kind != QLatin1String("nothing")) field.setFocusPolicy(Qt::StrongFocus);
    field.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Text field"));
    field.resize(420, 160);
    field.show();
    if (kind != QLatin1String("nothing")) field.setFocus();  // what the window focuses once it is active

    drovane::test::announceWhenShown(field);

    SentEvents sentEvents(xcb_window_t(field.winId()));
    drovane::test::readCommands([&](const std::string& command) {
        if (command == "take") {
            sentEvents.readAll();
            std::printf("%s\n", take().toUtf8().toHex().constData());
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}
