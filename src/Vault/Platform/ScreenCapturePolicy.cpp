#include "Platform/ScreenCapturePolicy.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace drovane::ScreenCapturePolicy {
namespace {

std::function<bool()>& lookupSlot() {
    static std::function<bool()> lookup;
    return lookup;
}

std::filesystem::path defaultsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && *config) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return {};
        base = std::filesystem::path(home) / ".config";
    }
    return base / "com.qorvanti.drovane" / "defaults.json";
}

// The plain Boolean lookup: anything but a stored true (absent file, bad JSON, another type) reads as false.
bool readDefaultsFile() {
    const auto path = defaultsFile();
    if (path.empty()) return false;
    std::ifstream in(path);
    if (!in) return false;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return false;
    const auto it = json.find(settingKey);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

class Watcher : public QObject {
public:
    explicit Watcher(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Polish) apply(widget_);
        return false;
    }

private:
    QWidget* widget_;
};

}  // namespace

bool allowed() {
    const auto& lookup = lookupSlot();
    return lookup ? lookup() : readDefaultsFile();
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
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard] {
        if (guard) apply(guard);
    });
}

}  // namespace drovane::ScreenCapturePolicy
