/*
 * Records the screen-capture setting on each top-level window as a string property, read from user
 * defaults or from an injected function. excludeFromCapture attaches a Watcher, parented to the
 * widget so it goes away with it, which reapplies the setting on Show and Polish. It also
 * schedules one deferred apply for the next event-loop turn.
 */
#include "Platform/ScreenCapturePolicy.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "Platform/UserDefaults.h"

namespace drovane::ScreenCapturePolicy {
namespace {

// A function-local static holds the lookup, shared by every call in the process and built on first
// use.
std::function<bool()>& lookupSlot() {
    static std::function<bool()> lookup;
    return lookup;
}

class Watcher : public QObject {
  public:
    explicit Watcher(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        // Returning false lets Show and Polish still reach the widget. The property is recomputed
        // each time, so a changed setting appears at the next show.
        if (event->type() == QEvent::Show || event->type() == QEvent::Polish) apply(widget_);
        return false;
    }

  private:
    QWidget* widget_;
};

}  // namespace

bool allowed() {
    const auto& lookup = lookupSlot();
    // The plain Boolean lookup: anything but a stored true reads as false.
    return lookup ? lookup() : UserDefaults::standard().boolean(settingKey);
}

void setLookup(std::function<bool()> lookup) { lookupSlot() = std::move(lookup); }

void apply(QWidget* widget) {
    if (!widget) return;
    QWidget* window = widget->window();
    window->setProperty(sharingTypeProperty, allowed() ? QStringLiteral("readOnly") : QStringLiteral("none"));
}

QString sharingType(const QWidget* window) {
    return window ? window->window()->property(sharingTypeProperty).toString() : QString();
}

void excludeFromCapture(QWidget* widget) {
    if (!widget) return;
    new Watcher(widget);
    // The guard turns null if the widget is destroyed before the deferred call runs.
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard] {
        if (guard) apply(guard);
    });
}

}  // namespace drovane::ScreenCapturePolicy
