#include "UI/Main/FocusLanding.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace drovane {

FocusLanding::FocusLanding(QWidget* root, std::function<QWidget*()> fallback)
    : QObject(root), root_(root), fallback_(std::move(fallback)) {
    connect(qApp, &QApplication::focusChanged, this, &FocusLanding::follow);
}

bool FocusLanding::inside(const QWidget* widget) const {
    // isAncestorOf stays within one window: the widgets of a sheet or dialog over the root are not inside.
    return widget && (widget == root_ || root_->isAncestorOf(widget));
}

bool FocusLanding::canTake(const QWidget* widget) const {
    return inside(widget) && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void FocusLanding::follow(QWidget* old, QWidget* now) {
    if (!now) {
        // The focused widget was deleted (the lock screen's field, when the workspace replaces it) or hid without a
        // successor, or the window went inactive: land() looks whether the active window is left without focus.
        landSoon();
        return;
    }
    if (!inside(now)) return;
    // Moved by the person: from a widget of this window still on screen, or by a click.
    const bool moved = (inside(old) && old->isVisible()) || QGuiApplication::mouseButtons() != Qt::NoButton;
    if (moved || now == last_) {
        last_ = now;
        fallenTo_ = nullptr;
        return;
    }
    fallenTo_ = now;
    landSoon();
}

void FocusLanding::landSoon() {
    if (landing_) return;
    landing_ = true;
    QTimer::singleShot(0, this, &FocusLanding::land);
}

void FocusLanding::land() {
    landing_ = false;
    if (!root_->isVisible() || !root_->window()->isActiveWindow()) return;
    QWidget* focus = QApplication::focusWidget();
    // Moved since (or a dialog over the window has it): the focus is where someone meant it to be.
    if (focus && focus != std::exchange(fallenTo_, nullptr)) return;
    QWidget* target = canTake(last_) ? last_.data() : (fallback_ ? fallback_() : nullptr);
    if (!target || !canTake(target) || target == focus) return;
    last_ = target;
    target->setFocus(Qt::OtherFocusReason);
}

}  // namespace drovane
