#include "DesktopInput.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "WaitUntil.h"

// After Qt's headers: Xlib defines macros (None, Bool, Status) that Qt's own names would meet.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

namespace drovane::test {
namespace {

// How long the X server, the window manager and this program may take to act on input on a busy machine.
constexpr int inputLimitMs = waitBoundMilliseconds;

// The start of an XInput 2 device event as it comes over the wire (xcb's xinput header is not installed here).
struct XIDeviceEventHead {
    uint8_t responseType, extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType, deviceID;
    uint32_t time, detail, root, event, child, fullSequence;
    int32_t rootX, rootY, eventX, eventY;
    uint16_t buttonsLength, valuatorsLength, sourceID;
};

// A slave device's own event names itself as its source; a master's names the slave it came through.
bool fromMasterDevice(const XIDeviceEventHead* event) { return event->deviceID != event->sourceID; }

// Counts what this program's own X connection receives: button and key releases (the end of a click or a key
// press, however the window manager passed them on) and the marker property this file sets behind its input.
class InputWatch : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_BUTTON_RELEASE: ++buttonReleases; break;
            case XCB_KEY_RELEASE: ++keyReleases; break;
            case XCB_GE_GENERIC: {
                // XInput 2, which Qt uses for the pointer: ButtonRelease is 5. Only the master pointer's counts,
                // the one Qt turns into the click: the XTEST device's own copy comes at once, while the window
                // manager may still hold the master's press (its passive grab) and replay it only later.
                const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
                if (generic->extension == inputOpcode && generic->event_type == 5 &&
                    fromMasterDevice(static_cast<const XIDeviceEventHead*>(message)))
                    ++buttonReleases;
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (notify->atom == markerAtom) ++markers;
                break;
            }
            default: break;
        }
        return false;
    }

    quint8 inputOpcode = 0;
    xcb_atom_t markerAtom = XCB_ATOM_NONE;
    int buttonReleases = 0;
    int keyReleases = 0;
    int markers = 0;
};

// A second connection to the X server of our own, for the synthetic input: Qt's connection stays Qt's.
struct Desktop {
    Display* display = nullptr;
    InputWatch watch;
    QWidget* markerWindow = nullptr;  // never shown; its native window carries the marker property

    Desktop() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        int event = 0, error = 0, opcode = 0;
        if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
            watch.inputOpcode = static_cast<quint8>(opcode);
        watch.markerAtom = XInternAtom(display, "_DROVANE_TEST_INPUT_MARKER", False);
        qApp->installNativeEventFilter(&watch);
        markerWindow = new QWidget;
        markerWindow->winId();
    }
};

Desktop& desktop() {
    static Desktop* shared = new Desktop;  // lives as long as the program; Qt's event filter refers to it
    return *shared;
}

// Sets the marker property on our own window from the second connection and waits until Qt has seen it: the X
// server sends its events in order, so everything the input made before it has reached this program by then.
bool marker() {
    Desktop& d = desktop();
    if (!d.display) return false;
    const int before = d.watch.markers;
    const unsigned long value = static_cast<unsigned long>(before + 1);
    XChangeProperty(d.display, static_cast<Window>(d.markerWindow->winId()), d.watch.markerAtom, XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    XSync(d.display, False);
    if (!waitUntil([&] { return d.watch.markers > before; }, inputLimitMs)) return false;
    // Qt queues what it read from the server and delivers it on the next turns of the loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// Whether the X server sends the keyboard to one of this program's windows. Qt may count a window active a moment
// before the window manager has moved the server's input focus to it, and a key pressed then goes elsewhere.
bool keyboardIsOurs() {
    Desktop& d = desktop();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d.display, &focus, &revert);
    QSet<Window> ours;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->internalWinId()) ours.insert(static_cast<Window>(window->internalWinId()));
    // The focus may rest on a window inside one of ours: walk up to the root.
    while (focus != None && focus != PointerRoot) {
        if (ours.contains(focus)) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d.display, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        focus = parent;
    }
    return false;
}

