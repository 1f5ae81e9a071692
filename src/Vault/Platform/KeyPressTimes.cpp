#include "Platform/KeyPressTimes.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <deque>

#include "Platform/X11ServerTime.h"

namespace drovane::KeyPressTimes {
namespace {

// Presses older than this (in the server's milliseconds) behind the newest, or beyond the count, are let go: their
// copy is not coming (a shortcut took the key before it reached a window).
constexpr quint32 keptMilliseconds = 30000;
constexpr size_t keptPresses = 128;

struct Press {
    quint32 time;
    quint32 keycode;
};

// What tells one key event from another while it travels from the window to the widgets: Qt hands the very event on,
// and a new one may take the place in memory of the last.
struct Fingerprint {
    const QKeyEvent* event = nullptr;
    quint64 timestamp = 0;
    int key = 0;
    quint32 scanCode = 0;
    Qt::KeyboardModifiers modifiers;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint(const QKeyEvent& event) {
    return {&event, event.timestamp(), event.key(), event.nativeScanCode(), event.modifiers()};
}

class Watcher : public QObject, public QAbstractNativeEventFilter {
  public:
    // The X server's key presses, before Qt makes key events of them.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        presses_.push_back({press->time, press->detail});
        while (presses_.size() > keptPresses || !notLater(press->time, presses_.front().time + keptMilliseconds))
            presses_.pop_front();
        return false;
    }

    std::optional<quint32> pressTime(const QKeyEvent& event) const {
        if (fingerprint(event) == delivered_) return deliveredTime_;
        if (event.timestamp() != 0) return quint32(event.timestamp());
        return std::nullopt;
    }

    std::optional<quint32> latestInput() const { return latestInput_; }

  protected:
    // Every key press and click passes a window of the program first, then the widgets.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                const auto& key = static_cast<const QKeyEvent&>(*event);
                if (receiver->isWindowType()) {
                    delivered_ = fingerprint(key);
                    deliveredTime_ = timeAtWindow(key);
                    if (deliveredTime_) latestInput_ = deliveredTime_;
                } else if (event->spontaneous() && key.timestamp() != 0) {
                    // Reached a widget as the server sent it: no copy of it will follow.
                    forget(quint32(key.timestamp()), key.nativeScanCode());
                }
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                const auto& mouse = static_cast<const QMouseEvent&>(*event);
                if (receiver->isWindowType() && mouse.timestamp() != 0) latestInput_ = quint32(mouse.timestamp());
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    std::optional<quint32> timeAtWindow(const QKeyEvent& key) {
        if (key.timestamp() != 0) return quint32(key.timestamp());
        // A copy posted back by the accessibility bridge: no time, but the key's code as the server sent it.
        if (key.spontaneous() || key.nativeScanCode() == 0) return std::nullopt;
        for (auto it = presses_.begin(); it != presses_.end(); ++it) {
            if (it->keycode != key.nativeScanCode()) continue;
            const quint32 time = it->time;
            // The copies come in order: those of the presses before it are not coming.
            presses_.erase(presses_.begin(), it + 1);
            return time;
        }
        return std::nullopt;
    }

    void forget(quint32 time, quint32 keycode) {
        for (auto it = presses_.begin(); it != presses_.end(); ++it) {
            if (it->time == time && it->keycode == keycode) {
                presses_.erase(it);
                return;
            }
        }
    }

    std::deque<Press> presses_;
    Fingerprint delivered_;
    std::optional<quint32> deliveredTime_;
    std::optional<quint32> latestInput_;
};

Watcher* watcher = nullptr;

}  // namespace

void install() {
    if (watcher || !qGuiApp) return;
    watcher = new Watcher;
    watcher->setParent(qGuiApp);
    qGuiApp->installNativeEventFilter(watcher);
    qGuiApp->installEventFilter(watcher);
}

std::optional<quint32> pressTime(const QKeyEvent& event) {
    if (!watcher) return event.timestamp() != 0 ? std::optional<quint32>(quint32(event.timestamp())) : std::nullopt;
    return watcher->pressTime(event);
}

std::optional<quint32> latestInput() { return watcher ? watcher->latestInput() : std::nullopt; }

std::optional<quint32> serverNow() { return X11ServerTime::now(); }

bool notLater(quint32 a, quint32 b) { return qint32(b - a) >= 0; }

}  // namespace drovane::KeyPressTimes
