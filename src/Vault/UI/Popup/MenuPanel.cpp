/*
 * Builds the popup window around a caller's content and routes every way it can go away into
 * onDismiss. The constructor lays the content edge to edge in the card's surface, stacks a border
 * overlay over it and starts watching window focus. closeEvent uses that focus record to refuse a
 * close that comes only from the application losing the keyboard; hideEvent and Escape both end in
 * runOnDismiss.
 */
#include "UI/Popup/MenuPanel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "Platform/Compositor.h"
#include "UI/Theme/BorderOverlay.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuPanel::MenuPanel(QWidget* content, QWidget* parentWindow)
    : FloatingCard(Qt::Popup, cornerRadius, shadow, parentWindow), content_(content) {
    // Closing only hides the panel; deleting it is left to whoever created it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Created after the content was added to the surface, so the border is stacked above it.
    new BorderOverlay(surface(), cornerRadius, borderWidth, &Theme::separator);
    setComposited(Compositor::isActive());
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // Remembers that this window has held the keyboard at least once; closeEvent reads it.
        if (focused && focused == windowHandle()) hadKeyboard_ = true;
    });
}

// The popover material: the window colour, very slightly translucent.
QColor MenuPanel::surfaceFill() { return Theme::withOpacity(Theme::canvas(), 0.97); }

void MenuPanel::runOnDismiss() {
    // A copy runs, so the callable stays alive even if the call clears or replaces onDismiss.
    const std::function<void()> dismiss = onDismiss;
    if (dismiss) dismiss();
}

void MenuPanel::closeEvent(QCloseEvent* event) {
    // Qt closes every popup when the application stops being active.
    if (!hadKeyboard_ && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        event->ignore();
        return;
    }
    FloatingCard::closeEvent(event);
}

void MenuPanel::hideEvent(QHideEvent* event) {
    // Every hide runs onDismiss, including Qt closing the popup after an outside click.
    QWidget::hideEvent(event);
    runOnDismiss();
}

void MenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape only reports the dismissal; the panel does not hide itself here.
        runOnDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace drovane