// Whether `screen` lies on one of this program's visible windows, where a click's release will come back to us.
bool onOurWindow(QPoint screen) {
    const QWidget* window = QApplication::topLevelAt(screen);
    return window && window->isVisible();
}

KeySym keysymNamed(const QString& name) {
    static const QHash<QString, QString> modifiers = {
        {QStringLiteral("ctrl"), QStringLiteral("Control_L")}, {QStringLiteral("control"), QStringLiteral("Control_L")},
        {QStringLiteral("shift"), QStringLiteral("Shift_L")},  {QStringLiteral("alt"), QStringLiteral("Alt_L")},
        {QStringLiteral("super"), QStringLiteral("Super_L")},  {QStringLiteral("meta"), QStringLiteral("Super_L")},
    };
    const QString x = modifiers.value(name.toLower(), name);
    return XStringToKeysym(x.toLatin1().constData());
}

bool sendKeycode(KeyCode code, bool down) { return XTestFakeKeyEvent(desktop().display, code, down, CurrentTime); }

// Presses one chord: its modifiers, then its key (with Shift when the key sits on the shifted level), then lets go
// in reverse order.
bool pressChord(const QString& chord) {
    Display* display = desktop().display;
    QList<KeyCode> held;
    const QStringList parts = chord.split(QLatin1Char('+'));
    for (int i = 0; i < parts.size(); ++i) {
        const KeySym symbol = keysymNamed(parts[i]);
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0) {
            qWarning("pressKeys: no key for \"%s\"", qPrintable(parts[i]));
            return false;
        }
        const bool last = i == parts.size() - 1;
        if (last && XkbKeycodeToKeysym(display, code, 0, 0) != symbol &&
            XkbKeycodeToKeysym(display, code, 0, 1) == symbol) {
            const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
            if (!held.contains(shift)) held.append(shift);
        }
        if (last) {
            for (KeyCode modifier : held) sendKeycode(modifier, true);
            sendKeycode(code, true);
            sendKeycode(code, false);
            for (auto it = held.rbegin(); it != held.rend(); ++it) sendKeycode(*it, false);
        } else {
            held.append(code);
        }
    }
    XSync(display, False);
    return true;
}

// Moves `window` so that all of it, frame included, lies on its screen, and waits until the window manager has
// placed it there: a window that grew past the screen's edge would leave parts of it out of a person's reach.
bool keepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const auto fits = [&] { return room.contains(window->frameGeometry()); };
    if (fits()) return true;
    const QRect frame = window->frameGeometry();
    const QPoint margin = window->pos() - frame.topLeft();
    const int x = std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    window->move(QPoint(x, y) + margin);
    return waitUntil(fits, inputLimitMs);
}

// Waits until the X server itself shows `window` at each of its inner corners: the window manager resizes and moves
// its frame after the window, and until it has, a click near an edge could meet the frame or the desktop.
bool placedOnServer(QWidget* window) {
    return waitUntil(
        [&] {
            const QRect inside = window->rect().adjusted(1, 1, -1, -1);
            for (const QPoint corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
                if (QApplication::topLevelAt(window->mapToGlobal(corner)) != window) return false;
            return true;
        },
        inputLimitMs);
}

}  // namespace

bool showForReal(QWidget* window, QSize size) {
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    window->resize(size);
    window->show();
    window->raise();
    window->activateWindow();
    const bool shown = waitUntil(
        [&] {
            if (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) return false;
            if (window->size() != size) return false;
            if (!window->isActiveWindow()) window->activateWindow();
            return window->isActiveWindow();
        },
        inputLimitMs);
    return shown && keepOnScreen(window) && placedOnServer(window) && marker();
}

