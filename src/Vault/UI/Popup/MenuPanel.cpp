#include "UI/Popup/MenuPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/BorderOverlay.h"
#include "UI/Theme/Theme.h"

namespace drovane {

MenuPanel::MenuPanel(QWidget* content, QWidget* parentWindow)
    : QWidget(parentWindow, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    new BorderOverlay(this, cornerRadius, borderWidth, &Theme::separator);
}

void MenuPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The popover material: the window colour, very slightly translucent.
    painter.fillPath(Theme::continuousRoundedRect(QRectF(rect()), cornerRadius), Theme::withOpacity(Theme::canvas(), 0.97));
}

void MenuPanel::runOnDismiss() {
    const std::function<void()> dismiss = onDismiss;
    if (dismiss) dismiss();
}

void MenuPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    runOnDismiss();
}

void MenuPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        runOnDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace drovane
