#include "UI/Popup/MenuPanel.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "UI/Theme/Theme.h"

namespace drovane {
namespace {

// The border, drawn over the content and invisible to the mouse so clicks reach the content beneath.
class EdgeView : public QWidget {
public:
    explicit EdgeView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::separator(), MenuPanel::borderWidth));
        const double inset = MenuPanel::borderWidth / 2;
        painter.drawPath(Theme::continuousRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                                      MenuPanel::cornerRadius - inset));
    }
};

}  // namespace

MenuPanel::MenuPanel(QWidget* content, QWidget* parentWindow)
    : QWidget(parentWindow, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    edge_ = new EdgeView(this);
    edge_->raise();
}

void MenuPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    edge_->setGeometry(rect());
    edge_->raise();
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