bool resizeForReal(QWidget* window, QSize size) {
    window->resize(size);
    const bool resized = waitUntil([&] { return window->size() == size; }, inputLimitMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return resized && keepOnScreen(window) && placedOnServer(window) && marker();
}

namespace {

// Whether the X server has `window` where and as large as the program believes: a window manager applies a request
// to move or resize only when it gets to it, and may then place the window elsewhere.
bool serverAgrees(QWidget* window) {
    Desktop& d = desktop();
    const auto id = static_cast<Window>(window->winId());
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(d.display, id, &attributes) ||
        !XTranslateCoordinates(d.display, id, DefaultRootWindow(d.display), 0, 0, &x, &y, &child))
        return false;
    return QSize(attributes.width, attributes.height) == window->size() && QPoint(x, y) == window->mapToGlobal(QPoint(0, 0));
}

}  // namespace

bool settleForReal(QWidget* window) {
    if (!desktop().display) return false;
    const bool settled = waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRect before = window->geometry();
            return marker() && window->geometry() == before && serverAgrees(window);
        },
        inputLimitMs);
    return settled && placedOnServer(window) && marker();
}

bool maximiseForReal(QWidget* window) {
    window->showMaximized();
    return waitUntil([&] { return window->isMaximized(); }, inputLimitMs) && settleForReal(window);
}

QPoint screenPoint(const QWidget* widget, QPoint at) {
    return widget->mapToGlobal(at == QPoint(-1, -1) ? widget->rect().center() : at);
}

bool pointAt(QPoint screen) {
    Desktop& d = desktop();
    if (!d.display || !QGuiApplication::screenAt(screen)) return false;
    XTestFakeMotionEvent(d.display, -1, screen.x(), screen.y(), CurrentTime);
    XSync(d.display, False);
    return marker();
}

std::optional<QString> toolTipAt(const QWidget* widget, QPoint at) {
    QToolTip::hideText();
    if (!waitUntil([] { return !QToolTip::isVisible(); })) return std::nullopt;
    const QPoint target = screenPoint(widget, at);
    // A tooltip wakes when the pointer moves onto what carries it.
    if (!pointAt(target + QPoint(0, target.y() >= 24 ? -24 : 24)) || !pointAt(target)) return std::nullopt;
    if (!waitUntil([] { return QToolTip::isVisible(); })) return std::nullopt;
    return plainToolTip(QToolTip::text());
}

QString plainToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    QString plain = document.toPlainText();
    // A block of markup (a table, a paragraph) stands on lines of its own.
    if (plain.startsWith(QLatin1Char('\n'))) plain.remove(0, 1);
    if (plain.endsWith(QLatin1Char('\n'))) plain.chop(1);
    return plain;
}

bool clickAt(QPoint screen, Qt::MouseButton button) {
    Desktop& d = desktop();
    if (!d.display || !QGuiApplication::screenAt(screen)) return false;
    const unsigned int xButton = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    const bool ours = onOurWindow(screen);
    const int before = d.watch.buttonReleases;
    XTestFakeMotionEvent(d.display, -1, screen.x(), screen.y(), CurrentTime);
    XTestFakeButtonEvent(d.display, xButton, True, CurrentTime);
    XTestFakeButtonEvent(d.display, xButton, False, CurrentTime);
    XSync(d.display, False);
    // A window manager may hold a click on a window while it focuses and raises it, and pass it on afterwards: wait
    // for its release to come back to us when it was aimed at one of our windows.
    if (ours && !waitUntil([&] { return d.watch.buttonReleases > before; }, inputLimitMs)) return false;
    return marker();
}

bool doubleClickAt(QPoint screen) {
    Desktop& d = desktop();
    if (!d.display || !QGuiApplication::screenAt(screen)) return false;
    const bool ours = onOurWindow(screen);
    const int before = d.watch.buttonReleases;
    XTestFakeMotionEvent(d.display, -1, screen.x(), screen.y(), CurrentTime);
    for (int click = 0; click < 2; ++click) {
        XTestFakeButtonEvent(d.display, 1, True, CurrentTime);
        XTestFakeButtonEvent(d.display, 1, False, CurrentTime);
    }
    XSync(d.display, False);
    if (ours && !waitUntil([&] { return d.watch.buttonReleases >= before + 2; }, inputLimitMs)) return false;
    return marker();
}

bool drag(QPoint from, QPoint to) {
    Desktop& d = desktop();
    if (!d.display || !QGuiApplication::screenAt(from) || !QGuiApplication::screenAt(to)) return false;
    XTestFakeMotionEvent(d.display, -1, from.x(), from.y(), CurrentTime);
    XTestFakeButtonEvent(d.display, 1, True, CurrentTime);
    XSync(d.display, False);
    if (!marker()) return false;
    // In steps, as a hand moves: a window manager follows motion, not a jump.
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        const QPoint at = from + (to - from) * step / steps;
        XTestFakeMotionEvent(d.display, -1, at.x(), at.y(), CurrentTime);
        XSync(d.display, False);
        if (!marker()) return false;
    }
    XTestFakeButtonEvent(d.display, 1, False, CurrentTime);
    XSync(d.display, False);
    return marker();
}

bool click(const QWidget* widget, QPoint at) { return clickAt(screenPoint(widget, at)); }

bool rightClick(const QWidget* widget, QPoint at) { return clickAt(screenPoint(widget, at), Qt::RightButton); }

bool pressKeys(const QStringList& chords) {
    Desktop& d = desktop();
    if (!d.display) return false;
    for (const QString& chord : chords) {
        const bool ours = QApplication::activeWindow() || QApplication::activePopupWidget();
        // A popup holds the keyboard through a grab, wherever the focus is; a window of ours only once it has it.
        if (ours && !QApplication::activePopupWidget() && !waitUntil(keyboardIsOurs, inputLimitMs)) return false;
        const int before = d.watch.keyReleases;
        if (!pressChord(chord)) return false;
        if (ours && !waitUntil([&] { return d.watch.keyReleases > before; }, inputLimitMs)) return false;
        if (!marker()) return false;
    }
    return true;
}

bool pressKeysUnread(const QStringList& chords) {
    if (!desktop().display) return false;
    for (const QString& chord : chords)
        if (!pressChord(chord)) return false;
    return true;
}

bool typeText(const QString& text) {
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
                                               QStringLiteral("--"), text});
    if (!xdotool.waitForStarted(inputLimitMs)) return false;
    waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, inputLimitMs);
    if (xdotool.state() != QProcess::NotRunning) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0 && settleInput();
}

bool typeKeyByKey(std::string_view text) {
    QStringList keys;
    for (char c : text) {
        // The Latin-1 keysyms are the characters' own codes; each goes by its name ("a", "minus", "slash").
        const char* name = XKeysymToString(KeySym(static_cast<unsigned char>(c)));
        if (!name) return false;
        keys << QString::fromLatin1(name);
    }
    return pressKeys(keys);
}

bool settleInput() {
    Desktop& d = desktop();
    if (!d.display) return false;
    XSync(d.display, False);
    return marker();
}

QWidget* widgetUnder(QPoint screen) { return QApplication::widgetAt(screen); }

bool reachableByClick(const QWidget* widget, QPoint at) {
    if (!widget->isVisible()) return false;
    const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
    if (!widget->visibleRegion().contains(local)) return false;
    const QPoint screen = widget->mapToGlobal(local);
    if (!QGuiApplication::screenAt(screen)) return false;
    const QWidget* under = widgetUnder(screen);
    return under && (under == widget || widget->isAncestorOf(under));
}

bool liesWithin(const QWidget* widget, const QWidget* container, int inset) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QWidget* window = container->window();
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect room =
        QRect(container->mapToGlobal(QPoint(0, 0)), container->size()).adjusted(inset, 0, -inset, 0) & windowArea;
    return room.contains(area);
}

}  // namespace drovane::test
